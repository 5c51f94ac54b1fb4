// A small program started by the process tests: writes what it received (arguments, working
// directory, open descriptors and, with the argument "stdin", each line of its standard input) to
// the file named by its first argument, then exits with the code given as "exit=N".
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 100;
    }
    // Descriptors are listed before the report file is opened.
    std::vector<std::string> descriptors;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && std::atoi(name.c_str()) != own) {
                descriptors.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(descriptors.begin(), descriptors.end());
    std::ofstream out(argv[1]);
    int code = 0;
    for (int i = 0; i < argc; ++i) {
        out << "arg:" << argv[i] << '\n';
        const std::string argument = argv[i];
        if (argument.rfind("exit=", 0) == 0) {
            code = std::atoi(argument.c_str() + 5);
        }
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) {
        out << "cwd:" << cwd << '\n';
    }
    for (const std::string& descriptor : descriptors) {
        out << "fd:" << descriptor << '\n';
    }
    if (std::find(argv + 1, argv + argc, std::string("stdin")) != argv + argc) {
        for (std::string line; std::getline(std::cin, line);) {
            out << "stdin:" << line << '\n';
        }
    }
    return code;
}
