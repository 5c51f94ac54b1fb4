// The form program's application and main frame, offscreen: start-up with the definition file
// and the language, the browser check, the frame's commands, accelerators, toolbar images and
// status bar, the busy window, and the close sequence.
#include "ShellTestSupport.h"
#include "X11LockKeys.h"

#include "form/data/AppSettings.h"
#include "form/model/DataRequest.h"
#include "form/res/LangString.h"
#include "form/res/StringTable.h"
#include "form/shell/AssistiveTechnology.h"
#include "form/shell/BusyWindow.h"
#include "form/shell/MainFrame.h"
#include "form/shell/OstrelApp.h"
#include "form/shell/OstrelView.h"
#include "form/shell/QtMessageBoxes.h"
#include "form/shell/ToolBar24.h"
#include "quendel/ra_plugin.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>

using namespace ostrel;

using shelltest::ModalAnswerer;
using shelltest::RunJs;

// Runs against the one COstrelApp built in main. init and cleanup give every test deleted
// settings, a Czech GUI and a fresh temporary directory as the current directory.
class FrameTest : public QObject
{
    Q_OBJECT

public:
    // The application is owned by main and outlives the test object.
    explicit FrameTest(COstrelApp& app) : m_app(app) {}

private slots:
    void init();
    void cleanup();

    void startUpShowsTheDataPageOfTheDefinitionFile();
    void browserTooOldStopsTheStartOfWork();
    void commandsToolbarAndStatusBar();
    void accelerators();
    void toolbarLooks();
    void busyWindowFollowsTheForegroundWindow_data();
    void busyWindowFollowsTheForegroundWindow();
    void lockKeysShownFromTheStart_data();
    void lockKeysShownFromTheStart();
    void qtTextsInTheOperatorsLanguage_data();
    void qtTextsInTheOperatorsLanguage();
    void windowsPaintedBeforeTheStartOfWork();
    void lockKeysFromTheXServer();
    void assistiveTechnologySwitchesThePagesOn();

private:
    // Creates the frame the way start-up does and runs the start of work.
    void StartFrame();

    // Tests that need the full start-up call InitInstance on it; cleanup calls ExitInstance after
    // every test.
    COstrelApp& m_app;
    // The current directory from before the test, restored by cleanup.
    QString m_oldCurrent;
    // Replaced in each init, which deletes the previous test's directory along with any definition
    // file written into it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The frame of tests that build it themselves. InitInstance tests use m_app.MainFrame()
    // instead.
    std::unique_ptr<CMainFrame> m_frame;
    // Handed to SetMessageBoxes by StartFrame. As a member it lives as long as any frame built
    // from it.
    CQtMessageBoxes m_boxes;
};

// Deleting the stored settings keeps one test's choices, such as the work directory, from reaching
// the next.
void FrameTest::init()
{
    DeleteAppSettings();
    SetGuiLanguage(kGuiCzech);
    m_oldCurrent = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    // The current directory is where start-up looks for ostrel.xml and what it takes as the work
    // directory, as the first test checks.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

// The app-wide main window pointer is cleared before the frame is destroyed, so it never refers to
// a deleted frame. The language goes back to Czech because some tests switch it.
void FrameTest::cleanup()
{
    SetAppMainWindow(nullptr);
    m_frame.reset();
    m_app.ExitInstance();
    QDir::setCurrent(m_oldCurrent);
    SetGuiLanguage(kGuiCzech);
}

// Unlike InitInstance, this neither reads a definition file nor starts the work, so tests can call
// StartRequest themselves.
void FrameTest::StartFrame()
{
    SetMessageBoxes(&m_boxes);
    m_frame = std::make_unique<CMainFrame>();
    QVERIFY(m_frame->Create());
    SetAppMainWindow(m_frame.get());
    m_frame->show();
}

void FrameTest::startUpShowsTheDataPageOfTheDefinitionFile()
{
    // The definition file in the current directory chooses English and pre-fills a name;
    // its field state hides the surname's mandatory colour.
    QFile file(m_dir->filePath(QStringLiteral("ostrel.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The name "  Jana  " must come out trimmed, clilang SK must become "sk" in RA_LANGUAGE, and
    // mandatory="false" must turn RA_SURNAME optional.
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<Ostrel><language>en</language>"
               "<CommandLine><name>  Jana  </name><clilang>SK</clilang></CommandLine>"
               "<DataPages><DataField fieldname=\"RA_SURNAME\" mandatory=\"false\"/></DataPages>"
               "</Ostrel>");
    file.close();

    // InitInstance reads ostrel.xml from the current directory set by init.
    QVERIFY(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    QVERIFY(frame);
    QCOMPARE(AppMainWindow(), frame);
    // The title carries the version during the start of work. A frame from StartFrame alone shows
    // just "Ostrel".
    QCOMPARE(frame->windowTitle(), QStringLiteral("Ostrel v" QUENDEL_VERSION_STRING));
    QCOMPARE(AppSettings().m_workDirectory, m_dir->path() + u'/');
    QCOMPARE(AppSettings().m_definitionFilePath, m_dir->filePath(QStringLiteral("ostrel.xml")));

    // The spy is made after InitInstance returned, so the load it waits for is still running then;
    // 30 s allows for a slow engine start.
    QSignalSpy complete(frame->View(), &COstrelView::documentComplete);
    QVERIFY(complete.wait(30000));
    QCOMPARE(GuiLanguage(), int(kGuiEnglish));
    QVERIFY(frame->View()->LocationUrl().endsWith(QStringLiteral("/data_en.htm")));
    QWebEnginePage* page = frame->View()->page();
    QCOMPARE(RunJs(page, QStringLiteral("document.getElementById('RA_NAME').value")).toString(),
             QStringLiteral("Jana"));
    QCOMPARE(RunJs(page, QStringLiteral("document.getElementById('RA_LANGUAGE').value")).toString(),
             QStringLiteral("sk"));
    // RA_COUNTRY is not in the definition file, so "CZ" is the page's own value.
    QCOMPARE(RunJs(page, QStringLiteral("document.getElementById('RA_COUNTRY').value")).toString(),
             QStringLiteral("CZ"));
    QCOMPARE(
        RunJs(page, QStringLiteral("document.getElementById('RA_SURNAME').className")).toString(),
        QStringLiteral("optional"));
    // No longer required for a screen reader either.
    QCOMPARE(RunJs(page, QStringLiteral("String(document.getElementById('RA_SURNAME')"
                                        ".getAttribute('aria-required'))"))
                 .toString(),
             QStringLiteral("null"));

    // The busy window has gone and the wait cursor with it.
    QVERIFY(frame->BusyWindow());
    // Being hidden is not enough; IsActive() must also be false, otherwise the window would come
    // back on the next foreground check.
    QVERIFY(!frame->BusyWindow()->isVisible());
    QVERIFY(!frame->BusyWindow()->IsActive());
    QCOMPARE(frame->BusyWindow()->Text(), QString());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // Alt+X closes the frame; the busy window is closed with it.
    frame->CommandAction(ID_APP_EXIT)->trigger();
    QVERIFY(!frame->isVisible());
    QVERIFY(!frame->BusyWindow()->isVisible());
}

void FrameTest::browserTooOldStopsTheStartOfWork()
{
    StartFrame();
    ModalAnswerer answerer;
    QString busyTextWhileShown;
    bool busyShown = false;
    // No file dialog is expected, so none is answered.
    answerer.onFileDialog = nullptr;
    // The busy window as it is while the box is open, looked at before the box is answered.
    answerer.onMessageBox = [&](QMessageBox*) {
        if (m_frame->BusyWindow()) {
            busyTextWhileShown = m_frame->BusyWindow()->Text();
            busyShown = m_frame->BusyWindow()->isVisible();
        }
    };
    QSignalSpy done(m_frame.get(), &CMainFrame::startOfWorkDone);
    m_frame->StartRequest(QStringLiteral("4.72.3110.0"));
    // StartRequest emits startOfWorkDone before it returns, so the count is checked at once.
    QCOMPARE(done.count(), 1);

    QCOMPARE(answerer.Texts(), QStringList{QStringLiteral(
                                   "Nedostatečná verze prohlížeče Internet Explorer.\nMáte verzi "
                                   "4.72.3110.0, aplikace Ostrel potřebuje verzi nejméně "
                                   "5.5.")});
    QCOMPARE(answerer.boxes.constFirst().icon, QMessageBox::Critical);
    // The busy window still shows the Czech wait text while the browser-version message is open.
    QCOMPARE(busyTextWhileShown, QStringLiteral("Čekejte prosím ..."));
    QVERIFY(busyShown);
    // The program closes itself without reading the definition file or showing a page.
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isVisible(), testsupport::ENGINE_ANSWER_MS);
    // Either no URL or about:blank means no page of the program was ever loaded.
    QVERIFY(m_frame->View()->LocationUrl().isEmpty() ||
            m_frame->View()->LocationUrl() == QStringLiteral("about:blank"));
    QVERIFY(!m_frame->BusyWindow()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void FrameTest::commandsToolbarAndStatusBar()
{
    StartFrame();
    // No menu bar.
    QCOMPARE(m_frame->findChild<QMenuBar*>(), nullptr);
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Ostrel"));

    // The toolbar: back, separator, refresh, home, separator, help, exit.
    const QList<QAction*> actions = m_frame->ToolBar()->actions();
    QStringList layout;
    for (QAction* action : actions)
        layout << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    // Actions are named by their command numbers, and separators appear as "|".
    QCOMPARE(layout, (QStringList{"32601", "|", "32603", "32602", "|", "57670", "57665"}));

    // One row per command: its id, status tip, tooltip and shortcut.
    struct Expected
    {
        int id;
        const char16_t* status;
        const char16_t* tip;
        QKeySequence key;
    };
    // The tooltip and the status text tell the key too.
    const Expected expected[] = {
        {ID_GO_BACK, u"Přejít o jednu stránku zpět (Alt+Left)", u"Zpět (Alt+Left)",
         QKeySequence(Qt::ALT | Qt::Key_Left)},
        {ID_REFRESH, u"Obnovit zobrazenou stránku (F5)", u"Obnovit (F5)", QKeySequence(Qt::Key_F5)},
        {ID_GO_HOME, u"Úvodní stránka (Alt+Home)", u"Úvodní stránka (Alt+Home)",
         QKeySequence(Qt::ALT | Qt::Key_Home)},
        {ID_HELP, u"Nápověda (F1)", u"Nápověda (F1)", QKeySequence(Qt::Key_F1)},
        {ID_APP_EXIT, u"Ukončit aplikaci (Alt+X)", u"Konec (Alt+X)",
         QKeySequence(Qt::ALT | Qt::Key_X)},
    };
    for (const Expected& e : expected) {
        const QAction* action = m_frame->CommandAction(e.id);
        QVERIFY(action);
        QCOMPARE(action->statusTip(), QString::fromUtf16(e.status));
        QCOMPARE(action->toolTip(), QString::fromUtf16(e.tip));
        QCOMPARE(action->shortcut(), e.key);
    }
    // Help has no handler, and back has no history yet at start.
    QVERIFY(!m_frame->CommandAction(ID_HELP)->isEnabled());
    QVERIFY(!m_frame->CommandAction(ID_GO_BACK)->isEnabled());

    // The status bar: idle text, the request pane (named at the first idle moment), the locks.
    QStatusBar* bar = m_frame->statusBar();
    // At least one label must exist before the text search below means anything.
    QVERIFY(bar->findChild<QLabel*>() != nullptr);
    bool idle = false;
    for (const QLabel* label : bar->findChildren<QLabel*>())
        idle = idle || label->text() == QStringLiteral("Připraven");
    QVERIFY(idle);
    auto* request = bar->findChild<QLabel*>(QString::number(ID_INDICATOR_REQUEST));
    QVERIFY(request);
    QCOMPARE(request->width(), 450);
    // The request pane gets its text at the first idle moment, not in Create, so this waits for
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(request->text(), QStringLiteral("Kavisto"),
                              testsupport::ENGINE_ANSWER_MS);
    // The Caps Lock and Num Lock panes; later tests read "CAP" from 59137 and "NUM" from 59138.
    QVERIFY(bar->findChild<QLabel*>(QStringLiteral("59137")));
    QVERIFY(bar->findChild<QLabel*>(QStringLiteral("59138")));

    // A tenth of the screen free on each side.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // MainFrameGeometry is the reference for a tenth of the screen left free on each side.
    QCOMPARE(m_frame->geometry(), MainFrameGeometry(screen));
}

void FrameTest::accelerators()
{
    StartFrame();
    COstrelView* view = m_frame->View();
    QSignalSpy complete(view, &COstrelView::documentComplete);
    // HomeReset returns 1 and starts loading the data page.
    QCOMPARE(m_frame->HomeReset(), 1);
    QVERIFY(complete.wait(30000));
    // Key clicks only reach the shortcuts once the frame is the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get(), testsupport::ENGINE_ANSWER_MS));
    view->setFocus();

    // F5 loads the page again.
    complete.clear();
    QTest::keyClick(m_frame.get(), Qt::Key_F5);
    QVERIFY(complete.wait(30000));

    // Alt+Home: the data page from the start, history emptied.
    complete.clear();
    // Navigating from the data page pushes it onto the history, hence size 1.
    view->NavigateToPage(QStringLiteral("summary.htm"), 1);
    QVERIFY(complete.wait(30000));
    QCOMPARE(view->HistoryStack().size(), size_t(1));
    complete.clear();
    QTest::keyClick(m_frame.get(), Qt::Key_Home, Qt::AltModifier);
    QVERIFY(complete.wait(30000));
    QVERIFY(view->LocationUrl().endsWith(QStringLiteral("/data_cs.htm")));
    QVERIFY(view->HistoryStack().empty());

    // Alt+Left goes back, also while the caret is in a field of the page.
    complete.clear();
    view->NavigateToPage(QStringLiteral("summary.htm"), 1);
    QVERIFY(complete.wait(30000));
    complete.clear();
    view->NavigateToPage(QStringLiteral("data.htm"), 1);
    QVERIFY(complete.wait(30000));
    // The front of the deque is the most recent page; each back step pops the front.
    QCOMPARE(view->HistoryStack(), (std::deque<QString>{"data.htm", "summary.htm"}));
    // Waiting until the caret sits in RA_TITLE1 makes the next key press start inside a page
    // field.
    QTRY_COMPARE_WITH_TIMEOUT(
        RunJs(view->page(), QStringLiteral("document.activeElement.id")).toString(),
        QStringLiteral("RA_TITLE1"), testsupport::ENGINE_ANSWER_MS);
    QWidget* pageWidget = view->focusProxy();
    QVERIFY(pageWidget);
    complete.clear();
    // The key goes to the page's own widget, which shows that Alt+Left still reaches the frame
    // from within a field.
    QTest::keyClick(pageWidget, Qt::Key_Left, Qt::AltModifier);
    QVERIFY(complete.wait(30000));
    QVERIFY(view->LocationUrl().endsWith(QStringLiteral("/summary_cs.htm")));
    QCOMPARE(view->HistoryStack(), std::deque<QString>{"data.htm"});
    complete.clear();
    QTest::keyClick(view->focusProxy(), Qt::Key_Left, Qt::AltModifier);
    QVERIFY(complete.wait(30000));
    QVERIFY(view->LocationUrl().endsWith(QStringLiteral("/data_cs.htm")));
    QVERIFY(view->HistoryStack().empty());

    // Ctrl+plus, Ctrl+minus and Ctrl+0 zoom the page, also while the caret is in a field; the
    // zoom stays when another page loads.
    QCOMPARE(view->zoomFactor(), 1.0);
    QTest::keyClick(view->focusProxy(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), 1.1);
    QTest::keyClick(view->focusProxy(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), 1.25);
    complete.clear();
    // Reloading keeps 1.25. The page then reports the zoom as its devicePixelRatio.
    QTest::keyClick(m_frame.get(), Qt::Key_F5);
    QVERIFY(complete.wait(30000));
    QCOMPARE(view->zoomFactor(), 1.25);
    QTRY_COMPARE_WITH_TIMEOUT(
        RunJs(view->page(), QStringLiteral("window.devicePixelRatio")).toDouble(), 1.25,
        testsupport::ENGINE_ANSWER_MS);
    QTest::keyClick(view->focusProxy(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(view->focusProxy(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(view->focusProxy(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), 0.9);
    // Ctrl+0 returns to 1.0 from any step.
    QTest::keyClick(view->focusProxy(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), 1.0);

    // F1 does nothing; Alt+X closes.
    QTest::keyClick(m_frame.get(), Qt::Key_F1);
    QVERIFY(m_frame->isVisible());
    QTest::keyClick(m_frame.get(), Qt::Key_X, Qt::AltModifier);
    QVERIFY(!m_frame->isVisible());
}

void FrameTest::toolbarLooks()
{
    StartFrame();
    const CToolBar24* toolBar = m_frame->ToolBar();
    // Each strip is 120 × 24 pixels, five 24-pixel buttons side by side.
    QCOMPARE(toolBar->HotStrip().size(), QSize(120, 24));
    QCOMPARE(toolBar->NormalStrip().size(), QSize(120, 24));
    QCOMPARE(toolBar->DisabledStrip().size(), QSize(120, 24));

    const QImage hot = toolBar->HotStrip().convertToFormat(QImage::Format_RGB32);
    const QImage normal = toolBar->NormalStrip().convertToFormat(QImage::Format_RGB32);
    const QImage disabled = toolBar->DisabledStrip().convertToFormat(QImage::Format_RGB32);
    int transparent = 0;
    int lighter = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 120; ++x) {
            const QRgb h = hot.pixel(x, y);
            // Magenta marks transparency in the hot strip, and the same pixels must be magenta in
            // the other two strips.
            if ((h & 0xFFFFFF) == 0xFF00FF) {
                // Transparent in all three looks.
                ++transparent;
                QCOMPARE(normal.pixel(x, y) & 0xFFFFFF, 0xFF00FFu);
                QCOMPARE(disabled.pixel(x, y) & 0xFFFFFF, 0xFF00FFu);
                // x / 24 picks the button and x % 24 the column within it. For example, x = 50 is
                // button 2, column 2, which must have alpha 0.
                QCOMPARE(qAlpha(CToolBar24::ButtonImage(hot, x / 24).pixel(x % 24, y)), 0);
                continue;
            }
            const QRgb d = disabled.pixel(x, y);
            // Every opaque pixel of the disabled look is a grey, with equal red, green and blue.
            QVERIFY(qRed(d) == qGreen(d) && qGreen(d) == qBlue(d));
            // The normal look must be lighter than the hot look on at least one pixel.
            if (qGray(normal.pixel(x, y)) > qGray(h))
                ++lighter;
            QCOMPARE(qAlpha(CToolBar24::ButtonImage(normal, x / 24).pixel(x % 24, y)), 255);
        }
    }
    QVERIFY(transparent > 0);
    QVERIFY(lighter > 0);

    // Each button carries the three looks.
    const QIcon icon = m_frame->CommandAction(ID_GO_BACK)->icon();
    QVERIFY(!icon.isNull());
    // The icon's disabled pixmap at its centre must equal button 0 of the disabled strip; ORing in
    // full alpha ignores alpha differences.
    const QImage shownDisabled = icon.pixmap(24, 24, QIcon::Disabled).toImage();
    QCOMPARE(shownDisabled.pixel(12, 12) | 0xFF000000,
             CToolBar24::ButtonImage(toolBar->DisabledStrip(), 0).pixel(12, 12) | 0xFF000000);
}

void FrameTest::busyWindowFollowsTheForegroundWindow_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("visibleBefore");
    QTest::addColumn<bool>("foregroundIsOwn");
    QTest::addColumn<bool>("visibleAfter");
    QTest::newRow("another application in front hides it") << true << true << false << false;
    QTest::newRow("the program in front shows it again") << true << false << true << true;
    QTest::newRow("stays shown with the program in front") << true << true << true << true;
    // A busy window that is not active stays hidden, even with the program in front.
    QTest::newRow("not active: left as it is") << false << false << true << false;
}

void FrameTest::busyWindowFollowsTheForegroundWindow()
{
    QFETCH(bool, active);
    QFETCH(bool, visibleBefore);
    QFETCH(bool, foregroundIsOwn);
    QFETCH(bool, visibleAfter);
    // The lambda stands for the foreground check that CBusyWindow asks on each Tick.
    CBusyWindow busy(nullptr, [&] { return foregroundIsOwn; });
    busy.SetActive(active);
    if (visibleBefore)
        busy.ShowBusy();
    // One Tick applies the foreground rule to the visibility set up above.
    busy.Tick();
    QCOMPARE(busy.isVisible(), visibleAfter);
    QVERIFY(busy.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(busy.windowFlags() & Qt::FramelessWindowHint);
    // The busy window stays on top, has no frame and never takes focus from the frame.
    QVERIFY(busy.testAttribute(Qt::WA_ShowWithoutActivating));
}

void FrameTest::lockKeysShownFromTheStart_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QString>("num");
    // The masks follow the row names: 0x02 gives CAP, 0x10 gives NUM, and the extra 0x01 of the
    // Shift row changes nothing shown.
    QTest::newRow("both off") << true << 0u << ""
                              << "";
    QTest::newRow("Caps Lock") << true << 0x02u << "CAP"
                               << "";
    QTest::newRow("Num Lock and Shift") << true << 0x11u << ""
                                        << "NUM";
    QTest::newRow("both on") << true << 0x12u << "CAP"
                             << "NUM";
    // An unknown state (nullopt) leaves both panes empty.
    QTest::newRow("not known") << false << 0u << ""
                               << "";
}

// The panes tell the lock keys' state as soon as the frame is there, before any key is pressed.
void FrameTest::lockKeysShownFromTheStart()
{
    QFETCH(bool, known);
    QFETCH(uint, mask);
    QFETCH(QString, caps);
    QFETCH(QString, num);
    int asked = 0;
    // The frame is built with a probe for the lock-key mask instead of the real one; asked counts
    // how often it is called.
    m_frame = std::make_unique<CMainFrame>([&]() -> std::optional<quint32> {
        ++asked;
        return known ? std::optional<quint32>(mask) : std::nullopt;
    });
    QVERIFY(m_frame->Create());
    // Create must query the probe itself, before any key event arrives.
    QVERIFY(asked > 0);
    QCOMPARE(m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("59137"))->text(), caps);
    QCOMPARE(m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("59138"))->text(), num);
}

void FrameTest::qtTextsInTheOperatorsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("buttons"); // of a Yes/No/Cancel question
    QTest::addColumn<QString>("lookIn");      // of the file dialog
    // Button texts keep their mnemonic ampersands; lookIn is the file dialog's "look in" label.
    QTest::newRow("cs") << "cs" << QStringList{"&Ano", "&Ne", "Zrušit"} << "Hledat v:";
    QTest::newRow("sk") << "sk" << QStringList{"Án&o", "&Nie", "Zrušiť"} << "Hľadať v:";
    QTest::newRow("en") << "en" << QStringList{"&Yes", "&No", "Cancel"} << "Look in:";
}

// Qt's own buttons and dialogs speak the language of the session, which the definition file
// chooses here.
void FrameTest::qtTextsInTheOperatorsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QStringList, buttons);
    QFETCH(QString, lookIn);
    QFile file(m_dir->filePath(QStringLiteral("ostrel.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<Ostrel><language>%1</language></Ostrel>").arg(language).toUtf8());
    file.close();
    // InitInstance applies the language of the definition file to Qt's own texts.
    QVERIFY(m_app.InitInstance());
    QSignalSpy complete(m_app.MainFrame()->View(), &COstrelView::documentComplete);
    QVERIFY(complete.wait(30000));

    ModalAnswerer answerer(QMessageBox::No);
    QString lookInSeen;
    // Records the label, then rejects the dialog so the save is cancelled.
    answerer.onFileDialog = [&](QFileDialog* dialog) {
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookInSeen = label->text();
        dialog->reject();
    };
    QCOMPARE(AskYesNoCancel(QStringLiteral("?")), kAnswerNo);
    QCOMPARE(answerer.boxes.size(), 1);
    // Both lists are sorted so only the set of button texts is compared, not their order.
    QStringList seen = answerer.boxes.constFirst().buttons;
    seen.sort();
    buttons.sort();
    QCOMPARE(seen, buttons);
    // The rejected dialog makes SaveRequestFile return 0.
    QCOMPARE(m_app.MainFrame()->SaveRequestFile(QString(), TDataRequest()), 0);
    QCOMPARE(answerer.fileDialogs, 1);
    QCOMPARE(lookInSeen, lookIn);
}

// The frame and the busy window are on the screen, painted, when the start of work begins its
// files, which may hold the event loop for a long time. Under X11 (the run under Xvfb) the
// screen itself is looked at: a window that is mapped but was never painted shows black there.
void FrameTest::windowsPaintedBeforeTheStartOfWork()
{
    StartFrame();
    // Counts paint events per object through an application-wide filter. It returns false, so
    // every event is still delivered.
    struct PaintCounter : QObject
    {
        QHash<const QObject*, int> counts;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++counts[watched];
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    int begun = 0;
    // Runs inside StartRequest when startOfWorkBegins is emitted, before the start of work opens
    // its files.
    connect(m_frame.get(), &CMainFrame::startOfWorkBegins, this, [&] {
        ++begun;
        const CBusyWindow* busy = m_frame->BusyWindow();
        QVERIFY(busy && busy->isVisible());
        for (const QWidget* window :
             {static_cast<const QWidget*>(m_frame.get()), static_cast<const QWidget*>(busy)}) {
            // Both the frame and the busy window must be exposed and already painted at least
            // once.
            QVERIFY(window->windowHandle()->isExposed());
            QVERIFY(paints.counts.value(window) > 0);
        }
        // Only under X11 can the screen be grabbed. An unpainted mapped window shows black, so the
        // pixel at (3, 3) must match the window palette.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            const QRect place = busy->frameGeometry();
            const QImage shot =
                busy->screen()
                    ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                    .toImage();
            QCOMPARE(shot.pixelColor(3, 3), busy->palette().color(QPalette::Window));
        }
    });
    m_frame->StartRequest();
    // The filter is removed once StartRequest returns, so no later paint reaches the local
    // counter.
    qApp->removeEventFilter(&paints);
    // startOfWorkBegins is emitted exactly once by StartRequest.
    QCOMPARE(begun, 1);
}

// The lock keys as the X server has them, before any key event: checked in the run under Xvfb.
void FrameTest::lockKeysFromTheXServer()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: checked in the run under Xvfb");
    // The first argument sets Caps Lock and the second Num Lock, going by the panes checked after
    // each call.
    QVERIFY(SetX11LockKeys(true, false));
    StartFrame();
    QCOMPARE(m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("59137"))->text(),
             QStringLiteral("CAP"));
    QCOMPARE(m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("59138"))->text(), QString());
    // Destroying the frame lets the next StartFrame build a new one that reads the X server state
    // again.
    m_frame.reset();

    QVERIFY(SetX11LockKeys(false, true));
    StartFrame();
    QCOMPARE(m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("59137"))->text(), QString());
    QCOMPARE(m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("59138"))->text(),
             QStringLiteral("NUM"));
    // Both locks are switched off again for later runs on the same X server.
    QVERIFY(SetX11LockKeys(false, false));
}

void FrameTest::assistiveTechnologySwitchesThePagesOn()
{
    // Both variables are saved and restored at the end, since later tests in this process see the
    // environment.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray address = qgetenv("AT_SPI_BUS_ADDRESS");
    // An accessibility bus given to the program is a sign that a screen reader listens.
    qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/at-spi-bus");
    QVERIFY(AssistiveTechnologyListens());

    // The engine's switch joins the switches given, once.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    // Called twice, the switch must still be appended only once, after the switches already given.
    ExposePagesToAssistiveTechnology();
    ExposePagesToAssistiveTechnology();
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
             QByteArray("--disable-gpu --no-sandbox --force-renderer-accessibility"));
    // With no flags set, the switch becomes the whole value.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    ExposePagesToAssistiveTechnology();
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--force-renderer-accessibility"));

    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    if (address.isNull())
        qunsetenv("AT_SPI_BUS_ADDRESS");
    else
        qputenv("AT_SPI_BUS_ADDRESS", address);
}

int main(int argc, char** argv)
{
    // PrepareProcess runs before the application object exists. All tests then share this one
    // application.
    COstrelApp::PrepareProcess();
    COstrelApp app(argc, argv);
    FrameTest test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "FrameTest.moc"
