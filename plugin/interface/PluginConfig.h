// Reading the plug-in's configuration: the host's INI file first, then "corvane_base.cfg" in the
// same directory, whose values override. A key that is absent or empty never clears a value.
#pragma once

#include "platform/Profile.h"

#include <functional>
#include <string>

class IHostWindow;

namespace quendel {

struct TInetSettings;

/// Name of the shared configuration file beside the host's file.
constexpr const char* SHARED_CONFIG_FILE_NAME = "corvane_base.cfg";
/// Values longer than this are cut by the read (the INI reader's 260-byte buffer, NUL included).
constexpr int CONFIG_VALUE_BUFFER = 260;

/// The shared file for host file `hostPath`: the part before the last '/', then
/// "/corvane_base.cfg". Empty when the path has no '/' or nothing before it.
std::string SharedConfigPath(const std::string& hostPath);

/// The two-file rule: `readOne(hostPath)`; when it succeeds and there is a shared file,
/// `readOne(sharedPath)` gives the result. A null or empty host path fails without reading.
int ReadConfigFiles(const char* hostPath, const std::function<int(const std::string&)>& readOne);

/// Reads one configuration file. A path that names something other than a regular file of at
/// most 1 MiB (a directory, FIFO, device, a huge file) reads as a missing file, and the log says
/// why; a missing file is not logged, as the shared file is often absent.
TProfileFile ReadConfigFile(const std::string& path);

/// Text key: takes the file's value only when it is present and not empty.
void ReadConfigText(const char* section, const char* key, std::string& value,
                    const TProfileFile& file);
/// Integer key: the file's value (decimal), `value` when the key is absent.
void ReadConfigInt(const char* section, const char* key, int& value, const TProfileFile& file);

/// Reads the connection settings of a server-backed generator from one file, in this order:
/// OPT_USEIEPARAMS, OPT_IGNORE_INETSECURITY_ERRS; when OPT_USEIEPARAMS is 0 the proxy keys and
/// the access type; SERVERUSER, SERVERPASSWORD, TIMEOUT, RAPLUGIN_KAVISTO_MSS_URL, CAFILE; the
/// strict security flag.
void ReadConnectionKeys(const TProfileFile& file, TInetSettings& inet);

/// The plug-in options held by TRAPlugin (OPTIONS and GENERAL sections).
struct TPluginOptions
{
    int logging = 1;  ///< OPTIONS/OPT_LOGGING
    int logDebug = 0; ///< OPTIONS/OPT_LOG_DEBUG
};

/// Reads the plug-in options from one file: OPT_LOGGING, OPT_LOG_DEBUG, then configures the
/// logger (window, WM_HOST_LOG, flags), then DEF_LANGDLL_CODE (plug-in language). Returns 1.
int ReadPluginOptionsFile(const std::string& path, TPluginOptions& options, IHostWindow* window);

/// The plug-in options by the two-file rule. A null host path reads nothing and returns 0.
int ReadPluginOptions(const char* hostPath, TPluginOptions& options, IHostWindow* window);

} // namespace quendel
