// rahost's own texts in Czech and English. A text is written in English where it is used and
// looked up here: in Czech the table gives its translation, so a new menu entry or message joins
// by one line in the table. Qt's own texts (standard buttons, the file dialog) come from Qt's
// translations, which LoadHostLanguage installs.
#pragma once

#include <QString>

#include <memory>

class TInstalledTranslator;

enum class THostLanguage
{
    English,
    Czech,
};

/// The language for a locale name such as "cs_CZ" or "en_GB": Czech for Czech and Slovak, English
/// for everything else.
THostLanguage HostLanguageForLocale(const QString& localeName);

/// The language of the session (its locale).
THostLanguage SessionHostLanguage();

/// Parses "cs" or "en" (any letter case); false for anything else.
bool ParseHostLanguage(const QString& code, THostLanguage& language);

/// "cs" or "en".
QString HostLanguageCode(THostLanguage language);

/// The language rahost speaks from now on (English until set).
void SetHostLanguage(THostLanguage language);
THostLanguage HostLanguage();

/// Sets the language and installs Qt's translation of its own texts for it (the application
/// object must exist); the translation stays installed while the returned object lives.
std::unique_ptr<TInstalledTranslator> LoadHostLanguage(THostLanguage language);

/// `english` in the current language: the text itself in English, its Czech form in Czech (the
/// text itself when the table has none).
QString HostText(const char* english);

/// True when the table has a Czech form of `english`.
bool HostTextTranslated(const char* english);
