// Starting programs without a shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Splits a command line into arguments by the system's command-line rules: blanks (space
/// and tab) separate arguments, a double quote toggles quoting and is dropped, and blanks inside
/// quotes belong to the argument. A quoted empty text ("") gives an empty argument.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

/// Starts the command line as a new process and waits for it to end. The first token of the
/// command line is the executable (searched in PATH when it holds no '/'); no shell is involved,
/// the child inherits the environment and no descriptors other than 0, 1 and 2, and works in
/// workingDirectory (the caller's current directory when empty).
///
/// Returns false (with the last platform error set) when the process cannot be started, for
/// example when the program does not exist; otherwise waits without time limit and returns true,
/// storing the exit status in *exitCode when given (128 + signal number for a killed process).
///
/// With `standardInput` not empty, the child's standard input is a pipe that holds those bytes
/// (at most MaxStandardInput) and then ends, so that a secret can reach the child without
/// appearing in its command line; otherwise the child shares the caller's standard input.
bool RunCommandLineAndWait(std::string_view commandLine, const std::string& workingDirectory,
                           uint32_t* exitCode, std::string_view standardInput = {});

/// Most bytes RunCommandLineAndWait hands to a child's standard input: what a pipe takes at once.
inline constexpr std::size_t MaxStandardInput = 4096;
