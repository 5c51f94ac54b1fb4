// Starting the form program for an activation and waiting for the request data it leaves.
#pragma once

#include <cstdint>
#include <string>

namespace quendel {

/// The command line that starts the form program: the program path (directory text directly
/// followed by the file name, with a '/' between them when the text names an existing folder
/// without its closing '/'; put in double quotes only when it holds a blank, so that it stays
/// one token), then ` reqfile="D" passwd="P"`. `loggedLength` receives the length of the part
/// that may be logged, up to and including the quotation mark after D (the password never is).
std::u16string FormProgramCommandLine(const std::string& programDir, const std::string& programName,
                                      const std::u16string& dataFile, const std::string& password,
                                      std::size_t* loggedLength = nullptr);

/// Largest request-data file that is read (1 MiB). The form program writes a few kilobytes; a
/// larger file is not its work, and loading it whole could take the host's memory and time.
constexpr std::uint64_t MAX_REQUEST_DATA_SIZE = 1024 * 1024;

/// Makes the revocation password, logs the command line without it, starts the form program and
/// waits without time limit until it ends. Returns 0 when the program left request data in
/// `dataFile`, 109 when it could not be started or the file is larger than
/// MAX_REQUEST_DATA_SIZE (logged; it is never parsed), 102 when the file is missing or empty
/// (the operator closed the form without creating a request). The exit code is not consulted.
int GetData(const std::string& programDir, const std::string& programName,
            const std::u16string& dataFile);

} // namespace quendel
