// The real Qt credentials and certificate-warning dialogs during an exchange with the MSS
// simulator: owned by the host window, answered through their widgets, cancellable.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

#include "include/quendel/ra_plugin.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/HostWindow.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/transport/HttpsConnect.h"
#include "plugin/transport/TInetSettings.h"
#include "plugin/ui/QtMessageBoxes.h"
#include "tests/support/SimulatorSettings.h"
#include "tools/mss-simulator/MssSimulator.h"

using namespace quendel;

namespace {

// Stands in for the host: it hands out a real widget as the main window, so the plug-in's dialogs
// can be parented to it, and it counts the status-clear messages it receives; every message
// returns 0.
class THostWithWidget : public IHostWindow
{
public:
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t) override
    {
        // Only a clear of the status is counted; every other message and status value is ignored.
        if (message == WM_HOST_STATUS && wParam == HOST_STATUS_CLEAR)
            ++statusClears;
        return 0;
    }
    QWidget* MainWidget() override { return &widget; }

    // Shown in init, so a dialog owned by it has a visible owner.
    QWidget widget;
    int statusClears = 0;
};

/// Waits (in the modal dialog's own event loop) for the modal widget and hands it to `act`, once.
class TModalAnswer : public QObject
{
public:
    // The modal dialog runs its own nested event loop, and this 10 ms timer fires inside it. The
    // first tick that finds an active modal widget stops the timer before calling act, so act runs
    // at most once. If no modal widget ever appears, seen stays false and the test's check of it
    // fails.
    explicit TModalAnswer(std::function<void(QWidget*)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            m_timer.stop();
            seen = true;
            // The owner is recorded before act runs, because act answers the dialog and so closes
            // it.
            parent = modal->parentWidget();
            m_act(modal);
        });
        m_timer.start();
    }

    bool seen = false;
    QWidget* parent = nullptr; ///< the dialog's owner

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
};

// QVERIFY returns only from this helper, so a missing button box records the failure while the
// calling lambda carries on.
void Press(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(box != nullptr);
    box->button(which)->click();
}

// Unlike Press, the widget passed in must itself be the QMessageBox, not a parent of one.
void PressMessageBox(QWidget* widget, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(widget);
    QVERIFY(box != nullptr);
    box->button(which)->click();
}

} // namespace

class TransferDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. The Czech catalogue is set so that titles and texts compare against
    // the Czech strings, the Qt dialogs are installed, and the host is registered with its widget
    // shown.
    void init()
    {
        SetPluginLanguage(PLUGIN_LANG_CZECH);
        SetMessageBoxes(&QtMessageBoxes()); // the Qt dialogs
        SetPluginHostWindow(&m_host);
        m_host.widget.show();
    }

    // The host is unregistered before the simulator is destroyed, so the next test starts with
    // neither.
    void cleanup()
    {
        SetPluginHostWindow(nullptr);
        m_sim.reset();
    }

    // The server demands a login. The dialog is found by its object name and answered through its
    // "user" and "password" line edits. The test also checks that the dialog was owned by the host
    // widget, that the status was cleared, and that the last request the simulator saw carried the
    // typed user.
    void credentialsDialogLogsIn()
    {
        TInetSettings settings = Start(true);
        TModalAnswer answer([](QWidget* dialog) {
            QCOMPARE(dialog->objectName(), QString("credentialsDialog"));
            QCOMPARE(dialog->windowTitle(), QString::fromUtf8("Přihlášení k serveru"));
            dialog->findChild<QLineEdit*>("user")->setText("operator");
            dialog->findChild<QLineEdit*>("password")->setText("s3cret");
            Press(dialog, QDialogButtonBox::Ok);
        });
        std::string error;
        QCOMPARE(Exchange(settings, error), 0);
        QVERIFY(answer.seen);
        QCOMPARE(answer.parent, &m_host.widget);
        QVERIFY(m_host.statusClears > 0);
        QCOMPARE(QString::fromStdString(m_sim->Requests().back().loginUser), QString("operator"));
    }

    void credentialsDialogCancelled()
    {
        TInetSettings settings = Start(true);
        TModalAnswer answer([](QWidget* dialog) { Press(dialog, QDialogButtonBox::Cancel); });
        std::string error;
        // After Cancel, only one request reached the server: the one that drew the demand for
        // credentials. It is not sent again.
        QCOMPARE(Exchange(settings, error), 135);
        QVERIFY(answer.seen);
        QCOMPARE(m_sim->Requests().size(), size_t(1));
    }

    void certificateWarningAccepted()
    {
        TInetSettings settings = Start(false);
        // With no CA file, the client cannot verify the simulator's certificate, and that is what
        // brings up the warning box with its SHA-256 fingerprint.
        settings.caFile.clear();
        TModalAnswer answer([](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message != nullptr);
            QVERIFY(message->text().contains(QString::fromUtf8("Otisk SHA-256")));
            QCOMPARE(message->windowTitle(), QString::fromUtf8("Upozornění zabezpečení"));
            PressMessageBox(box, QMessageBox::Ok);
        });
        std::string error;
        QCOMPARE(Exchange(settings, error), 0);
        QVERIFY(answer.seen);
    }

    void certificateWarningCancelled()
    {
        TInetSettings settings = Start(false);
        settings.caFile.clear();
        TModalAnswer answer([](QWidget* box) { PressMessageBox(box, QMessageBox::Cancel); });
        std::string error;
        QCOMPARE(Exchange(settings, error), 135);
        QVERIFY(answer.seen);
        // Nothing reached the server at all, so the warning comes before any request is sent.
        QVERIFY(m_sim->Requests().empty());
    }

private:
    // With login set, the simulator requires the same user and password that
    // credentialsDialogLogsIn types.
    TInetSettings Start(bool login)
    {
        msssim::MssSimulatorOptions options;
        if (login) {
            options.loginUser = "operator";
            options.loginPassword = "s3cret";
        }
        m_sim = std::make_unique<msssim::MssSimulator>(options);
        // The lambda is needed because QVERIFY returns from its enclosing function, and Start must
        // return a value.
        [&] { QVERIFY(m_sim->Start() != 0); }();
        return testsupport::DirectSettings(*m_sim, 20);
    }

    // Sends one fixed GetReq message, discards the response, and returns HttpsConnect's code,
    // filling error.
    int Exchange(const TInetSettings& settings, std::string& error)
    {
        const std::string text =
            "<TIVRA><Request product_name=\"Kavisto\" product_version=\"1.00\"><Header><Type "
            "version=\"1\">MssRaCom</Type><SubType>GetReq</SubType></Header><Body><ReqId>1"
            "</ReqId></Body></Request></TIVRA>";
        std::vector<char> request(text.begin(), text.end());
        std::vector<char> response;
        return HttpsConnect(settings, "GetReq", request, response, nullptr, error);
    }

    THostWithWidget m_host;
    std::unique_ptr<msssim::MssSimulator> m_sim;
};

QTEST_MAIN(TransferDialogsTest)
#include "TransferDialogsTest.moc"
