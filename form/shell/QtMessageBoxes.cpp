/*
 * Shows the program's warnings, errors and yes/no/cancel questions as modal Qt boxes. One helper
 * builds, runs and closes each box.
 */
#include "form/shell/QtMessageBoxes.h"

#include "form/shell/MainFrame.h"
#include "form/shell/ShellRules.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ostrel {

namespace {

int RunBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    QWidget* owner = AppMainWindow();
    QMessageBox box(icon, ProgramCaption(QCoreApplication::applicationFilePath()), text, buttons,
                    owner);
    box.setObjectName(QStringLiteral("OstrelMessageBox"));
    // exec() blocks in its own event loop until the box is closed and returns the button pressed.
    const int result = box.exec();
    // Without a main window the box has no owner, and there is nothing to repaint.
    if (owner)
        owner->update();
    return result;
}

} // namespace

void CQtMessageBoxes::Warning(const QString& text)
{
    RunBox(QMessageBox::Warning, text, QMessageBox::Ok);
}

void CQtMessageBoxes::Error(const QString& text)
{
    RunBox(QMessageBox::Critical, text, QMessageBox::Ok);
}

MessageBoxAnswer CQtMessageBoxes::YesNoCancel(const QString& text)
{
    switch (RunBox(QMessageBox::Warning, text,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return kAnswerYes;
    case QMessageBox::No:
        return kAnswerNo;
    // Any result other than Yes or No counts as cancel, so closing the box never reads as a yes or
    // a no.
    default:
        return kAnswerCancel;
    }
}

} // namespace ostrel
