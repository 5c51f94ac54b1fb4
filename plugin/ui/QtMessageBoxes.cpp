// The Qt implementation of the plug-in's message boxes and questions: real modal windows owned by
// the host's main window.
#include "plugin/ui/QtMessageBoxes.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/ui/QtDialogParent.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace quendel {

namespace {

// Texts of the credentials dialog in the plug-in's two languages (Czech, English).
struct TCredentialTexts
{
    const char* serverTitle;
    const char* proxyTitle;
    // Shown before a space and the target in the first row of the credentials dialog.
    const char* prompt;
    const char* user;
    const char* password;
    // Title of the certificate warning box, not of the credentials dialog.
    const char* certificateTitle;
};

constexpr TCredentialTexts CREDENTIAL_TEXTS[] = {
    {"Přihlášení k serveru", "Přihlášení k proxy serveru", "Zadejte uživatelské jméno a heslo pro",
     "Uživatelské jméno:", "Heslo:", "Upozornění zabezpečení"},
    {"Server authentication", "Proxy authentication", "Enter the user name and password for",
     "User name:", "Password:", "Security warning"},
};

const TCredentialTexts& CredentialTexts()
{
    // Any language other than PLUGIN_LANG_ENGLISH selects row 0, the Czech texts.
    return CREDENTIAL_TEXTS[PluginLanguage() == PLUGIN_LANG_ENGLISH ? 1 : 0];
}

// Boxes need a QApplication; qobject_cast gives null for a core-only application and also when
// there is no application at all.
bool HaveWidgetsApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QMessageBox::Icon IconOf(unsigned style)
{
    // Only the icon bits of style count; any value other than the four known icons gives a box
    // without an icon.
    switch (style & MB_ICON_MASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// What a button style means for a Qt box: the buttons shown, the one Enter picks, the one set for
// Esc, and the answer when no standard button was clicked.
struct TButtonSet
{
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
    // Also the answer returned, without showing anything, when there is no widgets application.
    int closedAnswer;
};

TButtonSet ButtonsOf(unsigned style)
{
    // For example, MB_YESNO shows Yes and No, Enter means Yes, Esc means No, and a box left
    // without a click answers IDNO.
    switch (style & MB_BUTTONS_MASK) {
    case MB_OKCANCEL:
        return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel,
                IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        // NoButton here means no escape button is set, so Qt's own choice applies; a box left
        // without a click answers IDABORT.
        return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort,
                QMessageBox::NoButton, IDABORT};
    case MB_YESNOCANCEL:
        return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                QMessageBox::Cancel, IDCANCEL};
    case MB_YESNO:
        return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No, IDNO};
    case MB_RETRYCANCEL:
        return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Cancel,
                IDCANCEL};
    default:
        // Every other style, MB_OK included, shows only OK, and each outcome maps to IDOK.
        return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, IDOK};
    }
}

int AnswerOf(int button, int closedAnswer)
{
    // Maps a Qt standard button back to its ID answer; NoButton or any other value gives
    // closedAnswer.
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return closedAnswer;
    }
}

class TQtMessageBoxes : public IMessageBoxes
{
public:
    // The title is the application's display name; the text is read as UTF-8 with its explicit
    // size, so an embedded null byte does not cut it short.
    int Show(const std::string& text, unsigned style) override
    {
        const TButtonSet set = ButtonsOf(style);
        // The box is only logged, and the operator's answer counts as a dismissal, e.g. IDCANCEL
        // for MB_OKCANCEL.
        if (!HaveWidgetsApplication()) {
            LogText("MessageBox: no widgets application, box not shown: %s", text.c_str());
            return set.closedAnswer;
        }
        QMessageBox box(IconOf(style), QGuiApplication::applicationDisplayName(),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                        set.buttons, PluginDialogParent());
        box.setDefaultButton(set.defaultButton);
        // Set only when the style names one, so the abort-retry-ignore box keeps Qt's own Esc
        // handling.
        if (set.escapeButton != QMessageBox::NoButton)
            box.setEscapeButton(set.escapeButton);
        // Application-modal: every window of the host is blocked, not only the parent.
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        // clickedButton is null when no button was clicked, and AnswerOf then falls back to
        // closedAnswer.
        QAbstractButton* clicked = box.clickedButton();
        return AnswerOf(clicked ? box.standardButton(clicked) : QMessageBox::NoButton,
                        set.closedAnswer);
    }

    // The fields are prefilled from user and password, which are written back only on OK; false on
    // Cancel, on closing and without a widgets application, with both left as they were.
    bool AskCredentials(TCredentialKind kind, const std::string& target, std::string& user,
                        std::string& password) override
    {
        if (!HaveWidgetsApplication())
            return false;
        const TCredentialTexts& texts = CredentialTexts();
        // The dialog lives on the stack; the layout, label, edits and button box made with new
        // become its children and are deleted with it when the method returns.
        QDialog dialog(PluginDialogParent());
        dialog.setObjectName("credentialsDialog");
        dialog.setWindowTitle(QString::fromUtf8(
            kind == TCredentialKind::Proxy ? texts.proxyTitle : texts.serverTitle));
        auto* form = new QFormLayout(&dialog);
        form->addRow(
            new QLabel(QString::fromUtf8(texts.prompt) + ' ' + QString::fromUtf8(target.c_str())));
        auto* userEdit = new QLineEdit(QString::fromUtf8(user.c_str()));
        userEdit->setObjectName("user");
        auto* passwordEdit = new QLineEdit(QString::fromUtf8(password.c_str()));
        passwordEdit->setObjectName("password");
        passwordEdit->setEchoMode(QLineEdit::Password);
        form->addRow(QString::fromUtf8(texts.user), userEdit);
        form->addRow(QString::fromUtf8(texts.password), passwordEdit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        dialog.setWindowModality(Qt::ApplicationModal);
        // Any result but Accepted, closing the window included, counts as a refusal.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // toStdString gives UTF-8, the encoding the texts were read in with.
        user = userEdit->text().toStdString();
        password = passwordEdit->text().toStdString();
        return true;
    }

    int AskCertificateWarning(const std::string& text) override
    {
        // Without a widgets application the warning counts as refused.
        if (!HaveWidgetsApplication())
            return IDCANCEL;
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(CredentialTexts().certificateTitle),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                        QMessageBox::Ok | QMessageBox::Cancel, PluginDialogParent());
        // Cancel is both the default and the Esc button, so Enter, Esc or closing refuses; only a
        // click on OK gives IDOK.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        return (clicked && box.standardButton(clicked) == QMessageBox::Ok) ? IDOK : IDCANCEL;
    }
};
} // namespace

IMessageBoxes& QtMessageBoxes()
{
    // A function-local static: one instance per process, built on the first call.
    static TQtMessageBoxes boxes;
    return boxes;
}

} // namespace quendel
