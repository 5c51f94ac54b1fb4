// Qt's own texts in the plug-in's boxes and dialogs (the Yes, No and Cancel of a question, the
// buttons of a dialog) in the plug-in language.
#pragma once

#include <QString>

#include <memory>

class TInstalledTranslator;

namespace quendel {

/// Installs Qt's translation for `language` (0 Czech, 1 English) into the host's application for
/// as long as the result lives, so that the plug-in's windows match its texts. The host's own
/// language stays the host's business: nothing is installed when the host has loaded Qt's
/// translations itself, when the language is English (Qt's own), or when there is no
/// application. `directory` is where the translations are (empty: Qt's own directory).
std::unique_ptr<TInstalledTranslator> InstallPluginQtTexts(int language,
                                                           const QString& directory = QString());

} // namespace quendel
