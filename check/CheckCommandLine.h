// The command line of quendel-check and the program's run, apart from main() so that tests can
// call it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quendel::check {

struct TCheckOptions
{
    std::string configPath;      ///< --config FILE or the one argument
    std::string certificateFile; ///< --cert FILE: the operator certificate (PEM)
    std::string keyFile;         ///< --key FILE: its private key (PEM)
    int language = -1;           ///< --lang cs|en; -1: the configuration's language
    bool json = false;           ///< --json
};

enum class TCheckRequest
{
    Run,
    Help,
    Version,
};

/// Parses the arguments (without the program name). False with a one-line `error` for a
/// command line that is not understood.
bool ParseCheckOptions(const std::vector<std::string>& arguments, TCheckOptions& options,
                       TCheckRequest& request, std::string& error);

std::string CheckUsage();

/// The whole program: parses `arguments`, runs the check and writes the report (text or JSON)
/// to `out`, usage errors to `err`. Returns the exit code (CHECK_EXIT_*).
int RunCheckProgram(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);

} // namespace quendel::check
