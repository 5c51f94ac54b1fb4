#include "host/HostCommandLine.h"

#include "host/HostTexts.h"
#include "host/THostSession.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Answers the first dialog that asks for a text (the reactivation's question for the service
// request number) as an operator would: the text goes into its field and its default button is
// pressed. Dialogs that only show texts (read-only fields, message boxes) are left alone.
class TTextAnswer : public QObject
{
public:
    explicit TTextAnswer(QString text) : m_text(std::move(text))
    {
        if (!m_text.isEmpty())
            qApp->installEventFilter(this);
    }
    ~TTextAnswer() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        QLineEdit* field = dialog ? dialog->findChild<QLineEdit*>() : nullptr;
        if (!field || field->isReadOnly())
            return false;
        qApp->removeEventFilter(this);
        // The dialog is shown before its modal loop runs; the answer comes from inside the loop.
        QTimer::singleShot(0, this, [dialog = QPointer<QDialog>(dialog), field, this] {
            if (!dialog)
                return;
            field->setText(m_text);
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->isDefault()) {
                    button->click();
                    return;
                }
            }
            dialog->accept();
        });
        return false;
    }

private:
    QString m_text;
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
    TTextAnswer answer(options.requestNumber);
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
