// Qt's own texts (standard buttons, the file dialog) in the operator's language. Qt's
// translations come with the platform (Debian's qt6-translations-l10n); without them Qt's texts
// stay English.
#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

/// Qt's translation of its own texts for a language code ("cs", "sk"; "en" and unknown codes
/// give none, since Qt's texts are English), loaded from `directory` (empty: Qt's translation
/// directory). Null when there is none.
std::unique_ptr<QTranslator> LoadQtTranslation(const QString& languageCode,
                                               const QString& directory = QString());

/// True when the application's installed translators already translate Qt's own texts (its
/// standard buttons, its file dialog), that is, when someone has loaded Qt's translations for
/// some language other than English.
bool QtTextsTranslated();

/// Installs a translator for as long as it lives (none when null).
class TInstalledTranslator
{
public:
    explicit TInstalledTranslator(std::unique_ptr<QTranslator> translator);
    ~TInstalledTranslator();
    TInstalledTranslator(const TInstalledTranslator&) = delete;
    TInstalledTranslator& operator=(const TInstalledTranslator&) = delete;

    bool IsInstalled() const { return m_translator != nullptr; }

private:
    std::unique_ptr<QTranslator> m_translator;
};
