// Options of rahost, from its command line (or filled in by a caller that prepares a run).
#pragma once

#include <QString>
#include <QStringList>

struct HostOptions
{
    QString configPath;      ///< --config: the host's configuration file (INI)
    QString formProgramDir;  ///< --form-dir: directory of the form program (default: rahost's)
    QString certificateFile; ///< --cert: operator certificate, PEM
    QString keyFile;         ///< --key: operator private key, PEM
    QString pluginPath;      ///< --plugin: the plug-in library (default: DefaultPluginPath)
    QString generateId;      ///< --generate: command-line mode, generator to run
    QString outputPath;      ///< --output: file the certificate request is written to
    QString parameterText;   ///< --param: parameter text handed to the generator
    bool hasParameterText = false;
    QString requestNumber; ///< --request-number: the answer to the plug-in's question for a
                           ///< service request number (command-line mode)
    bool demo = false;     ///< --demo: the MSS simulator inside the host
    QString demoLanguage;  ///< --demo-language: "cs" or "en" (empty: the session's language)
    /// Command-line mode where nobody can see a window (Qt's offscreen or minimal platform):
    /// rahost answers the plug-in's boxes and questions itself, as an operator who says no.
    bool unattended = false;

    /// Command-line mode (no window): --generate was given.
    bool CommandLineMode() const { return !generateId.isEmpty(); }
};

/// What a command line asks rahost to do once it is parsed.
enum class THostRequest
{
    Run,     ///< a window, the demo or a command-line run, as the options say
    Help,    ///< print the help text and exit
    Version, ///< print the version and exit
};

/// Exit codes of the command-line mode.
constexpr int HOST_EXIT_OK = 0;
constexpr int HOST_EXIT_FAILED = 1;
constexpr int HOST_EXIT_CANCELLED = 2;
constexpr int HOST_EXIT_NOT_OFFERED = 4;
/// A command line rahost does not understand (EX_USAGE of sysexits.h).
constexpr int HOST_EXIT_USAGE = 64;

/// The exit code for a return value of the plug-in's entry points: 0, 2 and 4 as they are, any
/// other value 1.
int ExitCodeForResult(int result);

/// Parses the arguments (without the program name). Needs no application object, so that help,
/// version and usage errors work without a display. Missing values are filled with the defaults
/// relative to `programDir` (the directory of the rahost program). Returns false with a one-line
/// `error` for a usage error.
bool ParseHostOptions(const QStringList& arguments, const QString& programDir, HostOptions& options,
                      QString& error, THostRequest& request);

/// The plug-in rahost loads without --plugin: the installed layout (the private library folder
/// beside rahost's bin folder) when the plug-in is there, else the build tree's ../lib.
QString DefaultPluginPath(const QString& programDir);

/// The identifiers of the generators that the plug-in offers a host, each with what it does.
struct THostGeneratorHelp
{
    const char* identifier;
    const char* purpose;
};
inline constexpr THostGeneratorHelp kOfferedGenerators[] = {
    {"QUENDEL", "activation: the form program, then the activation codes"},
    {"QUENDEL_REACTIVATON", "reactivation of a service request number"},
};

/// The help text.
QString HostUsage();

/// The version line: "rahost" and the version of the plug-in interface it is built with.
QString HostVersion();
