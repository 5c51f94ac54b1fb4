/*
 * Reads configuration through TProfileFile, applying the host's file first and then the shared
 * file beside it, so that the second read overrides the first. Text keys replace a value only when
 * the file gives a non-empty one, and integer keys fall back to the value passed in. Reading the
 * plug-in options also configures the logger and the plug-in language, once for each file read.
 */
#include "plugin/interface/PluginConfig.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/transport/TInetSettings.h"
#include "quendel/ra_plugin.h"

namespace quendel {

namespace {

// A file that is there but not read as one says so; a missing one is normal.
void LogIgnoredFile(const std::string& path, const TProfileFile& file)
{
    const ProfileFileState state = file.State();
    // The Read and Missing states are silent; every other state is logged with its text.
    if (state != ProfileFileState::Read && state != ProfileFileState::Missing)
        LogText("configuration file '%s' ignored: %s", path.c_str(), ProfileFileStateText(state));
}

} // namespace

std::string SharedConfigPath(const std::string& hostPath)
{
    const std::size_t slash = hostPath.rfind('/');
    // "host.ini" and "/host.ini" yield no shared file, while "/etc/q/host.ini" yields
    // "/etc/q/corvane_base.cfg".
    if (slash == std::string::npos || slash == 0)
        return std::string();
    return hostPath.substr(0, slash) + "/" + SHARED_CONFIG_FILE_NAME;
}

int ReadConfigFiles(const char* hostPath, const std::function<int(const std::string&)>& readOne)
{
    if (!hostPath || !*hostPath)
        return 0;
    const std::string host = hostPath;
    int result = readOne(host);
    // A failing read of the host file stops before the shared file; otherwise the shared file's
    // result replaces the host file's.
    if (!result)
        return result;
    const std::string shared = SharedConfigPath(host);
    if (shared.empty())
        return result;
    return readOne(shared);
}

TProfileFile ReadConfigFile(const std::string& path)
{
    TProfileFile file(path);
    LogIgnoredFile(path, file);
    return file;
}

void ReadConfigText(const char* section, const char* key, std::string& value,
                    const TProfileFile& file)
{
    // The current value is passed as the default, so both an absent key and an empty one leave the
    // value unchanged.
    std::string read = file.String(section, key, value);
    if (!read.empty())
        value = std::move(read);
}

void ReadConfigInt(const char* section, const char* key, int& value, const TProfileFile& file)
{
    value = file.Int(section, key, value);
}

void ReadConnectionKeys(const TProfileFile& file, TInetSettings& inet)
{
    // These are reset for each file, so a shared file without these keys means system proxy
    // settings and strict security, whatever the host file set.
    int useSystemSettings = 1; // asked with these defaults on every read
    int ignoreSecurityErrors = 0;
    ReadConfigInt("OPTIONS", "OPT_USEIEPARAMS", useSystemSettings, file);
    ReadConfigInt("OPTIONS", "OPT_IGNORE_INETSECURITY_ERRS", ignoreSecurityErrors, file);

    if (useSystemSettings == 0) {
        ReadConfigText("HTTP", "PROXY", inet.proxy, file);
        ReadConfigText("HTTP", "PROXYUSER", inet.proxyUser, file);
        ReadConfigText("HTTP", "PROXYPASSWORD", inet.proxyPassword, file);
        // The access type follows the proxy text in effect, which may come from an earlier file
        // when this file lacks PROXY.
        inet.accessType = inet.proxy.empty() ? INET_ACCESS_DIRECT : INET_ACCESS_PROXY;
    }

    ReadConfigText("HTTP", "SERVERUSER", inet.serverUser, file);
    ReadConfigText("HTTP", "SERVERPASSWORD", inet.serverPassword, file);
    ReadConfigInt("HTTP", "TIMEOUT", inet.timeout, file);
    ReadConfigText("PLUGINS", "RAPLUGIN_KAVISTO_MSS_URL", inet.url, file);
    ReadConfigText("HTTP", "CAFILE", inet.caFile, file);

    // For example OPT_IGNORE_INETSECURITY_ERRS=1, or any other nonzero value, gives strictSecurity
    // 0.
    inet.strictSecurity = ignoreSecurityErrors == 0 ? 1 : 0;
}

int ReadPluginOptionsFile(const std::string& path, TPluginOptions& options, IHostWindow* window)
{
    TProfileFile file(path);
    ReadConfigInt("OPTIONS", "OPT_LOGGING", options.logging, file);
    ReadConfigInt("OPTIONS", "OPT_LOG_DEBUG", options.logDebug, file);
    // This runs for each file, so with two files the logger ends with the shared file's switches,
    // which start from the host file's values.
    TheLog().Configure(window, WM_HOST_LOG, options.logging, options.logDebug);
    // Logged only now, so that the line goes to the window just configured.
    LogIgnoredFile(path, file);
    std::string language;
    ReadConfigText("GENERAL", "DEF_LANGDLL_CODE", language, file);
    if (!language.empty())
        SelectPluginLanguage(language);
    return 1;
}

int ReadPluginOptions(const char* hostPath, TPluginOptions& options, IHostWindow* window)
{
    // The plug-in options fail only without a path; an empty path reads nothing but still
    // configures the logger with the current switches.
    if (!hostPath)
        return 0;
    const std::string host = hostPath;
    // The host file's result is ignored; the values it read stay in options as the defaults for
    // the shared file.
    ReadPluginOptionsFile(host, options, window);
    const std::string shared = SharedConfigPath(host);
    if (shared.empty())
        return 1;
    return ReadPluginOptionsFile(shared, options, window);
}

} // namespace quendel
