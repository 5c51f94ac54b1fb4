// Every message box, question and modal dialog of the plug-in goes through one small interface.
//
// The plug-in installs its Qt implementation (QtMessageBoxes.h) as the default when it starts; a
// unit test installs its own implementation with SetMessageBoxes() and answers from a script.
// The free functions below clear the host's status first (WM_HOST_STATUS, clear), as every
// message box of the plug-in does.
#pragma once

#include <string>

class QDialog;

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

/// Whose credentials a credentials dialog asks for.
enum class TCredentialKind
{
    Server, ///< HTTP authentication at the MSS server (401)
    Proxy   ///< proxy authentication (407)
};

/// The one way the plug-in talks to the operator through modal windows.
class IMessageBoxes
{
public:
    virtual ~IMessageBoxes() = default;

    /// A modal message box with `text`, an icon and buttons from `style` (MB_* values). Returns
    /// the button pressed (ID* value); closing the box without a button gives IDCANCEL (IDOK for
    /// MB_OK).
    virtual int Show(const std::string& text, unsigned style) = 0;

    /// Asks for a user name and password; `target` names the server or proxy. `user` and
    /// `password` hold the values to pre-fill and receive the answer. Returns false when the
    /// operator cancelled.
    virtual bool AskCredentials(TCredentialKind kind, const std::string& target, std::string& user,
                                std::string& password) = 0;

    /// Warns about a server certificate that failed the checks and asks whether to go on.
    /// Returns IDOK to accept the certificate for this exchange, IDCANCEL to refuse it.
    virtual int AskCertificateWarning(const std::string& text) = 0;

    /// Runs a plug-in dialog modally (the processing and request-number dialogs) and returns its
    /// result code (QDialog::exec()). A script implementation may drive the dialog instead.
    virtual int RunDialog(QDialog& dialog) = 0;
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
/// Runs a plug-in dialog modally through MessageBoxes(); the host status is left as it is (the
/// processing dialog runs while the host shows its status text).
int RunPluginDialog(QDialog& dialog);

} // namespace quendel
