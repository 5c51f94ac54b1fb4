/*
 * Picks the parent of the plug-in's modal windows: the host's main widget first, then the active
 * window of a widgets application, else null.
 */
#include "plugin/ui/QtDialogParent.h"

#include "plugin/common/HostWindow.h"
#include "quendel/ra_plugin.h"

#include <QApplication>
#include <QWidget>

namespace quendel {

QWidget* PluginDialogParent()
{
    if (IHostWindow* host = PluginHostWindow()) {
        if (QWidget* widget = host->MainWidget())
            return widget;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QApplication::activeWindow();
    return nullptr;
}

} // namespace quendel
