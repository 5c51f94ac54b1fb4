// Every message box and question of the plug-in goes through one small interface that carries no
// Qt type, so every floor can talk to the operator.
//
// The plug-in installs its Qt implementation (plugin/ui/QtMessageBoxes.h) as the default when it
// starts; a unit test installs its own implementation with SetMessageBoxes() and answers from a
// script. The free functions below clear the host's status first (WM_HOST_STATUS, clear), as
// every message box of the plug-in does. Modal dialogs of the plug-in run through
// plugin/ui/DialogRunner.h.
#pragma once

#include "plugin/common/OperatorPrompts.h"

#include <string>

namespace quendel {

// Button sets and icons (the values of the Windows message-box styles).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_BUTTONS_MASK = 0xF;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICON_MASK = 0xF0;

// Answers (the values of the Windows dialog-result identifiers).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

/// The one way the plug-in talks to the operator through message boxes: the boxes, and the
/// questions of an exchange (IOperatorPrompts).
class IMessageBoxes : public IOperatorPrompts
{
public:
    /// A modal message box with `text`, an icon and buttons from `style` (MB_* values). Returns
    /// the button pressed (ID* value); closing the box without a button gives IDCANCEL (IDOK for
    /// MB_OK).
    virtual int Show(const std::string& text, unsigned style) = 0;
};

/// The implementation in use: the one installed by SetMessageBoxes, else the default, else one
/// that shows nothing and answers as if each box were closed.
IMessageBoxes& MessageBoxes();
/// Sets the default implementation (not owned; null for none).
void SetDefaultMessageBoxes(IMessageBoxes* boxes);
/// Installs `boxes` over the default (not owned; null restores the default). Returns the
/// previously installed one, or null when the default was in use.
IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes);

/// Shows a box after clearing the host status; returns the button pressed.
int PluginMessageBox(const std::string& text, unsigned style);
/// The error form: error icon, OK.
void ShowErrorBox(const std::string& text);
/// The information form: information icon, OK.
void ShowInfoBox(const std::string& text);
/// The question form: exclamation icon, Yes/No/Cancel; returns IDYES, IDNO or IDCANCEL.
int AskQuestion(const std::string& text);
/// The questions of an exchange as the plug-in asks them: through MessageBoxes() in use at the
/// moment of asking, after clearing the host status.
IOperatorPrompts& PluginPrompts();

} // namespace quendel
