#include "host/HostOptions.h"

#include <QDir>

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
    return QStringLiteral(
        "Usage: rahost [--config FILE] [--form-dir DIR] [--cert FILE --key FILE] [--plugin FILE]\n"
        "       rahost --config FILE --generate ID --output FILE [--param TEXT] [...]\n"
        "\n"
        "Without --generate rahost opens its window. With --generate it runs one generator\n"
        "and exits 0 on success, 2 when cancelled, 1 on failure, 4 for an operation the\n"
        "plug-in does not offer. Log lines go to standard error.\n");
}

bool ParseHostOptions(const QStringList& arguments, const QString& programDir, HostOptions& options,
                      QString& error, bool& helpRequested)
{
    helpRequested = false;
    struct TValueOption
    {
        const char* name;
        QString* target;
    };
    const TValueOption valueOptions[] = {
        {"--config", &options.configPath},    {"--form-dir", &options.formProgramDir},
        {"--cert", &options.certificateFile}, {"--key", &options.keyFile},
        {"--plugin", &options.pluginPath},    {"--generate", &options.generateId},
        {"--output", &options.outputPath},    {"--param", &options.parameterText},
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            helpRequested = true;
            return true;
        }
        QString name = arg;
        QString value;
        bool hasValue = false;
        const qsizetype equals = arg.indexOf('=');
        if (arg.startsWith(QLatin1String("--")) && equals > 2) {
            name = arg.left(equals);
            value = arg.mid(equals + 1);
            hasValue = true;
        }
        const TValueOption* option = nullptr;
        for (const TValueOption& candidate : valueOptions)
            if (name == QLatin1String(candidate.name))
                option = &candidate;
        if (!option) {
            error = QStringLiteral("unknown argument: %1").arg(arg);
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 needs a value").arg(name);
                return false;
            }
            value = arguments[++i];
        }
        *option->target = value;
        if (option->target == &options.parameterText)
            options.hasParameterText = true;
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
    if (options.certificateFile.isEmpty() != options.keyFile.isEmpty()) {
        error = QStringLiteral("--cert and --key go together");
        return false;
    }
    const QDir dir(programDir);
    if (options.formProgramDir.isEmpty())
        options.formProgramDir = dir.absolutePath();
    if (options.pluginPath.isEmpty())
        options.pluginPath =
            QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../lib/libquendel.so")));
    return true;
}
