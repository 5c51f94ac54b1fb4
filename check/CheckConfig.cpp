/*
 * Reads what the connection check needs from the host's configuration file and the shared file the
 * plug-in pairs with it, using the plug-in's own reader, and records each file's path, read state
 * and size.
 */
#include "check/CheckConfig.h"

#include <sys/stat.h>

#include "check/CheckTexts.h"
#include "plugin/common/Catalogue.h"
#include "plugin/interface/PluginConfig.h"

namespace quendel::check {

namespace {

TCheckFile Describe(const std::string& path, const TProfileFile& file)
{
    TCheckFile found;
    found.path = path;
    found.state = file.State();
    struct stat status
    {
    };
    // The size is taken from stat only for a file that was read; otherwise the field keeps its
    // default.
    if (found.state == ProfileFileState::Read && ::stat(path.c_str(), &status) == 0)
        found.size = static_cast<uint64_t>(status.st_size);
    return found;
}

} // namespace

TCheckInput ReadCheckInput(const std::string& configPath)
{
    TCheckInput input;
    input.configPath = configPath;
    // Set before reading so the report can name the host file even if the reader never hands that
    // path to the callback.
    input.hostFile.path = configPath;
    const std::string sharedPath = SharedConfigPath(configPath);
    // The plug-in starts in Czech; each file's DEF_LANGDLL_CODE may change that.
    SetPluginLanguage(PLUGIN_LANG_CZECH);
    // Each file's DEF_LANGDLL_CODE is applied as it is read, so a later file's value overrides an
    // earlier one's.
    ReadConfigFiles(configPath.c_str(), [&](const std::string& path) {
        // A path equal to configPath fills the host file's entry; any other path fills the shared
        // file's.
        const TProfileFile file = ReadConfigFile(path);
        (path == configPath ? input.hostFile : input.sharedFile) = Describe(path, file);
        ReadConnectionKeys(file, input.inet);
        std::string language;
        ReadConfigText("GENERAL", "DEF_LANGDLL_CODE", language, file);
        if (!language.empty())
            SelectPluginLanguage(language);
        return 1;
    });
    // Every plug-in language but English maps to CHECK_LANG_CZECH.
    input.language =
        PluginLanguage() == PLUGIN_LANG_ENGLISH ? CHECK_LANG_ENGLISH : CHECK_LANG_CZECH;
    return input;
}

} // namespace quendel::check
