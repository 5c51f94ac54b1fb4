/*
 * Turns rahost's arguments into HostOptions and a THostRequest, and builds the help and version
 * texts. THostParser holds one QCommandLineParser with every option registered. HostUsage and
 * ParseHostOptions each build their own parser, so calls share no state. ParseHostOptions settles
 * Help or Version first, then copies the option values, then checks how the options combine, and
 * only then fills the form folder and plug-in path from programDir. ExitCodeForResult maps a
 * plug-in result onto the exit codes the usage text names.
 */
#include "host/HostOptions.h"

#include "platform/DisplayCheck.h"
#include "quendel/ra_plugin.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

// This name stands in for the executable's name, since no application object exists yet to supply
// one: it replaces Qt's placeholder in the help text and is put in front of the arguments before
// parsing.
constexpr const char* PROGRAM_NAME = "rahost";

// rahost's options. Qt's own options (-platform, -style ...) are not among them: the command
// line is read before the application object exists, so that --help and --version need no
// display; Qt reads the same settings from its environment variables (QT_QPA_PLATFORM ...).
struct THostParser
{
    QCommandLineParser parser;
    QCommandLineOption help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption version{"version", "Show the version and exit."};
    QCommandLineOption config{"config", "The host's configuration file (INI).", "FILE"};
    QCommandLineOption formDir{"form-dir", "Directory of the form program (default: rahost's own).",
                               "DIR"};
    QCommandLineOption cert{"cert", "Operator certificate (PEM); needs --key.", "FILE"};
    QCommandLineOption key{"key", "Operator private key (PEM); needs --cert.", "FILE"};
    QCommandLineOption plugin{"plugin", "The plug-in library (default: the installed one).",
                              "FILE"};
    QCommandLineOption generate{"generate",
                                "Run generator ID without a window; needs --config "
                                "and --output.",
                                "ID"};
    QCommandLineOption output{"output", "File the certificate request is written to.", "FILE"};
    QCommandLineOption param{"param", "Parameter text handed to the generator.", "TEXT"};
    QCommandLineOption requestNumber{"request-number",
                                     "With --generate: answer the plug-in's question for a "
                                     "service request number (a reactivation) with NUMBER.",
                                     "NUMBER"};
    QCommandLineOption demo{"demo", "Start an MSS simulator inside rahost on a free loopback "
                                    "port, write a configuration for it into a temporary "
                                    "folder and open the window."};
    QCommandLineOption demoLanguage{"demo-language",
                                    "With --demo: the language of the demo, cs or en (default: "
                                    "the session's, Czech for Czech and Slovak).",
                                    "LANG"};

    // Registers all options in one call; --help lists them in this order.
    THostParser()
    {
        parser.setApplicationDescription(
            QStringLiteral("The reference registration-office host for the quendel plug-in."));
        parser.addOptions({help, version, config, formDir, cert, key, plugin, generate, output,
                           param, requestNumber, demo, demoLanguage});
    }
};

} // namespace

// Example: 0 gives HOST_EXIT_OK and 4 gives HOST_EXIT_NOT_OFFERED, while 3 or -1 fall to
// HOST_EXIT_FAILED. HOST_EXIT_USAGE and the no-display code are never returned from here.
int ExitCodeForResult(int result)
{
    switch (result) {
    case 0:
        return HOST_EXIT_OK;
    case 2:
        return HOST_EXIT_CANCELLED;
    case 4:
        return HOST_EXIT_NOT_OFFERED;
    default:
        return HOST_EXIT_FAILED;
    }
}

QString HostUsage()
{
    THostParser host;
    // Without an application object the parser does not know the program's name.
    QString text = host.parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QString::fromLatin1(PROGRAM_NAME));
    text += QStringLiteral("\nGenerators (--generate ID):\n");
    // The negative width left-aligns each identifier in 22 characters, so the purposes line up in
    // one column. An identifier of 22 characters or more is not cut; it pushes its purpose to the
    // right.
    for (const THostGeneratorHelp& generator : kOfferedGenerators)
        text += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(generator.identifier), -22)
                    .arg(QString::fromLatin1(generator.purpose));
    // The %1 is filled from ExitNoDisplay, so this text follows that constant's value.
    return text +
           QStringLiteral(
               "\n"
               "Without --generate rahost opens its window. With --generate it runs one generator\n"
               "and exits 0 on success, 2 when cancelled, 1 on failure, 4 for an operation the\n"
               "plug-in does not offer, 64 for a command line it does not understand, %1 when no\n"
               "display can be reached. Log lines go to standard error.\n")
               .arg(ExitNoDisplay);
}

QString HostVersion()
{
    return QStringLiteral("%1 %2\n").arg(QString::fromLatin1(PROGRAM_NAME),
                                         QStringLiteral(QUENDEL_VERSION_STRING));
}

// Falls back to the installed path even when neither file exists, so a missing plug-in is reported
// under the installed name.
QString DefaultPluginPath(const QString& programDir)
{
    const QDir dir(programDir);
    const QString installed =
        QDir::cleanPath(dir.absoluteFilePath(QStringLiteral(RAHOST_INSTALLED_PLUGIN)));
    if (QFileInfo::exists(installed))
        return installed;
    const QString buildTree =
        QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../lib/libquendel.so")));
    return QFileInfo::exists(buildTree) ? buildTree : installed;
}

bool ParseHostOptions(const QStringList& arguments, const QString& programDir, HostOptions& options,
                      QString& error, THostRequest& request)
{
    THostParser host;
    // The program name goes first because QCommandLineParser::parse takes the first element as the
    // executable and skips it.
    const bool parsed =
        host.parser.parse(QStringList(QString::fromLatin1(PROGRAM_NAME)) + arguments);
    // --help and --version win over everything else on the line, mistakes included.
    request = host.parser.isSet(host.help)      ? THostRequest::Help
              : host.parser.isSet(host.version) ? THostRequest::Version
                                                : THostRequest::Run;
    // Help and Version return true without touching options or error, even when parsed is false.
    if (request != THostRequest::Run)
        return true;
    if (!parsed) {
        // Qt's sentence without its full stop, like the other messages.
        error = host.parser.errorText();
        if (error.endsWith('.'))
            error.chop(1);
        return false;
    }
    // Only the first extra argument is named in the message.
    if (!host.parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: %1")
                    .arg(host.parser.positionalArguments().constFirst());
        return false;
    }

    // Pairs each option that takes a value with the field it fills. A field whose option is absent
    // keeps what the caller put there, so a caller can prepare a run in advance.
    const std::pair<const QCommandLineOption*, QString*> values[] = {
        {&host.config, &options.configPath},           {&host.formDir, &options.formProgramDir},
        {&host.cert, &options.certificateFile},        {&host.key, &options.keyFile},
        {&host.plugin, &options.pluginPath},           {&host.generate, &options.generateId},
        {&host.output, &options.outputPath},           {&host.param, &options.parameterText},
        {&host.requestNumber, &options.requestNumber},
    };
    for (const auto& [option, target] : values)
        if (host.parser.isSet(*option))
            *target = host.parser.value(*option);
    // Kept apart from parameterText so that an explicit empty --param is told apart from no
    // --param; RunCommandLine passes a null pointer only when there is none.
    options.hasParameterText = host.parser.isSet(host.param);
    options.demo = host.parser.isSet(host.demo);
    if (host.parser.isSet(host.demoLanguage)) {
        // The value is lowered before the check, so EN or Cs pass. It is stored even when an error
        // follows.
        options.demoLanguage = host.parser.value(host.demoLanguage).toLower();
        if (!options.demo) {
            error = QStringLiteral("--demo-language needs --demo");
            return false;
        }
        if (options.demoLanguage != QLatin1String("cs") &&
            options.demoLanguage != QLatin1String("en")) {
            error = QStringLiteral("--demo-language needs cs or en");
            return false;
        }
    }

    if (options.CommandLineMode()) {
        if (options.configPath.isEmpty()) {
            error = QStringLiteral("--generate needs --config");
            return false;
        }
        if (options.outputPath.isEmpty()) {
            error = QStringLiteral("--generate needs --output");
            return false;
        }
    }
    // Checked after the copy, so a requestNumber the caller set beforehand also needs --generate.
    if (!options.requestNumber.isEmpty() && !options.CommandLineMode()) {
        error = QStringLiteral("--request-number needs --generate");
        return false;
    }
    // Both must be empty or both set; either one alone is an error.
    if (options.certificateFile.isEmpty() != options.keyFile.isEmpty()) {
        error = QStringLiteral("--cert and --key go together");
        return false;
    }
    // Defaults are applied last, after every check has passed, so a failed parse leaves these two
    // fields as the caller gave them.
    if (options.formProgramDir.isEmpty())
        options.formProgramDir = QDir(programDir).absolutePath();
    if (options.pluginPath.isEmpty())
        options.pluginPath = DefaultPluginPath(programDir);
    return true;
}
