// Stand-in for the form program in the workflow tests. It takes reqfile="..." and passwd="..."
// as the real one does (passwd=- reads the password as one line from standard input), records
// its arguments, and leaves the request data the test chose:
//   WORKFLOW_FAKE_FORM_LOG     file to which every argument is appended, one per line, and for
//                              passwd=- a last line "stdin:" with the line read
//   WORKFLOW_FAKE_FORM_SOURCE  request-data file copied into reqfile; unset or empty: nothing
//                              is written, as when the operator closes the form
//   WORKFLOW_FAKE_FORM_EXIT    exit code (default 0)
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string Value(const char* argument, const char* key)
{
    const std::size_t length = std::strlen(key);
    return std::strncmp(argument, key, length) == 0 ? std::string(argument + length)
                                                    : std::string();
}

} // namespace

int main(int argc, char* argv[])
{
    std::string requestFile;
    bool passwordFromInput = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "reqfile=", 8) == 0)
            requestFile = Value(argv[i], "reqfile=");
        if (std::strcmp(argv[i], "passwd=-") == 0)
            passwordFromInput = true;
    }
    std::string inputLine;
    if (passwordFromInput)
        std::getline(std::cin, inputLine);
    if (const char* log = std::getenv("WORKFLOW_FAKE_FORM_LOG"); log && *log) {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
        if (passwordFromInput)
            out << "stdin:" << inputLine << '\n';
    }
    if (const char* source = std::getenv("WORKFLOW_FAKE_FORM_SOURCE"); source && *source) {
        std::ifstream in(source, std::ios::binary);
        std::ofstream out(requestFile, std::ios::binary | std::ios::trunc);
        if (!in || !out) {
            std::cerr << "fake form: cannot copy " << source << " to " << requestFile << '\n';
            return 90;
        }
        out << in.rdbuf();
    }
    const char* exitCode = std::getenv("WORKFLOW_FAKE_FORM_EXIT");
    return exitCode && *exitCode ? std::atoi(exitCode) : 0;
}
