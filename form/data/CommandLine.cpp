/*
 * Turns the process arguments into one command-line text, scans it back into name=value tokens and
 * keeps them in the settings' command-line map, from which guilang, reqfile and passwd are then
 * taken. ParseCommandLine has to run before ApplyCommandLine and ReadPasswordFromInput, which only
 * read or change entries already in the map. SelectGuiLanguage reads the language code, so guilang
 * only counts when ApplyCommandLine ran before it. GetCommandLineValue and SetCommandLineValue
 * work on the process-wide AppSettings() map, not on a settings object passed in.
 */
#include "form/data/CommandLine.h"

#include "form/res/LangString.h"

#include <QCoreApplication>

#include <string>

namespace ostrel {

QString CommandLineTextFromArguments(const QStringList& arguments)
{
    // Example: arguments {"a=1", "b=x y", ""} give `a=1 "b=x y"`. Quotes are removed first because
    // the scanner would treat them as toggles.
    QStringList parts;
    for (QString argument : arguments) {
        argument.remove(u'"');
        if (argument.isEmpty()) {
            continue;
        }
        if (argument.contains(u' ')) {
            argument = u'"' + argument + u'"';
        }
        parts.append(argument);
    }
    return parts.join(u' ');
}

QString ProgramCommandLineText()
{
    if (!QCoreApplication::instance()) {
        return {};
    }
    // mid(1) drops the program name; QCoreApplication::arguments() needs the application object,
    // hence the check above.
    return CommandLineTextFromArguments(QCoreApplication::arguments().mid(1));
}

QStringList ScanCommandLine(const QString& text)
{
    QStringList tokens;
    QString token;
    bool inQuotes = false;
    // A quote only toggles the state and is never kept, so `name="a b"` gives the token `name=a
    // b`; runs of blanks give no empty tokens.
    for (const QChar ch : text) {
        if (ch == u'"') {
            inQuotes = !inQuotes;
        } else if (ch == u' ' && !inQuotes) {
            if (!token.isEmpty()) {
                tokens.append(token);
            }
            token.clear();
        } else {
            token += ch;
        }
    }
    if (!token.isEmpty()) {
        tokens.append(token);
    }
    return tokens;
}

void ParseCommandLine(TAppSettings& settings, const QString& text)
{
    for (const QString& token : ScanCommandLine(text)) {
        // Split at the first "=", so "k=a=b" gives key "k" and value "a=b"; a token without "=" is
        // stored with an empty value.
        const qsizetype eq = token.indexOf(u'=');
        if (eq < 0) {
            settings.m_commandLine[token] = QString();
        } else {
            settings.m_commandLine[token.left(eq)] = token.mid(eq + 1);
        }
    }
}

void ParseCommandLine(TAppSettings& settings)
{
    ParseCommandLine(settings, ProgramCommandLineText());
}

void ApplyCommandLine(TAppSettings& settings)
{
    const auto& map = settings.m_commandLine;
    if (const auto it = map.find(QStringLiteral("guilang")); it != map.end()) {
        settings.m_guiLanguageCode = it->second;
    }
    if (const auto it = map.find(QStringLiteral("reqfile")); it != map.end()) {
        settings.m_outputPath = it->second;
    }
}

void ReadPasswordFromInput(TAppSettings& settings, std::istream& input)
{
    const auto it = settings.m_commandLine.find(QStringLiteral("passwd"));
    // Only the exact value "-" reads the input; every other case returns before touching it.
    if (it == settings.m_commandLine.end() || it->second != u"-") {
        return;
    }
    std::string line;
    std::getline(input, line);
    // Drops a trailing carriage return so that a line ended by CR LF gives the same password as
    // one ended by LF.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    it->second = QString::fromStdString(line);
}

void SelectGuiLanguage(const TAppSettings& settings)
{
    const QString& code = settings.m_guiLanguageCode;
    if (code.compare(u"cz", Qt::CaseInsensitive) == 0) {
        SetGuiLanguage(kGuiCzech);
    } else if (code.compare(u"sk", Qt::CaseInsensitive) == 0) {
        SetGuiLanguage(kGuiSlovak);
    } else if (code.compare(u"en", Qt::CaseInsensitive) == 0) {
        SetGuiLanguage(kGuiEnglish);
    }
}

int GetCommandLineValue(const QString& key, QString& out)
{
    const auto& map = AppSettings().m_commandLine;
    const auto it = map.find(key);
    if (it == map.end()) {
        return 0;
    }
    out = it->second;
    return 1;
}

void SetCommandLineValue(const QString& key, const QString& value)
{
    AppSettings().m_commandLine[key] = value;
}

} // namespace ostrel
