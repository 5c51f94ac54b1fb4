// How the plug-in's modal dialogs (the processing and request-number dialogs) are run.
//
// In the plug-in a dialog runs its own modal loop; a test installs a runner with
// SetDialogRunner() that drives the dialog from a script instead.
#pragma once

class QDialog;

namespace quendel {

class IDialogRunner
{
public:
    virtual ~IDialogRunner() = default;

    /// Runs `dialog` modally and returns its result code (QDialog::exec()).
    virtual int RunDialog(QDialog& dialog) = 0;
};

/// Installs `runner` (not owned; null restores the plug-in's own way). Returns the previously
/// installed one, or null.
IDialogRunner* SetDialogRunner(IDialogRunner* runner);

/// Runs a plug-in dialog modally through the installed runner, else with QDialog::exec() (rejected
/// at once without a widgets application); the host status is left as it is (the processing
/// dialog runs while the host shows its status text).
int RunPluginDialog(QDialog& dialog);

} // namespace quendel
