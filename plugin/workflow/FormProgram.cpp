/*
 * Builds the form program's command line and runs it, then judges the run only by the size of the
 * request-data file it leaves behind. The password goes last on the line so that a recorded length
 * can cut it out of the log.
 */
#include "plugin/workflow/FormProgram.h"

#include "platform/Encoding.h"
#include "plugin/common/FileUtils.h"
#include "plugin/common/Log.h"
#include "plugin/common/ProcessUtils.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/common/TextUtils.h"

#include <cstdint>

#include <sys/stat.h>

namespace quendel {

namespace {

constexpr std::size_t PASSWORD_LENGTH = 8;

bool HasBlank(const std::string& text)
{
    return text.find_first_of(" \t") != std::string::npos;
}

// The host's folder text is a prefix of the program's path; a folder named without its closing
// '/' still means that folder.
std::string ProgramPrefix(const std::string& programDir)
{
    struct stat info = {};
    // A '/' is added only when the text names an existing directory, e.g. an existing "/opt/forms"
    // with "form" gives "/opt/forms/form"; any other text is used unchanged as a prefix.
    if (!programDir.empty() && programDir.back() != '/' && ::stat(programDir.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode))
        return programDir + '/';
    return programDir;
}

} // namespace

std::u16string FormProgramCommandLine(const std::string& programDir, const std::string& programName,
                                      const std::u16string& dataFile, const std::string& password,
                                      std::size_t* loggedLength)
{
    std::string programPath = ProgramPrefix(programDir) + programName;
    if (HasBlank(programPath))
        programPath = "\"" + programPath + "\"";
    std::u16string commandLine = MbToWide(programPath);
    commandLine += u" reqfile=\"";
    commandLine += dataFile;
    commandLine += u"\"";
    // Taken before " passwd=" is appended, so the logged substring ends at the quote after the
    // data file name.
    if (loggedLength)
        *loggedLength = commandLine.size();
    commandLine += u" passwd=\"";
    commandLine += MbToWide(password);
    commandLine += u"\"";
    return commandLine;
}

int GetData(const std::string& programDir, const std::string& programName,
            const std::u16string& dataFile)
{
    // A fresh password for each start; it appears only on the command line, never in the log.
    const std::string password = RandomText(PASSWORD_LENGTH);
    std::size_t loggedLength = 0;
    const std::u16string commandLine =
        FormProgramCommandLine(programDir, programName, dataFile, password, &loggedLength);
    LogText("GetRequest:GetData: %s",
            WideToMb(std::u16string_view(commandLine).substr(0, loggedLength)).c_str());

    if (!RunProcessAndWait(commandLine))
        return RC_REQUEST_FAILED;

    uint64_t size = 0;
    // A file that cannot be measured and one left empty both count as the operator's cancel.
    if (!FileSize(dataFile, size) || size == 0)
        return RC_CANCELLED;
    if (size > MAX_REQUEST_DATA_SIZE) {
        LogText("GetRequest:GetData: request-data file refused: %llu bytes, more than %llu",
                static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(MAX_REQUEST_DATA_SIZE));
        return RC_REQUEST_FAILED;
    }
    return RC_OK;
}

} // namespace quendel
