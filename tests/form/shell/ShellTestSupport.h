// Helpers of the shell's Qt tests: running script in the page and awaiting its answer, and
// answering the program's modal boxes and file dialogs through their widgets.
#pragma once

#include "tests/support/EngineWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>
#include <memory>

namespace shelltest {

/// Runs `script` in the page's own script world and returns its value (invalid when no answer
/// came within ten seconds).
inline QVariant RunJs(QWebEnginePage* page, const QString& script)
{
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, testsupport::ENGINE_ANSWER_MS))
        qWarning("script gave no answer: %s", qPrintable(script));
    return answer->value;
}

/// Starts a navigation from the page's script, as a link or button of the page would, once
/// the current script has returned.
inline void NavigateFromPage(QWebEnginePage* page, const QString& target)
{
    RunJs(page, QStringLiteral("setTimeout(function () { window.location.href = "
                               "decodeURIComponent('%1'); }, 0);")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(target))));
}

/// One modal box that was answered.
struct SeenBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QStringList buttons; // the texts of its buttons, in the box's order
};

/// Answers every modal message box and file dialog that opens while it lives: message boxes
/// are recorded and answered with `button`; file dialogs are given to `onFileDialog`, which
/// accepts or rejects them (rejected when none is set).
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok) : m_button(button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Check(); });
        m_timer.start();
    }

    std::function<void(QFileDialog*)> onFileDialog;
    /// Runs while a message box is open, before it is answered.
    std::function<void(QMessageBox*)> onMessageBox;
    QList<SeenBox> boxes;
    int fileDialogs = 0;

    QStringList Texts() const
    {
        QStringList texts;
        for (const SeenBox& box : boxes)
            texts << box.text;
        return texts;
    }

private:
    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_handled)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_handled = modal;
            QStringList buttons;
            for (const QAbstractButton* button : box->buttons())
                buttons << button->text();
            boxes.append({box->icon(), box->windowTitle(), box->text(), buttons});
            if (onMessageBox)
                onMessageBox(box);
            QAbstractButton* button = box->button(m_button);
            if (!button)
                button = box->buttons().value(0);
            button->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            m_handled = modal;
            ++fileDialogs;
            if (onFileDialog)
                onFileDialog(dialog);
            else
                dialog->reject();
        }
    }

    QMessageBox::StandardButton m_button;
    QPointer<QWidget> m_handled;
    QTimer m_timer;
};

} // namespace shelltest
