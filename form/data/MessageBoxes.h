// The form program's message boxes. Logic calls ShowWarning, ShowError and AskYesNoCancel; the
// program installs an implementation with real boxes, tests install one with scripted answers.
#pragma once

#include <QString>

namespace ostrel {

// Buttons that AskYesNoCancel reports (the numbers of the platform's message-box results).
enum MessageBoxAnswer : int
{
    kAnswerCancel = 2,
    kAnswerYes = 6,
    kAnswerNo = 7,
};

/// What a message-box provider has to offer.
class IMessageBoxes
{
public:
    virtual ~IMessageBoxes() = default;
    /// Modal box with the text, an OK button and the exclamation icon.
    virtual void Warning(const QString& text) = 0;
    /// Modal box with the text, an OK button and the stop icon.
    virtual void Error(const QString& text) = 0;
    /// Modal box with Yes, No and Cancel and the exclamation icon; the button pressed.
    virtual MessageBoxAnswer YesNoCancel(const QString& text) = 0;
};

/// Installs the provider (not owned; null restores the fallback, which writes the texts to the
/// diagnostic output and answers Cancel). Returns the provider that was installed before.
IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes);

void ShowWarning(const QString& text);
void ShowError(const QString& text);
MessageBoxAnswer AskYesNoCancel(const QString& text);

} // namespace ostrel
