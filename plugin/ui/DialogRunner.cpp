/*
 * Keeps one process-wide runner pointer that SetDialogRunner swaps and RunPluginDialog asks first;
 * without a runner, a dialog runs through QDialog::exec() only inside a widgets application.
 */
#include "plugin/ui/DialogRunner.h"

#include <QApplication>
#include <QDialog>

namespace quendel {

namespace {

IDialogRunner* g_runner = nullptr;

} // namespace

IDialogRunner* SetDialogRunner(IDialogRunner* runner)
{
    IDialogRunner* previous = g_runner;
    g_runner = runner;
    return previous;
}

int RunPluginDialog(QDialog& dialog)
{
    if (g_runner)
        return g_runner->RunDialog(dialog);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return QDialog::Rejected;
    return dialog.exec();
}

} // namespace quendel
