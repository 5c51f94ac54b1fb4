#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

// Qt 6 asks for the texts of standard buttons (Yes, No, Cancel, Save ...) under its platform
// theme; a catalogue made for older Qt versions (Debian's Slovak one) has them only under the
// dialog button box, where Qt asked before. Such a text is taken from there.
class TQtCatalogue : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        return text;
    }
};

} // namespace

std::unique_ptr<QTranslator> LoadQtTranslation(const QString& languageCode,
                                               const QString& directory)
{
    if (languageCode != QLatin1String("cs") && languageCode != QLatin1String("sk"))
        return nullptr;
    const QString from =
        directory.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : directory;
    auto translator = std::make_unique<TQtCatalogue>();
    // qtbase holds the texts of the widgets and dialogs these programs show.
    if (!translator->load(QStringLiteral("qtbase_") + languageCode, from))
        return nullptr;
    return translator;
}

bool QtTextsTranslated()
{
    // Texts that every catalogue of Qt's own translates: a Yes button where Qt 6 asks for it and
    // where older catalogues have it, and a label of the file dialog.
    static const char* const probes[][2] = {
        {"QPlatformTheme", "&Yes"},
        {"QDialogButtonBox", "&Yes"},
        {"QFileDialog", "Look in:"},
    };
    for (const auto& probe : probes) {
        if (QCoreApplication::translate(probe[0], probe[1]) != QLatin1String(probe[1]))
            return true;
    }
    return false;
}

TInstalledTranslator::TInstalledTranslator(std::unique_ptr<QTranslator> translator)
    : m_translator(std::move(translator))
{
    if (m_translator && !QCoreApplication::installTranslator(m_translator.get()))
        m_translator.reset();
}

TInstalledTranslator::~TInstalledTranslator()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}
