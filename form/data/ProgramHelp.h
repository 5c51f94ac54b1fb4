// What ostrel answers before it opens a window: --help, --version, and the line it writes when a
// window cannot be opened. The form's own arguments (name=value) are in CommandLine.h.
#pragma once

#include <QString>
#include <QStringList>

namespace ostrel {

/// What a command line asks for before anything else.
enum class TProgramRequest
{
    Run,     ///< the form
    Help,    ///< the help text, then exit
    Version, ///< the version line, then exit
};

/// --help or -h anywhere among the arguments (without the program name) asks for the help,
/// else --version for the version; anything else runs the form. These tokens have no "=", so
/// they never name a form value.
TProgramRequest ProgramRequestOf(const QStringList& arguments);

/// The help text: arguments, options, files, environment and exit status.
QString ProgramHelpText();

/// The version line: "ostrel" and the version of the packages.
QString ProgramVersionText();

/// The environment variable that lets the browser engine's diagnostics through to standard
/// error; without it ostrel's standard error carries its own lines only.
inline constexpr const char* DiagnosticsVariable = "OSTREL_DEBUG";

} // namespace ostrel
