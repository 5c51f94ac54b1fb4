#include "host/HostCommandLine.h"

#include "host/HostTexts.h"
#include "host/THostSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

// Answers the plug-in's dialogs as the command line says. The first dialog that asks for a text
// (the reactivation's question for the service request number) gets `text` as an operator would
// give it: into its field, then its default button. When the run is unattended (nobody can see a
// window), every other dialog that waits for an answer is closed as an operator who says no would
// close it: a message box by its Escape button (No, Cancel, or OK when that is its only one), a
// dialog that asks for a text by Cancel; what it showed goes to `err`. Dialogs that only show how
// the run goes (read-only fields) are left alone.
class TDialogAnswers : public QObject
{
public:
    TDialogAnswers(QString text, bool unattended, std::ostream& err)
        : m_text(std::move(text)), m_unattended(unattended), m_err(err)
    {
        if (!m_text.isEmpty() || m_unattended)
            qApp->installEventFilter(this);
    }
    ~TDialogAnswers() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        if (!dialog)
            return false;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QLineEdit* field = box ? nullptr : dialog->findChild<QLineEdit*>();
        if (field && field->isReadOnly())
            field = nullptr;
        if (!box && !field)
            return false;
        // The dialog is shown before its modal loop runs; the answer comes from inside the loop.
        QTimer::singleShot(0, this, [this, dialog = QPointer<QDialog>(dialog),
                                     box = QPointer<QMessageBox>(box), field = QPointer(field)] {
            if (!dialog)
                return;
            if (field && !m_text.isEmpty()) {
                field->setText(std::exchange(m_text, QString()));
                PressDefault(*dialog);
            } else if (box && m_unattended) {
                // A box without a title of its own shows the program's name, which the line
                // starts with anyway.
                const QString title = box->windowTitle();
                m_err << "rahost: ";
                if (!title.isEmpty() && title != QGuiApplication::applicationDisplayName())
                    m_err << title.toStdString() << ": ";
                m_err << box->text().toStdString() << '\n';
                if (QAbstractButton* escape = box->escapeButton()) {
                    m_err << "rahost: answered " << escape->text().remove('&').toStdString()
                          << '\n';
                    escape->click();
                } else {
                    box->reject();
                }
            } else if (field && m_unattended) {
                m_err << "rahost: " << dialog->windowTitle().toStdString()
                      << ": no answer given on the command line\n";
                dialog->reject();
            }
            m_err.flush();
        });
        return false;
    }

private:
    static void PressDefault(QDialog& dialog)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->isDefault()) {
                button->click();
                return;
            }
        }
        dialog.accept();
    }

    QString m_text;
    bool m_unattended;
    std::ostream& m_err;
};

// The host window of the command-line mode: log lines and status texts go to a stream.
class THostConsole : public IHostWindow
{
public:
    explicit THostConsole(std::ostream& out) : m_out(out) {}

    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) override
    {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (message == WM_HOST_LOG && text)
            m_out << text << '\n';
        else if (message == WM_HOST_STATUS && wParam == HOST_STATUS_SHOW && text)
            m_out << "status: " << text << '\n';
        m_out.flush();
        return 0;
    }

private:
    std::ostream& m_out;
};

} // namespace

int RunCommandLine(const HostOptions& options, std::ostream& err)
{
    THostConsole console(err);
    TDialogAnswers answers(options.requestNumber, options.unattended, err);
    THostSession session;
    std::string error;
    if (!session.Start(options, &console, error)) {
        err << "rahost: " << error << '\n';
        return HOST_EXIT_FAILED;
    }
    // An identifier the plug-in does not offer is a mistake on the command line: say which ones
    // it offers, in the host's language.
    QStringList offered;
    bool found = false;
    for (const THostGeneratorInfo& info : session.Generators()) {
        offered << QString::fromStdString(info.identifier);
        found = found || info.identifier == options.generateId.toStdString();
    }
    if (!found) {
        session.Stop();
        err << "rahost: "
            << HostText("the plug-in offers no generator %1; it offers: %2")
                   .arg(options.generateId, offered.join(QStringLiteral(", ")))
                   .toStdString()
            << '\n';
        return HOST_EXIT_USAGE;
    }
    const std::string parameters = options.parameterText.toStdString();
    const int result =
        session.Generate(options.generateId.toStdString(), options.outputPath.toStdString(),
                         options.hasParameterText ? &parameters : nullptr);
    session.Stop();
    const int code = ExitCodeForResult(result);
    err << "rahost: " << options.generateId.toStdString() << " returned " << result
        << ", exit code " << code << '\n';
    return code;
}
