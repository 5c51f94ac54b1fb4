// quendel-check: the administrator's connection check of the quendel plug-in.
#include <iostream>
#include <string>
#include <vector>

#include "check/CheckCommandLine.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return quendel::check::RunCheckProgram(arguments, std::cout, std::cerr);
}
