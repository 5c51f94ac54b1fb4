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
    QString pluginPath;      ///< --plugin: the plug-in library (default: ../lib/libquendel.so)
    QString generateId;      ///< --generate: command-line mode, generator to run
    QString outputPath;      ///< --output: file the certificate request is written to
    QString parameterText;   ///< --param: parameter text handed to the generator
    bool hasParameterText = false;

    /// Command-line mode (no window): --generate was given.
    bool CommandLineMode() const { return !generateId.isEmpty(); }
};

/// Exit codes of the command-line mode.
constexpr int HOST_EXIT_OK = 0;
constexpr int HOST_EXIT_FAILED = 1;
constexpr int HOST_EXIT_CANCELLED = 2;
constexpr int HOST_EXIT_NOT_OFFERED = 4;

/// The exit code for a return value of the plug-in's entry points: 0, 2 and 4 as they are, any
/// other value 1.
int ExitCodeForResult(int result);

/// Parses the arguments (without the program name). Missing values are filled with the defaults
/// relative to `programDir` (the directory of the rahost program). Returns false with `error`
/// for a usage error; `helpRequested` is set for --help.
bool ParseHostOptions(const QStringList& arguments, const QString& programDir, HostOptions& options,
                      QString& error, bool& helpRequested);

/// The usage text.
QString HostUsage();
