// rahost with the real plug-in and with a stand-in plug-in: the window lists the generators and
// shows log lines, status texts and the written request; the command-line mode returns the
// documented exit codes. The plug-in's boxes are answered through their widgets.
#include "TestPaths.h"
#include "TextFit.h"
#include "host/CHostMainWindow.h"
#include "host/HostCommandLine.h"
#include "host/HostOptions.h"
#include "host/HostTexts.h"
#include "quendel/ra_plugin.h"
#include "tests/support/AccessibleTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sstream>

namespace {

// While alive, presses OK on every message box that becomes the active modal widget.
class TBoxAnswerer
{
public:
    // Runs a 5 ms timer that only fires while an event loop runs, such as the nested loop of a
    // message box, so the box that blocks the code under test is answered from inside its own
    // loop.
    TBoxAnswerer()
    {
        m_timer.setInterval(5);
        // Each tick looks only at the active modal widget, and any dialog that is not a
        // QMessageBox is left alone.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The text is recorded before the box is closed, so a test can compare the full list
            // of boxes in the order they appeared.
            texts << box->text();
            // A box without an OK button is rejected instead, so a box offering only other buttons
            // still closes rather than blocking the test.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        m_timer.start();
    }
    // Every message box text seen while this answerer lived, in the order the boxes became modal.
    QStringList texts;

private:
    // Held by value, so the timer stops when the answerer is destroyed, and the answerer's scope
    // bounds when boxes get answered.
    QTimer m_timer;
};

// A loopback port nothing listens on: one the system just gave out and that was closed again.
quint16 ClosedLoopbackPort()
{
    // Binding to port 0 of the zero-initialised address asks the system for a free port, and
    // getsockname then reads back which one it gave.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Port 1 is returned when the socket, the bind or the getsockname call fails.
    quint16 port = 1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The socket was only bound and never made to listen, so once it is closed nothing accepts
    // connections on that port.
    if (fd >= 0)
        ::close(fd);
    return port;
}

} // namespace

// Qt Test runs each private slot as one test, calling init before each, so every test gets its own
// temporary directory.
class RahostTest : public QObject
{
    Q_OBJECT

private:
    // Replaced in init before each test; reassigning the unique_ptr deletes the previous
    // QTemporaryDir, which removes its files by default.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes rahost.cfg into the current test's directory, overwriting any earlier one, and
    // returns an empty path if the file cannot be opened.
    QString WriteConfig(const QByteArray& text)
    {
        const QString path = m_dir->filePath("rahost.cfg");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(text);
        return path;
    }

    // Points the configuration, the form program directory and the output file request.xml into
    // the temporary directory, so runs never touch files outside it.
    HostOptions Options(const QString& plugin, const QByteArray& config)
    {
        HostOptions options;
        options.configPath = WriteConfig(config);
        options.pluginPath = plugin;
        options.formProgramDir = m_dir->path();
        options.outputPath = m_dir->filePath("request.xml");
        return options;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Uses the real plug-in, whose generators only reach the list once StartSession has succeeded.
    void windowListsTheGeneratorsAndShowsTheErrorBox()
    {
        CHostMainWindow window(Options(
            QUENDEL_PLUGIN_PATH, "[GENERAL]\nDEF_LANGDLL_CODE=EN\n[OPTIONS]\nOPT_LOGGING=1\n"));
        std::string error;
        QVERIFY2(window.StartSession(error), error.c_str());
        window.show();

        QTreeWidget* list = window.GeneratorList();
        // The list keeps the plug-in's order, so rows are checked by index.
        QCOMPARE(list->topLevelItemCount(), 3);
        const QStringList ids = {"QUENDEL_DUMMY", "QUENDEL", "QUENDEL_REACTIVATON"};
        const QStringList names = {
            "Generate a certificate request for Kavisto application",
            "Generate a certificate request for Kavisto application",
            "Generate a certificate request to reactivate Kavisto application"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list->topLevelItem(i)->text(0), ids[i]);
            QCOMPARE(list->topLevelItem(i)->text(1), names[i]);
        }
        // QUENDEL, the second row, is selected at start rather than the first row.
        QCOMPARE(window.SelectedIdentifier(), QStringLiteral("QUENDEL"));
        // The help names exactly the generators the plug-in offers a host.
        QStringList offered, inHelp;
        // Only generators marked isVirtual count as offered, and the QCOMPARE below also requires
        // the help to list them in the same order.
        for (const THostGeneratorInfo& info : window.Session().Generators())
            if (info.isVirtual)
                offered << QString::fromStdString(info.identifier);
        for (const THostGeneratorHelp& generator : kOfferedGenerators) {
            inHelp << QString::fromLatin1(generator.identifier);
            // The two leading spaces and the trailing space make each identifier a whole entry: "
            // QUENDEL " does not match inside "  QUENDEL_DUMMY ".
            QVERIFY(HostUsage().contains(QStringLiteral("  ") + inHelp.last() + u' '));
        }
        QCOMPARE(inHelp, offered);

        // The text pointer travels as an intptr_t, the same way the plug-in sends its status to
        // the host window.
        window.SendMessage(WM_HOST_STATUS, HOST_STATUS_SHOW,
                           reinterpret_cast<std::intptr_t>("Busy"));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Busy"));

        // Created before GenerateTo, because the plug-in's box is shown during that call and must
        // be answered from inside it.
        TBoxAnswerer answerer;
        QCOMPARE(window.GenerateTo("QUENDEL_DUMMY", m_dir->filePath("out.xml")), RA_RESULT_FAILED);
        // The message box joins the message and its code with a blank line.
        QCOMPARE(answerer.texts,
                 QStringList{"Required input data are not present\n\nError code: 123"});
        // The plug-in cleared the status before its box and logged the box.
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
        const QString log = window.LogPane()->toPlainText();
        QVERIFY2(log.contains("============== ErrorBox ===============\nRequired input data are "
                              "not present\nError code: 123\n"),
                 qPrintable(log));
        // A failed generation leaves the request view empty.
        QVERIFY(window.RequestView()->toPlainText().isEmpty());

        // A screen reader finds a name for every showing control; the panes by what they hold.
        QCOMPARE(testsupport::UnnamedControls(&window), QStringList());
        struct Pane
        {
            QWidget* widget;
            QAccessible::Role role;
            const char* name;
        };
        // Each pane must expose the listed accessible role and name.
        for (const Pane& pane : {Pane{list, QAccessible::Tree, "Request generators"},
                                 Pane{window.LogPane(), QAccessible::EditableText, "Log"},
                                 Pane{window.RequestView(), QAccessible::EditableText,
                                      "Certificate request"}}) {
            // NodeOf reads the role and the name the accessibility layer reports for the widget.
            const testsupport::AccessibleNode node = testsupport::NodeOf(pane.widget);
            QCOMPARE(node.role, pane.role);
            QCOMPARE(node.name, QString::fromLatin1(pane.name));
        }
    }

    // The plug-in at RAHOST_FAKE_PLUGIN_PATH sends a status text and a log line to its host
    // window, and with RESULT=0 returns 0 and writes "<fake-request/>\n" to the path it is given.
    void windowShowsStatusLogAndTheWrittenRequest()
    {
        HostOptions options = Options(RAHOST_FAKE_PLUGIN_PATH, "[OPTIONS]\nOPT_LOGGING=1\n");
        // The parameter text is only passed on when hasParameterText is also set; the plug-in
        // reads the number after "RESULT=" from it.
        options.parameterText = "RESULT=0";
        options.hasParameterText = true;
        CHostMainWindow window(options);
        std::string error;
        QVERIFY2(window.StartSession(error), error.c_str());
        QCOMPARE(window.GeneratorList()->topLevelItemCount(), 2);
        QCOMPARE(window.GenerateTo("FAKE", m_dir->filePath("fake.xml")), RA_RESULT_OK);
        // The status bar and the log pane show exactly what the plug-in sent through SendMessage
        // while generating.
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Fake status"));
        QCOMPARE(window.LogPane()->toPlainText(), QStringLiteral("fake log line"));
        // The request view shows the file the plug-in wrote, newline included.
        QCOMPARE(window.RequestView()->toPlainText(), QStringLiteral("<fake-request/>\n"));
    }

    // In Czech the window's menus, actions and columns are Czech, and the question rahost asks
    // without a configuration fits its texts in both languages and ends with Quit on Close.
    void speaksTheHostLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("generate");
        // Each row gives the language and the expected menu and action texts, mnemonic ampersands
        // included.
        QTest::newRow("cs") << int(THostLanguage::Czech) << "Žá&dost"
                            << "&Vytvořit...";
        QTest::newRow("en") << int(THostLanguage::English) << "&Request"
                            << "&Generate...";
    }

    void speaksTheHostLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, menu);
        QFETCH(QString, generate);
        // The host language is process-wide; the scope guard restores English even when a QCOMPARE
        // returns early, so later tests do not run in Czech.
        SetHostLanguage(static_cast<THostLanguage>(language));
        const auto english = qScopeGuard([] { SetHostLanguage(THostLanguage::English); });
        {
            // The window is not started, so these texts come from construction alone, and it is
            // destroyed before the question below is asked.
            CHostMainWindow window(Options(QUENDEL_PLUGIN_PATH, "[OPTIONS]\nOPT_LOGGING=1\n"));
            QCOMPARE(window.RequestMenu()->title(), menu);
            QCOMPARE(window.GenerateAction()->text(), generate);
            if (language == int(THostLanguage::Czech)) {
                QCOMPARE(window.GeneratorList()->headerItem()->text(1), QStringLiteral("Název"));
                // An action whose text HostTextTranslated still recognises as a translatable
                // English text was not translated; separators have no text to check.
                for (QAction* action : window.RequestMenu()->actions())
                    QVERIFY2(action->isSeparator() ||
                                 !HostTextTranslated(action->text().toUtf8().constData()),
                             qPrintable(action->text())); // no English text left
            }
        }

        QStringList problems;
        QStringList buttons;
        // Queued before AskHowToStart, this fires once the question's modal loop runs and inspects
        // the box while it is on screen.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // TextFitProblems describes each text that does not fit the box; the list must stay
            // empty in both languages.
            problems = TextFitProblems(*box);
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            // The button named "close" must make AskHowToStart return Quit.
            box->findChild<QAbstractButton*>(QStringLiteral("close"))->click();
        });
        QCOMPARE(AskHowToStart(nullptr), THostStart::Quit);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // Three buttons: the two checked by text and the close button.
        QCOMPARE(buttons.size(), 3);
        QVERIFY(buttons.contains(HostText("&Open configuration...")));
        QVERIFY(buttons.contains(HostText("Start the &demo")));
    }

    void commandLineExitCodes_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<int>("exitCode");
        // The plug-in returns the number after "RESULT=": 0, 2 and 4 come out as the same exit
        // codes, while -1 and 7 both become 1.
        QTest::newRow("success") << "RESULT=0" << 0;
        QTest::newRow("cancelled") << "RESULT=2" << 2;
        QTest::newRow("not offered") << "RESULT=4" << 4;
        QTest::newRow("failed") << "RESULT=-1" << 1;
        QTest::newRow("other") << "RESULT=7" << 1;
    }

    void commandLineExitCodes()
    {
        QFETCH(QString, parameters);
        QFETCH(int, exitCode);
        HostOptions options = Options(RAHOST_FAKE_PLUGIN_PATH, "[OPTIONS]\nOPT_LOGGING=1\n");
        options.generateId = "FAKE";
        options.parameterText = parameters;
        options.hasParameterText = true;
        std::ostringstream err;
        QCOMPARE(RunCommandLine(options, err), exitCode);
        // The command line writes the plug-in's status with a "status: " prefix and its log line
        // as it came, each on its own line.
        QVERIFY(err.str().find("status: Fake status\nfake log line\n") != std::string::npos);
        // The plug-in writes its file only when it returns 0, and on every other result no file
        // may be left at the output path.
        QCOMPARE(QFile::exists(options.outputPath), exitCode == 0);
    }

    void commandLineWithThePlugin()
    {
        // The configuration sets the plug-in's language to Czech, so its error box and the copy
        // printed to err are Czech.
        HostOptions options = Options(QUENDEL_PLUGIN_PATH,
                                      "[GENERAL]\nDEF_LANGDLL_CODE=CZ\n[OPTIONS]\nOPT_LOGGING=1\n");
        options.generateId = "QUENDEL_DUMMY";
        {
            std::ostringstream err;
            TBoxAnswerer answerer;
            // The plug-in's box still appears in command-line mode and is answered by the
            // answerer.
            QCOMPARE(RunCommandLine(options, err), HOST_EXIT_FAILED);
            QCOMPARE(answerer.texts,
                     QStringList{"Požadované vstupní data nejsou zadána\n\nKód zprávy: 123"});
            QVERIFY2(err.str().find("Kód zprávy: 123") != std::string::npos, err.str().c_str());
        }
        // An identifier the plug-in does not offer: the host says which it offers, in its own
        // language, before the plug-in is asked.
        options.generateId = "NOPE";
        // The host's own message follows SetHostLanguage, independent of the language the
        // configuration gives the plug-in.
        SetHostLanguage(THostLanguage::Czech);
        const auto english = qScopeGuard([] { SetHostLanguage(THostLanguage::English); });
        std::ostringstream err;
        TBoxAnswerer answerer;
        QCOMPARE(RunCommandLine(options, err), HOST_EXIT_USAGE);
        // No box at all shows that the plug-in was never asked to generate.
        QVERIFY(answerer.texts.isEmpty());
        // The offered identifiers come in the plug-in's order, separated by ", ".
        QVERIFY2(err.str().find("rahost: modul nenabízí generátor NOPE; nabízí: QUENDEL_DUMMY, "
                                "QUENDEL, QUENDEL_REACTIVATON\n") != std::string::npos,
                 err.str().c_str());
    }

    // Where nobody can see a window, the command line answers the plug-in's boxes itself, as an
    // operator who says no, and prints them: a run never waits for an answer that cannot come.
    void unattendedCommandLineAnswersEveryBox_data()
    {
        QTest::addColumn<QString>("generator");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("requestNumber");
        QTest::addColumn<QString>("printed");
        QTest::newRow("error box") << "QUENDEL_DUMMY"
                                   << QByteArray("[GENERAL]\nDEF_LANGDLL_CODE=CZ\n") << QString()
                                   << "Kód zprávy: 123";
        // A server that cannot be reached while the reactivation polls.
        QFile sample(QStringLiteral(QUENDEL_SOURCE_DIR "/host/sample/rahost.cfg"));
        // The sample configuration from the source tree gives the reactivation every key it needs;
        // only two lines are changed.
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QString unreachableText = QString::fromUtf8(sample.readAll());
        // (?m) makes ^ and $ match at each line, so only the URL line is replaced; it points at a
        // loopback port nothing listens on.
        unreachableText.replace(QRegularExpression("(?m)^RAPLUGIN_KAVISTO_MSS_URL=.*$"),
                                QStringLiteral("RAPLUGIN_KAVISTO_MSS_URL=https://127.0.0.1:%1/mss")
                                    .arg(ClosedLoopbackPort()));
        unreachableText.replace(QRegularExpression("(?m)^RAPLUGIN_KAVISTO_COMMPERIOD=.*$"),
                                QStringLiteral("RAPLUGIN_KAVISTO_COMMPERIOD=1"));
        const QByteArray unreachable = unreachableText.toUtf8();
        // Each row's last column is only a fragment that must appear somewhere in err.
        QTest::newRow("no server")
            << "QUENDEL_REACTIVATON" << unreachable << "900001"
            << "Do you want to continue in processing of activation Kavisto?\nrahost: answered ";
        // Without a request number the unattended run cannot answer the question and says so.
        QTest::newRow("no request number")
            << "QUENDEL_REACTIVATON" << unreachable << QString()
            << ": no answer given on the command line";
    }

    void unattendedCommandLineAnswersEveryBox()
    {
        QFETCH(QString, generator);
        QFETCH(QByteArray, config);
        QFETCH(QString, requestNumber);
        QFETCH(QString, printed);
        HostOptions options = Options(QUENDEL_PLUGIN_PATH, config);
        options.generateId = generator;
        options.requestNumber = requestNumber;
        // Unattended tells RunCommandLine to answer the plug-in's boxes itself and print them.
        options.unattended = true;
        // Only a hung run meets this: it closes what waits, so that the test can report it.
        bool hung = false;
        // The rescue timer fires only while an event loop runs, which in a hung run means a modal
        // dialog is waiting; rejecting it lets RunCommandLine return so the failure is reported.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            hung = true;
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        rescue.start(60000);
        std::ostringstream err;
        const int code = RunCommandLine(options, err);
        QVERIFY2(!hung, err.str().c_str());
        // Saying no may end the plug-in's run as failed or as cancelled, so both codes pass.
        QVERIFY2(code == HOST_EXIT_FAILED || code == HOST_EXIT_CANCELLED, err.str().c_str());
        QVERIFY2(err.str().find(printed.toStdString()) != std::string::npos, err.str().c_str());
        // No answered box may lead to a written request.
        QVERIFY(!QFileInfo::exists(options.outputPath));
    }

    void commandLineRefusesWhatItCannotUse_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QByteArray>("certificate");
        QTest::addColumn<QString>("message");
        // An empty config keeps the configuration the test writes; "." names the temporary
        // directory itself.
        QTest::newRow("missing config") << "missing.cfg" << QUENDEL_PLUGIN_PATH << QByteArray()
                                        << "cannot read the configuration file";
        QTest::newRow("config is a directory")
            << "." << QUENDEL_PLUGIN_PATH << QByteArray() << "cannot read the configuration file";
        QTest::newRow("missing plug-in")
            << ""
            << "/nonexistent/libquendel.so" << QByteArray() << "cannot load the plug-in";
        // libc.so.6 loads as a library but lacks the entry point rahost looks for.
        QTest::newRow("not a plug-in")
            << ""
            << "libc.so.6" << QByteArray() << "does not export RAControlDispatch";
        // A null QByteArray means no certificate; "junk" is written to a file that is then used as
        // the certificate.
        QTest::newRow("certificate not PEM")
            << "" << QUENDEL_PLUGIN_PATH << QByteArray("junk") << "is not a PEM certificate";
    }

    void commandLineRefusesWhatItCannotUse()
    {
        QFETCH(QString, config);
        QFETCH(QString, plugin);
        QFETCH(QByteArray, certificate);
        QFETCH(QString, message);
        HostOptions options = Options(plugin, "[OPTIONS]\nOPT_LOGGING=1\n");
        // A relative name is placed inside the temporary directory, so "missing.cfg" never exists
        // and "." is a directory.
        if (!config.isEmpty())
            options.configPath = m_dir->filePath(config);
        // isNull separates rows without a certificate from rows with any content.
        if (!certificate.isNull()) {
            QFile cert(m_dir->filePath("op.pem"));
            QVERIFY(cert.open(QIODevice::WriteOnly));
            cert.write(certificate);
            cert.close();
            // The same file serves as certificate and key, since only the PEM check is exercised.
            options.certificateFile = cert.fileName();
            options.keyFile = cert.fileName();
        }
        options.generateId = "QUENDEL_DUMMY";
        std::ostringstream err;
        // Each refusal ends as a failure, and the message names what could not be used.
        QCOMPARE(RunCommandLine(options, err), HOST_EXIT_FAILED);
        QVERIFY2(err.str().find(message.toStdString()) != std::string::npos, err.str().c_str());
    }

    void parsesItsOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("error");
        // Requests are compared as int, so rows store THostRequest values as int.
        const int run = int(THostRequest::Run);
        QTest::newRow("window") << QStringList{} << true << run << "";
        QTest::newRow("generate")
            << QStringList{"--config", "a.cfg", "--generate",       "QUENDEL",
                           "--output", "o.xml", "--param=HCA=TRUE", "--request-number",
                           "900001"}
            << true << run << "";
        QTest::newRow("demo") << QStringList{"--demo"} << true << run << "";
        QTest::newRow("help") << QStringList{"-h"} << true << int(THostRequest::Help) << "";
        // Help is honoured even after an unknown option, and a dangling --config does not stop
        // --version.
        QTest::newRow("help wins over a mistake")
            << QStringList{"--frobnicate", "--help"} << true << int(THostRequest::Help) << "";
        QTest::newRow("version") << QStringList{"--version", "--config"} << true
                                 << int(THostRequest::Version) << "";
        QTest::newRow("no output") << QStringList{"--config", "a.cfg", "--generate", "QUENDEL"}
                                   << false << run << "--generate needs --output";
        QTest::newRow("no config") << QStringList{"--generate", "QUENDEL", "--output", "o"} << false
                                   << run << "--generate needs --config";
        QTest::newRow("missing value")
            << QStringList{"--config"} << false << run << "Missing value after '--config'";
        QTest::newRow("unknown") << QStringList{"--frobnicate"} << false << run
                                 << "Unknown option 'frobnicate'";
        QTest::newRow("stray argument")
            << QStringList{"--demo", "now"} << false << run << "unexpected argument: now";
        QTest::newRow("request number without generate")
            << QStringList{"--request-number", "900001"} << false << run
            << "--request-number needs --generate";
        QTest::newRow("key without cert")
            << QStringList{"--key", "k.pem"} << false << run << "--cert and --key go together";
        // The demo language is accepted in upper case and stored lower case, as checked below.
        QTest::newRow("demo language")
            << QStringList{"--demo", "--demo-language", "CS"} << true << run << "";
        QTest::newRow("demo language not offered")
            << QStringList{"--demo", "--demo-language", "sk"} << false << run
            << "--demo-language needs cs or en";
        QTest::newRow("demo language without demo") << QStringList{"--demo-language", "en"} << false
                                                    << run << "--demo-language needs --demo";
    }

    void parsesItsOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(int, request);
        QFETCH(QString, error);
        HostOptions options;
        QString message;
        THostRequest parsed = THostRequest::Run;
        // The program directory given here is what the default plug-in path is derived from.
        QCOMPARE(ParseHostOptions(arguments, "/opt/ra/bin", options, message, parsed), ok);
        QCOMPARE(message, error);
        QCOMPARE(int(parsed), request);
        if (ok && parsed == THostRequest::Run) {
            QCOMPARE(options.formProgramDir, QStringLiteral("/opt/ra/bin"));
            // With "/opt/ra/bin" the default plug-in path lies under "/opt/ra/lib/" and ends in
            // "/libquendel.so", even though none of these files exist.
            QVERIFY2(options.pluginPath.startsWith("/opt/ra/lib/") &&
                         options.pluginPath.endsWith("/libquendel.so"),
                     qPrintable(options.pluginPath));
            QCOMPARE(options.demo, arguments.contains("--demo"));
            // Only the "demo language" row contains "CS", and it must come out as "cs".
            QCOMPARE(options.demoLanguage, arguments.contains("CS") ? "cs" : "");
        }
        // Only the "generate" row carries --param, and then every value given with it must arrive.
        if (arguments.contains("--param=HCA=TRUE")) {
            QVERIFY(options.hasParameterText);
            QCOMPARE(options.parameterText, QStringLiteral("HCA=TRUE"));
            QCOMPARE(options.generateId, QStringLiteral("QUENDEL"));
            QCOMPARE(options.outputPath, QStringLiteral("o.xml"));
            QCOMPARE(options.requestNumber, QStringLiteral("900001"));
        }
    }

    // Without --plugin rahost takes the plug-in of the installed layout, else that of the build
    // tree, whichever exists; with neither the installed path names what is missing.
    void findsThePluginInstalledOrInTheBuildTree()
    {
        // The installed candidate is the bin directory plus RAHOST_INSTALLED_PLUGIN, cleaned; the
        // build-tree candidate is prefix/lib/libquendel.so.
        const QString bin = m_dir->filePath("prefix/bin");
        const QString installed =
            QDir::cleanPath(bin + QStringLiteral("/" RAHOST_INSTALLED_PLUGIN));
        const QString buildTree = m_dir->filePath("prefix/lib/libquendel.so");
        QVERIFY(QDir().mkpath(bin));
        // With neither file present the installed path is returned, so the message can name what
        // is missing.
        QCOMPARE(DefaultPluginPath(bin), installed);

        // Creates the parent directories and an empty file; only whether the file exists matters.
        auto touch = [](const QString& path) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            return file.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(buildTree));
        // With only the build-tree file present, that file is taken.
        QCOMPARE(DefaultPluginPath(bin), buildTree);
        QVERIFY(touch(installed));
        // Once both exist the installed file wins.
        QCOMPARE(DefaultPluginPath(bin), installed);
        QVERIFY2(installed.contains("/quendel/"), qPrintable(installed));
    }

    // Runs the built rahost binary as a separate process, so its exit codes and streams are
    // checked as a caller sees them.
    void programRunsFromTheCommandLine()
    {
        const QString config = WriteConfig("[OPTIONS]\nOPT_LOGGING=1\n");
        struct Row
        {
            QStringList arguments;
            int exitCode;
            const char* output;
            bool needsDisplay;
        };
        // Without arguments rahost wants a window, so with the display variables removed it must
        // refuse with "no display".
        const Row rows[] = {
            {{"--help"}, 0, "Usage: rahost [options]", false},
            {{}, 69, "rahost: no display", false},
            {{"--version"}, 0, "rahost " QUENDEL_VERSION_STRING "\n", false},
            {{"--frobnicate"},
             64,
             "rahost: Unknown option 'frobnicate' (see rahost --help)",
             false},
            {{"--config"}, 64, "rahost: Missing value after '--config' (see", false},
            {{"--config", config, "--generate", "QUENDEL"}, 64, "--generate needs --output", false},
            {{"--config", config, "--generate", "NOPE", "--output", m_dir->filePath("o.xml")},
             64,
             "rahost: the plug-in offers no generator NOPE; it offers: QUENDEL_DUMMY, QUENDEL, "
             "QUENDEL_REACTIVATON\n",
             true},
        };
        for (const Row& row : rows) {
            QProcess process;
            // Help, version and usage errors must work where no display can be reached at all.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Rows not needing a display get no display variables at all; the row that needs one
            // pins LC_ALL to C for its English text.
            if (!row.needsDisplay) {
                for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
                    environment.remove(QString::fromLatin1(name));
            } else {
                environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            }
            process.setProcessEnvironment(environment);
            process.start(RAHOST_PROGRAM_PATH, row.arguments);
            // A run that does not end within 60 seconds fails the test instead of hanging it.
            QVERIFY(process.waitForFinished(60000));
            const QByteArray out = process.readAllStandardOutput();
            const QByteArray err = process.readAllStandardError();
            QVERIFY2(process.exitStatus() == QProcess::NormalExit, err.constData());
            QCOMPARE(process.exitCode(), row.exitCode);
            QVERIFY2((out + err).contains(row.output), (out + err).constData());
            // A failing run without a display writes nothing to stdout and exactly one line to
            // stderr.
            if (!row.needsDisplay && row.exitCode != 0) {
                QVERIFY(out.isEmpty());
                QCOMPARE(err.count('\n'), 1);
            }
            // Usage errors also end that one line with the pointer to the help.
            if (row.exitCode == HOST_EXIT_USAGE && !row.needsDisplay) {
                QVERIFY(out.isEmpty());
                QCOMPARE(err.count('\n'), 1);
                QVERIFY(err.endsWith("(see rahost --help)\n"));
            }
        }
    }
};

// QTEST_MAIN supplies main, creates the application object the widgets need and runs every private
// slot in turn.
QTEST_MAIN(RahostTest)
#include "RahostTest.moc"
