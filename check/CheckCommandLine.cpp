/*
 * Parses the quendel-check arguments and runs the whole check. ParseCheckOptions fills the options
 * and a request, or a one-line error. RunCheckProgram answers help and version at once. Otherwise
 * it reads the configuration through ReadCheckInput, lays the command-line language and client
 * certificate over it, runs TConnectionCheck and writes the report as text or JSON. Nothing is
 * written outside the two given streams, and the outcome comes back as an exit code rather than by
 * ending the process.
 */
#include "check/CheckCommandLine.h"

#include <filesystem>
#include <system_error>

#include "check/CheckConfig.h"
#include "check/CheckTexts.h"
#include "check/TConnectionCheck.h"
#include "quendel/ra_plugin.h"

namespace quendel::check {

bool ParseCheckOptions(const std::vector<std::string>& arguments, TCheckOptions& options,
                       TCheckRequest& request, std::string& error)
{
    // Reset here so a request left in the caller's variable cannot survive a normal run; fields of
    // options change only when their option is given.
    request = TCheckRequest::Run;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as the option's value and moves i past it. A missing or empty
        // next argument is an error, but one starting with '-' is accepted, so "--config --json"
        // sets the path to "--json".
        auto value = [&](std::string& target) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                error = argument + " needs a value";
                return false;
            }
            target = arguments[++i];
            return true;
        };
        // Help and version end parsing at once, so later arguments are never checked: "--help
        // --bogus" asks for help, while "--bogus --help" fails on the unknown option first.
        if (argument == "--help" || argument == "-h") {
            request = TCheckRequest::Help;
            return true;
        }
        if (argument == "--version") {
            request = TCheckRequest::Version;
            return true;
        }
        if (argument == "--json") {
            options.json = true;
        } else if (argument == "--config") {
            if (!value(options.configPath))
                return false;
        } else if (argument == "--cert") {
            if (!value(options.certificateFile))
                return false;
        } else if (argument == "--key") {
            if (!value(options.keyFile))
                return false;
        } else if (argument == "--lang") {
            std::string language;
            if (!value(language))
                return false;
            // cz is accepted as another spelling of cs.
            if (language == "cs" || language == "cz") {
                options.language = CHECK_LANG_CZECH;
            } else if (language == "en") {
                options.language = CHECK_LANG_ENGLISH;
            } else {
                error = "--lang needs cs or en";
                return false;
            }
        } else if (!argument.empty() && argument[0] == '-') {
            error = "unknown option " + argument;
            return false;
        } else if (options.configPath.empty()) {
            options.configPath = argument;
        } else {
            error = "unexpected argument " + argument;
            return false;
        }
    }
    if (options.configPath.empty()) {
        error = "the configuration file is missing";
        return false;
    }
    // Certificate and key come as a pair: giving exactly one of them is an error.
    if (options.certificateFile.empty() != options.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    return true;
}

std::string CheckUsage()
{
    return "Usage: quendel-check [options] CONFIG\n"
           "Checks the connection of the quendel plug-in to its MSS server, step by step, with\n"
           "the plug-in's own settings and transport: configuration, name resolution, proxy,\n"
           "TCP, TLS, client certificate, HTTP, the MSS server's own answer and its clock.\n"
           "Nothing is created or changed on the server.\n"
           "\n"
           "  CONFIG, --config FILE   the host's configuration file (corvane_base.cfg beside it\n"
           "                          is read as well)\n"
           "  --cert FILE --key FILE  the operator certificate and its key (PEM), offered when\n"
           "                          the server asks for a client certificate\n"
           "  --lang cs|en            language of the report (default: DEF_LANGDLL_CODE)\n"
           "  --json                  the report as JSON\n"
           "  --help                  show this text\n"
           "  --version               show the version\n"
           "\n"
           "Exit status: 0 when no step failed (warnings allowed), 1 when a step failed, 64 for\n"
           "a command line it does not understand.\n";
}

int RunCheckProgram(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err)
{
    TCheckOptions options;
    TCheckRequest request = TCheckRequest::Run;
    std::string error;
    if (!ParseCheckOptions(arguments, options, request, error)) {
        err << "quendel-check: " << error << " (see quendel-check --help)\n";
        return CHECK_EXIT_USAGE;
    }
    if (request == TCheckRequest::Help) {
        out << CheckUsage();
        return CHECK_EXIT_OK;
    }
    if (request == TCheckRequest::Version) {
        out << "quendel-check " << QUENDEL_VERSION_STRING << "\n";
        return CHECK_EXIT_OK;
    }
    // The host hands the plug-in a full path; corvane_base.cfg is looked for beside it.
    std::error_code ignored;
    // The error_code overload of absolute() returns an empty path when it fails, and then the path
    // is used as given.
    const std::filesystem::path full = std::filesystem::absolute(options.configPath, ignored);
    TCheckInput input = ReadCheckInput(full.empty() ? options.configPath : full.string());
    // -1 means --lang was not given, so the language read from the configuration stays.
    if (options.language >= 0)
        input.language = options.language;
    input.certificateFile = options.certificateFile;
    input.keyFile = options.keyFile;
    const TCheckReport report = TConnectionCheck(std::move(input)).Run();
    out << (options.json ? report.Json() : report.Text());
    out.flush();
    return report.ExitCode();
}

} // namespace quendel::check
