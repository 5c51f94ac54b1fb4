// The form program's texts: the string table, the process-wide language of the user interface
// and printf-style formatting of table entries.
#pragma once

#include <QString>

#include <initializer_list>

namespace ostrel {

// Languages of the user interface. The string table keeps every message three times: Czech at
// its base identifier, English at base + 100, Slovak at base + 200.
enum : int
{
    kGuiCzech = 0,
    kGuiEnglish = 1,
    kGuiSlovak = 2,
};

// Longest text that FormatLangString produces; longer output is cut.
inline constexpr int kMaxFormattedLength = 2048;

/// The process-wide language of the user interface (0 Czech, 1 English, 2 Slovak).
int GuiLanguage();
/// Sets the language; values outside 0-2 are ignored.
void SetGuiLanguage(int language);

/// The table entry with exactly this identifier; empty when there is none.
QString LoadResString(int id);
/// True when the table holds an entry with exactly this identifier.
bool HasResString(int id);

/// The entry id + 100 x GuiLanguage(). Callers pass the Czech identifier.
QString LoadLangString(int id);

/// One argument of a printf-style format: a text (for %s) or a number (for %d, %i, %u).
class LangArg
{
public:
    LangArg(const QString& text) : m_text(text), m_isText(true) {}
    LangArg(const char16_t* text) : m_text(QString::fromUtf16(text)), m_isText(true) {}
    LangArg(int number) : m_number(number) {}
    LangArg(unsigned number) : m_number(number) {}
    LangArg(long number) : m_number(number) {}
    LangArg(unsigned long number) : m_number(static_cast<long long>(number)) {}
    LangArg(long long number) : m_number(number) {}

    bool IsText() const { return m_isText; }
    const QString& Text() const { return m_text; }
    long long Number() const { return m_number; }

private:
    QString m_text;
    long long m_number = 0;
    bool m_isText = false;
};

/// Formats `format` printf-style: %s and %ls take a text, %d and %i a signed number, %u an
/// unsigned one, %% is a percent sign. A missing argument gives an empty text or 0; an argument
/// of the other kind is converted. The result is cut at kMaxFormattedLength code units.
QString FormatText(const QString& format, std::initializer_list<LangArg> args);

/// FormatText over LoadLangString(id).
QString FormatLangString(int id, std::initializer_list<LangArg> args = {});

} // namespace ostrel
