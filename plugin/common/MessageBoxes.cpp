#include "plugin/common/MessageBoxes.h"

#include "plugin/common/HostCallRelay.h"
#include "plugin/common/HostWindow.h"
#include "plugin/common/Log.h"

namespace quendel {

namespace {

// Used when no implementation is installed (a program without the Qt layer): nothing is shown,
// the box is logged and answered as if closed.
int ClosedAnswer(unsigned style)
{
    switch (style & MB_BUTTONS_MASK) {
    case MB_OK:
        return IDOK;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

class TNoMessageBoxes : public IMessageBoxes
{
public:
    int Show(const std::string& text, unsigned style) override
    {
        LogText("MessageBox: no message boxes installed, box not shown: %s", text.c_str());
        return ClosedAnswer(style);
    }
    bool AskCredentials(TCredentialKind, const std::string&, std::string&, std::string&) override
    {
        return false;
    }
    int AskCertificateWarning(const std::string&) override { return IDCANCEL; }
};

// The questions of an exchange, asked through the boxes in use after clearing the host status.
class TPluginPrompts : public IOperatorPrompts
{
public:
    bool AskCredentials(TCredentialKind kind, const std::string& target, std::string& user,
                        std::string& password) override
    {
        ClearHostStatus();
        return MessageBoxes().AskCredentials(kind, target, user, password);
    }
    int AskCertificateWarning(const std::string& text) override
    {
        ClearHostStatus();
        return MessageBoxes().AskCertificateWarning(text);
    }
};

// On a thread other than the one that called the plug-in: every box is shown by that thread, and
// the answer waited for. A box that can no longer be shown (the operator stopped the work that
// asks) is answered as if closed.
class TRelayedMessageBoxes : public IMessageBoxes
{
public:
    int Show(const std::string& text, unsigned style) override
    {
        int answer = ClosedAnswer(style);
        HostCallRelay()->Call([&] { answer = MessageBoxes().Show(text, style); });
        return answer;
    }
    bool AskCredentials(TCredentialKind kind, const std::string& target, std::string& user,
                        std::string& password) override
    {
        bool given = false;
        HostCallRelay()->Call(
            [&] { given = MessageBoxes().AskCredentials(kind, target, user, password); });
        return given;
    }
    int AskCertificateWarning(const std::string& text) override
    {
        int answer = IDCANCEL;
        HostCallRelay()->Call([&] { answer = MessageBoxes().AskCertificateWarning(text); });
        return answer;
    }
};

TNoMessageBoxes g_noBoxes;
TRelayedMessageBoxes g_relayedBoxes;
TPluginPrompts g_prompts;
IMessageBoxes* g_default = nullptr;
IMessageBoxes* g_installed = nullptr;

} // namespace

IMessageBoxes& MessageBoxes()
{
    if (HostCallRelay() != nullptr)
        return g_relayedBoxes;
    if (g_installed)
        return *g_installed;
    return g_default ? *g_default : g_noBoxes;
}

void SetDefaultMessageBoxes(IMessageBoxes* boxes)
{
    g_default = boxes;
}
IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes)
{
    IMessageBoxes* previous = g_installed;
    g_installed = boxes;
    return previous;
}

int PluginMessageBox(const std::string& text, unsigned style)
{
    ClearHostStatus();
    return MessageBoxes().Show(text, style);
}

void ShowErrorBox(const std::string& text)
{
    PluginMessageBox(text, MB_ICONERROR | MB_OK);
}

void ShowInfoBox(const std::string& text)
{
    PluginMessageBox(text, MB_ICONINFORMATION | MB_OK);
}

int AskQuestion(const std::string& text)
{
    return PluginMessageBox(text, MB_ICONEXCLAMATION | MB_YESNOCANCEL);
}

IOperatorPrompts& PluginPrompts()
{
    return g_prompts;
}

} // namespace quendel
