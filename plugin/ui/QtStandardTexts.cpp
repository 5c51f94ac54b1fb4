/*
 * Installs Qt's Czech translation into the running application only when the plug-in language is
 * Czech and the host has not translated Qt itself; the returned owner keeps it installed, and a
 * failed load is logged and yields null.
 */
#include "plugin/ui/QtStandardTexts.h"

#include "platform/QtTranslations.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"

#include <QCoreApplication>

namespace quendel {

std::unique_ptr<TInstalledTranslator> InstallPluginQtTexts(int language, const QString& directory)
{
    if (language != PLUGIN_LANG_CZECH || !QCoreApplication::instance() || QtTextsTranslated())
        return nullptr;
    auto installed =
        std::make_unique<TInstalledTranslator>(LoadQtTranslation(QStringLiteral("cs"), directory));
    if (!installed->IsInstalled()) {
        LogText("Qt's Czech texts are not installed; standard buttons stay English");
        return nullptr;
    }
    return installed;
}

} // namespace quendel
