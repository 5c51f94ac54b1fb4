// The form program's view in the real browser engine, offscreen: page addressing per language,
// the history stack, the interception of pseudo-URLs, the field exchange in both directions,
// the data check, the field states on the data page, and saving the request file.
#include "ShellTestSupport.h"

#include "form/data/AppSettings.h"
#include "form/data/DefinitionFile.h"
#include "form/data/MessageBoxes.h"
#include "form/model/DataRequest.h"
#include "form/model/RequestFields.h"
#include "form/res/LangString.h"
#include "form/res/StringTable.h"
#include "form/shell/MainFrame.h"
#include "form/shell/OstrelApp.h"
#include "form/shell/OstrelView.h"
#include "form/shell/QtMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineHistory>

#include <memory>

using namespace ostrel;

using shelltest::ModalAnswerer;
using shelltest::NavigateFromPage;
using shelltest::RunJs;

namespace {

// A request that passes every check of the data check.
TDataRequest ValidRequest()
{
    TDataRequest r;
    // The request starts cleared, so every field not set below keeps the value ClearRequest
    // leaves. The five values set here are the ones the data-check and blank-name tests change one
    // at a time.
    r.ClearRequest();
    r.SetValue(RF_NAME, QStringLiteral("Jan"));
    r.SetValue(RF_SURNAME, QStringLiteral("Novák"));
    r.SetValue(RF_PASSWD, QStringLiteral("abcd1234"));
    // The phone number uses the leading + form. The data-check rows show that the same digits with
    // a 00 prefix are refused.
    r.SetValue(RF_PHONENUM, QStringLiteral("+420123456789"));
    r.SetValue(RF_AIID, QStringLiteral("A1B2C3"));
    return r;
}

// Script that sets the page's field values the way typing would (main world).
QString TypeScript(const TDataRequest& r)
{
    // The script has one assignment per entry of RequestFieldTable, in table order. Running it
    // sets every field of the page at once, as if each had been typed.
    QString script;
    for (const RequestFieldInfo& field : RequestFieldTable()) {
        // Each value is percent-encoded here and decoded by decodeURIComponent in the page.
        // Quotes, backslashes and non-Latin letters therefore never meet JavaScript string syntax.
        // For example, "Novák" travels as "Nov%C3%A1k" and arrives unchanged. The id goes in as
        // is, inside single quotes.
        script += QStringLiteral("document.getElementById(%1).value = %2;\n")
                      .arg(QStringLiteral("'") + field.DomId() + QStringLiteral("'"),
                           QStringLiteral("decodeURIComponent('") +
                               QString::fromLatin1(QUrl::toPercentEncoding(r.Value(field.index))) +
                               QStringLiteral("')"));
    }
    return script;
}

} // namespace

// Every test slot runs on a main frame made in init and destroyed in cleanup. Settings, language,
// history and the request data never carry over from one test, or data row, to the next.
class ViewTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before each test function and cleanup after it, once per data row for the
    // data-driven ones.
    void init();
    void cleanup();

    // Each _data slot fills the table of rows that the same-named slot reads with QFETCH. The test
    // then runs once per row.
    void pageAddressing_data();
    void pageAddressing();
    void unknownPageIsIgnored();
    void summaryPushesDataPageOnceAndBackPopsIt();
    void homeEmptiesHistory();
    void interception_data();
    void interception();
    void goHomeCommandFromPage();
    void exchangeWritesEveryField();
    void exchangeReadsEveryField();
    void pageScriptsCannotChangeElementAccess();
    void dataCheck_data();
    void dataCheck();
    void fieldStates_data();
    void fieldStates();
    void fieldStatesOfDefinitionFileOnEveryLoad();
    void emptyClassMadeMandatory();
    void saveRequestFile_data();
    void saveRequestFile();
    void saveDialog_data();
    void saveDialog();
    void createRequestClosesTheProgram();
    void failedSaveStaysOnTheSummary_data();
    void failedSaveStaysOnTheSummary();
    void blankNamesAreEmpty_data();
    void blankNamesAreEmpty();
    void focusStartsInTheFirstField_data();
    void focusStartsInTheFirstField();
    void rightClickNeverReachesThePage();

private:
    // Loads a page by its neutral name and waits until its fields are written.
    bool Show(const QString& page);
    // If no answer comes in time, RunJs gives an invalid QVariant. Its toString is then empty and
    // its toBool false, so the checks below fail instead of hanging.
    QVariant Js(const QString& script) { return RunJs(m_frame->View()->page(), script); }
    QString ElementClass(const QString& id)
    {
        // The id is put inside single quotes as given, so only plain element ids can be passed.
        return Js(QStringLiteral("document.getElementById('%1').className").arg(id)).toString();
    }

    // The window under test. Destroying it in cleanup closes the view and its page.
    std::unique_ptr<CMainFrame> m_frame;
    // Counts the view's documentComplete signals. Show clears it before each load, so a wait sees
    // only the load just started.
    std::unique_ptr<QSignalSpy> m_complete;
    // Gathers pageActionFinished, whose first argument is the name of the intercepted action. It
    // is only cleared where a test does so itself.
    std::unique_ptr<QSignalSpy> m_actions;
    // A fresh temporary directory per test. Replacing it in the next init deletes the previous one
    // and its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Installed through SetMessageBoxes in init, before the frame exists. The program's messages
    // then open as Qt message boxes that ModalAnswerer can read and answer.
    CQtMessageBoxes m_boxes;
};

void ViewTest::init()
{
    // Settings are deleted first, so nothing saved by an earlier test or run shapes the frame
    // about to be made.
    DeleteAppSettings();
    SetGuiLanguage(kGuiCzech);
    m_dir = std::make_unique<QTemporaryDir>();
    // The message-box handler is set before the frame is created, so any message raised while the
    // frame is being created already has somewhere to go.
    SetMessageBoxes(&m_boxes);
    m_frame = std::make_unique<CMainFrame>();
    QVERIFY(m_frame->Create());
    SetAppMainWindow(m_frame.get());
    m_frame->show();
    // The spies are made only after Create, because they attach to the view that Create sets up.
    m_complete = std::make_unique<QSignalSpy>(m_frame->View(), &COstrelView::documentComplete);
    m_actions = std::make_unique<QSignalSpy>(m_frame->View(), &COstrelView::pageActionFinished);
}

void ViewTest::cleanup()
{
    // The spies go first, then the main-window pointer is cleared before the frame is destroyed.
    // Settings and the Czech language are restored, so the next test starts from the same state as
    // this one.
    m_complete.reset();
    m_actions.reset();
    SetAppMainWindow(nullptr);
    m_frame.reset();
    SetMessageBoxes(nullptr);
    DeleteAppSettings();
    SetGuiLanguage(kGuiCzech);
}

bool ViewTest::Show(const QString& page)
{
    // Clearing first means the wait below cannot be satisfied by an older completion.
    m_complete->clear();
    // A second argument of 0 records no history step; the history tests pass 1 where a step must
    // be recorded. An unknown page name returns 0 at once, and Show then reports failure without
    // waiting.
    if (!m_frame->View()->NavigateToPage(page, 0))
        return false;
    // Waits up to twenty seconds for the view's documentComplete, which the other tests treat as
    // the point where the fields are written.
    return m_complete->wait(20000);
}

void ViewTest::pageAddressing_data()
{
    // Columns: the GUI language, the neutral page name asked for, the file that must be loaded,
    // and an id that only that kind of page contains.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("elementId");
    QTest::newRow("Czech data page") << int(kGuiCzech) << "data.htm"
                                     << "data_cs.htm"
                                     << "RA_NAME";
    QTest::newRow("English data page") << int(kGuiEnglish) << "data.htm"
                                       << "data_en.htm"
                                       << "RA_NAME";
    QTest::newRow("Slovak data page") << int(kGuiSlovak) << "data.htm"
                                      << "data_sk.htm"
                                      << "RA_NAME";
    // Slovak with summary.htm must load summary_sk.htm: the language picks the suffix for the
    // summary page as well as the data page.
    QTest::newRow("Slovak summary page") << int(kGuiSlovak) << "summary.htm"
                                         << "summary_sk.htm"
                                         << "RA_TEMPLATE_HTML";
}

void ViewTest::pageAddressing()
{
    QFETCH(int, language);
    QFETCH(QString, page);
    QFETCH(QString, file);
    QFETCH(QString, elementId);
    SetGuiLanguage(language);
    QVERIFY(Show(page));
    const QString expected =
        QStringLiteral("res://") + QCoreApplication::applicationFilePath() + u'/' + file;
    QCOMPARE(m_frame->View()->LocationUrl(), expected);
    // PageUrl gives the same address for the neutral name without loading anything, so it must
    // agree with the location just reached.
    QCOMPARE(m_frame->View()->PageUrl(page), expected);
    // The page and its script and style sheets came through the scheme.
    QCOMPARE(Js(QStringLiteral("document.getElementById('%1') !== null").arg(elementId)).toBool(),
             true);
    // Every row expects exactly two style sheets on the loaded page.
    QCOMPARE(Js(QStringLiteral("document.styleSheets.length")).toInt(), 2);
}

void ViewTest::unknownPageIsIgnored()
{
    // An unknown name and an empty name are both refused with 0 before any page has been shown,
    // even with the record flag set to 1.
    QCOMPARE(m_frame->View()->NavigateToPage(QStringLiteral("help.htm"), 0), 0);
    QCOMPARE(m_frame->View()->NavigateToPage(QString(), 1), 0);
    QVERIFY(Show(QStringLiteral("data.htm")));
    // The refusal still holds once a page is shown, and it must not disturb the page already
    // loaded.
    QCOMPARE(m_frame->View()->NavigateToPage(QStringLiteral("help.htm"), 0), 0);
    // Nothing else loads: the next completed load is the one asked for now.
    QVERIFY(Show(QStringLiteral("summary.htm")));
    QVERIFY(m_frame->View()->LocationUrl().endsWith(QStringLiteral("/summary_cs.htm")));
    // Exactly one completion since Show cleared the spy. A load started by a refused call and
    // finished during the wait would make it two.
    QCOMPARE(m_complete->count(), 1);
}

void ViewTest::summaryPushesDataPageOnceAndBackPopsIt()
{
    COstrelView* view = m_frame->View();
    // The Back command is taken from the frame's command table. Its enabled state follows whether
    // the history stack is empty.
    QAction* back = m_frame->CommandAction(ID_GO_BACK);
    QVERIFY(Show(QStringLiteral("data.htm")));
    // The load made by Show uses flag 0, so the stack is empty and Back is disabled.
    QVERIFY(!back->isEnabled());

    // Two recorded navigations from the data page record it once.
    m_complete->clear();
    QCOMPARE(view->NavigateToPage(QStringLiteral("data.htm"), 1), 1);
    QVERIFY(m_complete->wait(20000));
    m_complete->clear();
    QCOMPARE(view->NavigateToPage(QStringLiteral("summary.htm"), 1), 1);
    QVERIFY(m_complete->wait(20000));
    // Both recorded steps started on the data page. The stack keeps it once, not twice.
    QCOMPARE(view->HistoryStack(), std::deque<QString>{QStringLiteral("data.htm")});
    QVERIFY(back->isEnabled());

    // Back shows the data page again, filled from the request data, and empties the stack.
    m_frame->RequestData().SetValue(RF_NAME, QStringLiteral("Jana"));
    m_complete->clear();
    back->trigger();
    QVERIFY(m_complete->wait(20000));
    QVERIFY(view->LocationUrl().endsWith(QStringLiteral("/data_cs.htm")));
    QCOMPARE(Js(QStringLiteral("document.getElementById('RA_NAME').value")).toString(),
             QStringLiteral("Jana"));
    QVERIFY(view->HistoryStack().empty());
    QVERIFY(!back->isEnabled());
    // The browser itself keeps no history of these pages.
    QVERIFY(!view->history()->canGoBack());
}

void ViewTest::homeEmptiesHistory()
{
    COstrelView* view = m_frame->View();
    QVERIFY(Show(QStringLiteral("data.htm")));
    m_complete->clear();
    // A single recorded step from the data page to the summary leaves one entry, which enables
    // Back.
    view->NavigateToPage(QStringLiteral("summary.htm"), 1);
    QVERIFY(m_complete->wait(20000));
    QVERIFY(m_frame->CommandAction(ID_GO_BACK)->isEnabled());

    m_complete->clear();
    // Home goes back to the data page and drops every recorded step, which disables Back again.
    m_frame->CommandAction(ID_GO_HOME)->trigger();
    QVERIFY(m_complete->wait(20000));
    QVERIFY(view->LocationUrl().endsWith(QStringLiteral("/data_cs.htm")));
    QVERIFY(view->HistoryStack().empty());
    QVERIFY(!m_frame->CommandAction(ID_GO_BACK)->isEnabled());
}

void ViewTest::interception_data()
{
    // Columns: the target the page navigates to, the action name pageActionFinished must carry,
    // the number of boxes expected, and whether the window closes.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("closes");
    // With empty request data the data check stops at its first check with one message.
    QTest::newRow("data check") << "URL_DATACHECK"
                                << "URL_DATACHECK" << 1 << false;
    // The pseudo-URL is still recognised inside the query of another page name. The action
    // reported is the bare URL_DATACHECK, not the whole target.
    QTest::newRow("data check inside a query") << "other.htm?q=URL_DATACHECK"
                                               << "URL_DATACHECK" << 1 << false;
    QTest::newRow("exit") << "URL_APP_EXIT"
                          << "URL_APP_EXIT" << 0 << true;
    // The lower-case form and the form with extra text are still intercepted and reported under
    // their own names, but neither closes the window. Only the exact upper-case URL_APP_EXIT does.
    QTest::newRow("exit in lower case") << "URL_APP_exit"
                                        << "URL_APP_exit" << 0 << false;
    QTest::newRow("exit with more text") << "URL_APP_EXITNOW"
                                         << "URL_APP_EXITNOW" << 0 << false;
}

void ViewTest::interception()
{
    QFETCH(QString, target);
    QFETCH(QString, action);
    QFETCH(int, boxes);
    QFETCH(bool, closes);
    // The answerer is made before anything can open a box, so every box raised during the test is
    // recorded and answered.
    ModalAnswerer answerer;
    // Clearing the request before Show makes the data page open with empty fields. The data check
    // then reads those empty fields back.
    m_frame->RequestData().ClearRequest();
    QVERIFY(Show(QStringLiteral("data.htm")));
    const QString dataUrl = m_frame->View()->LocationUrl();

    m_complete->clear();
    // This spy is made after Show, so it sees only the navigation started below. A refused
    // navigation arrives as loadFinished(false).
    QSignalSpy refused(m_frame->View()->page(), &QWebEnginePage::loadFinished);
    NavigateFromPage(m_frame->View()->page(), target);
    QVERIFY(m_actions->wait(20000));
    // m_actions has gathered since init, so its first record belongs to the first action of this
    // test.
    QCOMPARE(m_actions->constFirst().constFirst().toString(), action);

    // The navigation was refused: the data page stays, and no page completed loading.
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, testsupport::ENGINE_ANSWER_MS);
    QCOMPARE(refused.constFirst().constFirst().toBool(), false);
    QCOMPARE(m_frame->View()->LocationUrl(), dataUrl);
    QCOMPARE(m_complete->count(), 0);
    QCOMPARE(answerer.boxes.size(), boxes);
    // Closing is posted rather than done at once, so the hidden window is awaited with a timeout.
    // The rows that do not close are checked straight away.
    if (closes)
        QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isVisible(), testsupport::ENGINE_ANSWER_MS);
    else
        QVERIFY(m_frame->isVisible());
}

void ViewTest::goHomeCommandFromPage()
{
    QVERIFY(Show(QStringLiteral("summary.htm")));
    m_complete->clear();
    // The go-home command from the page gives both an action record and a completed load of the
    // data page, in that order.
    NavigateFromPage(m_frame->View()->page(), QStringLiteral("URL_APP_GOHOME"));
    QVERIFY(m_actions->wait(20000));
    QVERIFY(m_complete->wait(20000));
    QVERIFY(m_frame->View()->LocationUrl().endsWith(QStringLiteral("/data_cs.htm")));
}

void ViewTest::exchangeWritesEveryField()
{
    TDataRequest& data = m_frame->RequestData();
    for (const RequestFieldInfo& field : RequestFieldTable())
        data.SetValue(field.index, field.DataKey() + QStringLiteral(" \"<'\\ ") + u'\x2028');
    // The language and country fields get ordinary codes instead of the marked text. The
    // comparison loop still covers them.
    data.SetValue(RF_CLILANG, QStringLiteral("sk"));
    data.SetValue(RF_COUNTRY, QStringLiteral("AT"));
    QVERIFY(Show(QStringLiteral("data.htm")));
    for (const RequestFieldInfo& field : RequestFieldTable()) {
        const QString value =
            Js(QStringLiteral("document.getElementById('%1').value").arg(field.DomId())).toString();
        // Every field's page value must equal the model value character for character, which
        // proves the write direction for the whole field table.
        QCOMPARE(value, data.Value(field.index));
    }
}

void ViewTest::exchangeReadsEveryField()
{
    QVERIFY(Show(QStringLiteral("data.htm")));
    TDataRequest typed;
    for (const RequestFieldInfo& field : RequestFieldTable())
        typed.SetValue(field.index,
                       QStringLiteral("%1 ');alert(1);// ${x} </script>").arg(field.DataKey()));
    typed.SetValue(RF_CLILANG, QStringLiteral("en"));
    typed.SetValue(RF_COUNTRY, QStringLiteral("SK"));
    Js(TypeScript(typed));

    TDataRequest read;
    // ExchangeRead fills the given request from the page and returns 1 on the data page.
    QCOMPARE(m_frame->View()->ExchangeFields(COstrelView::ExchangeRead, &read), 1);
    // Equality of the two requests covers every field at once, so a single dropped or altered
    // value fails here.
    QCOMPARE(read, typed);
    // On the summary page the read direction does nothing but succeeds; elsewhere it fails.
    QVERIFY(Show(QStringLiteral("summary.htm")));
    // The copy starts equal to read, so any write made by the summary-page read would show as a
    // difference below.
    TDataRequest untouched = read;
    QCOMPARE(m_frame->View()->ExchangeFields(COstrelView::ExchangeRead, &untouched), 1);
    QCOMPARE(untouched, read);
}

void ViewTest::pageScriptsCannotChangeElementAccess()
{
    QVERIFY(Show(QStringLiteral("data.htm")));
    // What the page's own scripts change of the document's functions and prototypes must not
    // reach the element operations.
    Js(QStringLiteral("document.getElementById('RA_NAME').value = 'Jan';"
                      "Object.defineProperty(HTMLInputElement.prototype, 'value',"
                      "  {get: function () { return 'forged'; }, set: function () {}});"
                      "document.getElementById = function () { return null; };"));
    QString value;
    // The read still gives the value set before the page redefined the value getter and replaced
    // getElementById. The view's element operations are therefore untouched by those page changes.
    QCOMPARE(m_frame->View()->GetElementValue(m_frame->View()->Document(),
                                              QStringLiteral("RA_NAME"), value),
             1);
    QCOMPARE(value, QStringLiteral("Jan"));
    QCOMPARE(m_frame->View()->SetElementValue(m_frame->View()->Document(),
                                              QStringLiteral("RA_NAME"), QStringLiteral("Eva")),
             1);
    // The write made just before is seen by this read, so setting a value is also unaffected by
    // the forged setter.
    QCOMPARE(m_frame->View()->GetElementValue(m_frame->View()->Document(),
                                              QStringLiteral("RA_NAME"), value),
             1);
    QCOMPARE(value, QStringLiteral("Eva"));
}

void ViewTest::dataCheck_data()
{
    // Columns: GUI language, the full name, revocation password and phone number to type, and the
    // one message expected.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("message"); // empty: the summary page opens

    QTest::newRow("all checks pass") << int(kGuiCzech) << "Jan"
                                     << "abcd1234"
                                     << "+420123456789" << QString();
    // The name is seventy letters. The test surrounds it with two blanks on each side, and
    // trimming brings it back to seventy, above the 64 the message names.
    QTest::newRow("full name too long")
        << int(kGuiCzech) << QString(70, u'a') << "abcd1234"
        << "+420123456789"
        << QStringLiteral("Chybně zadána položka 'Celé jméno (CN)' - maximální povolená délka "
                          "dat je: 64");
    // The name is too long, the password is empty and the phone is malformed. Only the message of
    // the first failing check is shown.
    QTest::newRow("only the first failure is told")
        << int(kGuiCzech) << QString(70, u'a') << ""
        << "0042"
        << QStringLiteral("Chybně zadána položka 'Celé jméno (CN)' - maximální povolená délka "
                          "dat je: 64");
    QTest::newRow("revocation password missing")
        << int(kGuiCzech) << "Jan"
        << ""
        << "+420123456789" << QStringLiteral("Položka 'Heslo pro zneplatnění' není vyplněna.");
    QTest::newRow("phone with 00 prefix")
        << int(kGuiCzech) << "Jan"
        << "abcd1234"
        << "00420123456789" << QStringLiteral("Chybný formát telefonního čísla 00420123456789");
    // The same empty-password case as the Czech row; the label and sentence follow the GUI
    // language.
    QTest::newRow("English label")
        << int(kGuiEnglish) << "Jan"
        << ""
        << "+420123456789" << QStringLiteral("Item 'Password for invalidation' is not fulfilled.");
}

void ViewTest::dataCheck()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, phone);
    QFETCH(QString, message);
    SetGuiLanguage(language);
    ModalAnswerer answerer;
    QVERIFY(Show(QStringLiteral("data.htm")));

    TDataRequest typed = ValidRequest();
    // Two blanks on each side test that the values read from the page are trimmed before they are
    // checked and stored.
    typed.SetValue(RF_NAME, QStringLiteral("  ") + name + QStringLiteral("  "));
    typed.SetValue(RF_PASSWD, password);
    typed.SetValue(RF_PHONENUM, phone);
    Js(TypeScript(typed));

    m_complete->clear();
    NavigateFromPage(m_frame->View()->page(), QStringLiteral("URL_DATACHECK"));
    QVERIFY(m_actions->wait(20000));
    // The values read are kept, trimmed.
    QCOMPARE(m_frame->RequestData().Value(RF_NAME), name);
    if (message.isEmpty()) {
        QVERIFY(m_complete->wait(20000));
        QVERIFY(m_frame->View()->LocationUrl().endsWith(QStringLiteral("/summary_cs.htm")));
        QVERIFY(answerer.boxes.isEmpty());
        // When the check passes, the summary table shows the given name and surname from
        // ValidRequest, joined by a space.
        QVERIFY(Js(QStringLiteral("document.getElementById('RA_TEMPLATE_HTML').innerHTML"))
                    .toString()
                    .contains(QStringLiteral("Jan Novák")));
        // A passed check records the data page once, so Back can return to it.
        QCOMPARE(m_frame->View()->HistoryStack(), std::deque<QString>{QStringLiteral("data.htm")});
    } else {
        QCOMPARE(answerer.Texts(), QStringList{message});
        QCOMPARE(answerer.boxes.constFirst().icon, QMessageBox::Warning);
        QVERIFY(m_frame->View()->LocationUrl().contains(QStringLiteral("/data_")));
        // A failed check stays on the data page and records nothing.
        QVERIFY(m_frame->View()->HistoryStack().empty());
    }
}

void ViewTest::fieldStates_data()
{
    // Each row gives the FieldState records placed in the settings, one element id, and the class
    // name and disabled state that element must end with.
    QTest::addColumn<QList<FieldState>>("states");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("disabled");

    auto state = [](const char* id) {
        FieldState s;
        s.fieldId = QString::fromLatin1(id);
        return s;
    };
    FieldState mandatory = state("RA_TITLE1");
    // A *Given flag marks which state a record sets. The value beside it only counts when its flag
    // is set, as the next rows show.
    mandatory.mandatoryGiven = 1;
    mandatory.mandatory = 1;
    QTest::newRow("optional made mandatory") << QList<FieldState>{mandatory} << "RA_TITLE1"
                                             << "mandatory" << false;

    FieldState optional = state("RA_NAME");
    // Here mandatory is left at 0 with mandatoryGiven set, which turns a mandatory field optional.
    optional.mandatoryGiven = 1;
    QTest::newRow("mandatory made optional") << QList<FieldState>{optional} << "RA_NAME"
                                             << "optional" << false;

    FieldState shown = state("RA_OU1_B");
    shown.hiddenGiven = 1;
    // hiddenGiven with hidden at 0 removes the hidden_item class and leaves the class name empty.
    QTest::newRow("hidden row shown") << QList<FieldState>{shown} << "RA_OU1_B"
                                      << "" << false;

    FieldState hiddenAgain = shown;
    hiddenAgain.hidden = 1;
    // Showing and then hiding again appends the class to the empty name with a separating space,
    // which gives " hidden_item".
    QTest::newRow("shown row hidden again") << QList<FieldState>{shown, hiddenAgain} << "RA_OU1_B"
                                            << " hidden_item" << false;

    FieldState disabledOnly = state("RA_PHONE");
    disabledOnly.disabledGiven = 1;
    disabledOnly.disabled = 1;
    // Only the disabled state is given, so the field keeps its mandatory class and is merely
    // disabled.
    QTest::newRow("only disabled given") << QList<FieldState>{disabledOnly} << "RA_PHONE"
                                         << "mandatory" << true;

    FieldState missing = state("RA_NOT_ON_PAGE");
    missing.mandatoryGiven = missing.mandatory = missing.disabledGiven = missing.hiddenGiven = 1;
    // An id that no element has and an id full of quote and script text change nothing and raise
    // no box. The valid record after them still applies.
    FieldState quoted = state("x');alert(1);//");
    quoted.mandatoryGiven = quoted.disabledGiven = quoted.hiddenGiven = 1;
    QTest::newRow("unknown ids change nothing, the others apply")
        << QList<FieldState>{missing, quoted, mandatory} << "RA_TITLE1"
        << "mandatory" << false;

    FieldState thenOptional = mandatory;
    thenOptional.mandatory = 0;
    // Two records for the same id are applied in order, so the later one decides.
    QTest::newRow("later record wins") << QList<FieldState>{mandatory, thenOptional} << "RA_TITLE1"
                                       << "optional" << false;
}

void ViewTest::fieldStates()
{
    QFETCH(QList<FieldState>, states);
    QFETCH(QString, id);
    QFETCH(QString, className);
    QFETCH(bool, disabled);
    ModalAnswerer answerer;
    // The states go into the settings before Show, because they are applied while the page loads.
    AppSettings().m_fieldStates.assign(states.begin(), states.end());
    QVERIFY(Show(QStringLiteral("data.htm")));
    QCOMPARE(ElementClass(id), className);
    QCOMPARE(Js(QStringLiteral("!!document.getElementById('%1').disabled").arg(id)).toBool(),
             disabled);
    const bool displayed =
        Js(QStringLiteral("getComputedStyle(document.getElementById('%1')).display != 'none'")
               .arg(id))
            .toBool();
    // An element counts as displayed exactly when its class lacks hidden_item, so the page's style
    // rules hide that class.
    QCOMPARE(displayed, !className.contains(QStringLiteral("hidden_item")));
    QVERIFY(answerer.boxes.isEmpty());
}

void ViewTest::fieldStatesOfDefinitionFileOnEveryLoad()
{
    // A definition file makes RA_ORG_UNIT1's row visible and the field mandatory.
    const QString path = m_dir->filePath(QStringLiteral("ostrel.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The definition file shows the row with hidden="false" and makes the field mandatory with
    // "True" in that capitalisation.
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Ostrel><DataPages>"
               "<DataField fieldname=\"RA_OU1_B\" hidden=\"false\"/>"
               "<DataField fieldname=\"RA_ORG_UNIT1\" mandatory=\"True\"/>"
               "</DataPages></Ostrel>");
    file.close();
    AppSettings().m_definitionFilePath = path;
    // ReadDefinitionFile returns 1 after turning the DataField entries into the field states that
    // the next load applies.
    QCOMPARE(ReadDefinitionFile(AppSettings()), 1);

    QVERIFY(Show(QStringLiteral("data.htm")));
    QCOMPARE(ElementClass(QStringLiteral("RA_OU1_B")), QString());
    QCOMPARE(ElementClass(QStringLiteral("RA_ORG_UNIT1")), QStringLiteral("mandatory"));

    // Refresh gives a fresh copy of the page: the states are applied again.
    Js(QStringLiteral("document.getElementById('RA_OU1_B').className = 'hidden_item';"));
    m_complete->clear();
    m_frame->CommandAction(ID_REFRESH)->trigger();
    QVERIFY(m_complete->wait(20000));
    QCOMPARE(ElementClass(QStringLiteral("RA_OU1_B")), QString());
    QCOMPARE(ElementClass(QStringLiteral("RA_ORG_UNIT1")), QStringLiteral("mandatory"));
}

void ViewTest::emptyClassMadeMandatory()
{
    QVERIFY(Show(QStringLiteral("data.htm")));
    COstrelView* view = m_frame->View();
    const QString id = QStringLiteral("RA_ANS_EMAIL_B");
    QCOMPARE(ElementClass(id), QString());
    // A field whose class is empty gets " mandatory", with a leading space. The second call leaves
    // it as it is, with no second copy of the class.
    QCOMPARE(view->SetMandatory(view->Document(), id), 1);
    QCOMPARE(ElementClass(id), QStringLiteral(" mandatory"));
    QCOMPARE(view->SetMandatory(view->Document(), id), 1);
    QCOMPARE(ElementClass(id), QStringLiteral(" mandatory"));
    // SetMandatory and GetElementValue both return 0 for an id not on the page.
    QCOMPARE(view->SetMandatory(view->Document(), QStringLiteral("NO_SUCH_ID")), 0);
    QString value;
    QCOMPARE(view->GetElementValue(view->Document(), QStringLiteral("NO_SUCH_ID"), value), 0);
    // An element without a text value reads as a failure with an empty text.
    value = QStringLiteral("before");
    QCOMPARE(view->GetElementValue(view->Document(), id, value), 0);
    // The failed read also clears the text it was given, so a caller never sees a stale value.
    QCOMPARE(value, QString());
}

void ViewTest::saveRequestFile_data()
{
    // Columns: the file path under the temporary directory, the expected return value of
    // SaveRequestFile, and the messages expected.
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("written") << "request.xml" << 1 << QStringList();
    QTest::newRow("directory missing")
        << "missing/request.xml" << 0
        << QStringList{QStringLiteral("Chyba při ukládání vytvořené žádosti do souboru")};
}

void ViewTest::saveRequestFile()
{
    QFETCH(QString, relativePath);
    QFETCH(int, result);
    QFETCH(QStringList, messages);
    ModalAnswerer answerer;
    const QString path = m_dir->filePath(relativePath);
    // A non-empty path is used directly, with no dialog. The return is 1 when the file was written
    // and 0 after the error message.
    QCOMPARE(m_frame->SaveRequestFile(path, ValidRequest()), result);
    QCOMPARE(answerer.Texts(), messages);
    // The file exists only when the save succeeded, so the failure leaves nothing behind.
    QCOMPARE(QFile::exists(path), result == 1);
    if (result == 1) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<GivenName>Jan</GivenName>"));
    } else {
        QCOMPARE(answerer.boxes.constFirst().icon, QMessageBox::Critical);
        // The error box is critical, and its caption is the file name of the running executable.
        QCOMPARE(answerer.boxes.constFirst().caption,
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }
}

void ViewTest::saveDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("file chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

void ViewTest::saveDialog()
{
    QFETCH(bool, accept);
    ModalAnswerer answerer;
    const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
    QString proposed;
    QStringList filters;
    QString suffix;
    answerer.onFileDialog = [&](QFileDialog* dialog) {
        // fileNameEdit is the name field of Qt's widget-based file dialog. Where it is absent,
        // proposed stays empty.
        proposed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                       ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text()
                       : QString();
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        if (!accept) {
            dialog->reject();
            return;
        }
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();
    };
    // An empty path makes SaveRequestFile ask for the place through a file dialog. It returns 1
    // only when a file was chosen and written.
    QCOMPARE(m_frame->SaveRequestFile(QString(), ValidRequest()), accept ? 1 : 0);
    QCOMPARE(answerer.fileDialogs, 1);
    QVERIFY(answerer.boxes.isEmpty());
    // The proposed name is fourteen digits followed by _req.xml.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{14}_req\\.xml$")).match(proposed).hasMatch());
    QCOMPARE(filters, (QStringList{QStringLiteral("Žádost (*.xml)"),
                                   QStringLiteral("Všechny soubory (*)")}));
    QCOMPARE(suffix, QStringLiteral("xml"));
    // The default extension is added to a name without one.
    QCOMPARE(QFile::exists(chosen + QStringLiteral(".xml")), accept);
}

void ViewTest::createRequestClosesTheProgram()
{
    ModalAnswerer answerer;
    m_frame->RequestData() = ValidRequest();
    const QString path = m_dir->filePath(QStringLiteral("out.xml"));
    // With the output path set in the settings, creating the request writes there without opening
    // a dialog.
    AppSettings().m_outputPath = path;
    QVERIFY(Show(QStringLiteral("summary.htm")));
    // The click is delayed by a timer, so the script answers before the page's button starts its
    // action.
    Js(QStringLiteral("setTimeout(function () {"
                      "  document.querySelector('input.my_button').click(); }, 0);"));
    QVERIFY(m_actions->wait(20000));
    QCOMPARE(m_actions->constFirst().constFirst().toString(), QStringLiteral("URL_CREATE_REQ"));
    // The file exists and is not empty when the action is reported, and the window then closes
    // without a single box.
    QVERIFY(QFileInfo(path).size() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isVisible(), testsupport::ENGINE_ANSWER_MS);
    QVERIFY(answerer.boxes.isEmpty());
}

void ViewTest::failedSaveStaysOnTheSummary_data()
{
    // When askForFile is false, the output path comes from the settings, and the dialog's list of
    // places is never used.
    QTest::addColumn<bool>("askForFile"); // no reqfile: the file dialog chooses the place
    QTest::newRow("output file of the command line") << false;
    QTest::newRow("file chosen in the dialog") << true;
}

// A file that cannot be written loses nothing: the summary stays with the values typed, and the
// next try, to a place that can be written, writes them and closes the program.
void ViewTest::failedSaveStaysOnTheSummary()
{
    QFETCH(bool, askForFile);
    const QString unwritable = m_dir->filePath(QStringLiteral("missing/request.xml"));
    const QString writable = m_dir->filePath(QStringLiteral("request.xml"));
    // An empty output path makes each save ask through the file dialog.
    AppSettings().m_outputPath = askForFile ? QString() : unwritable;
    ModalAnswerer answerer;
    // Each dialog takes the next entry: the unwritable place first, then the writable one.
    QStringList chosen{unwritable, writable};
    answerer.onFileDialog = [&](QFileDialog* dialog) {
        dialog->selectFile(chosen.takeFirst());
        static_cast<QDialog*>(dialog)->accept();
    };

    QVERIFY(Show(QStringLiteral("data.htm")));
    TDataRequest typed = ValidRequest();
    typed.SetValue(RF_CITY, QStringLiteral("Brno"));
    Js(TypeScript(typed));
    m_complete->clear();
    NavigateFromPage(m_frame->View()->page(), QStringLiteral("URL_DATACHECK"));
    // The typed values pass the data check, so the summary page loads.
    QVERIFY(m_complete->wait(20000));
    QVERIFY(m_frame->View()->LocationUrl().endsWith(QStringLiteral("/summary_cs.htm")));

    auto create = [this] {
        // Clearing before each click makes constLast the record of that click alone.
        m_actions->clear();
        Js(QStringLiteral("setTimeout(function () {"
                          "  document.querySelector('input.my_button').click(); }, 0);"));
        return m_actions->wait(20000) &&
               m_actions->constLast().constFirst().toString() == QStringLiteral("URL_CREATE_REQ");
    };

    QVERIFY(create());
    // The first save fails with exactly one message, and nothing is created at the unwritable
    // place.
    QCOMPARE(answerer.Texts(),
             QStringList{QStringLiteral("Chyba při ukládání vytvořené žádosti do souboru")});
    QVERIFY(!QFile::exists(unwritable));
    // Still there (a close would have been posted by now), still on the summary, nothing typed
    // lost.
    QCoreApplication::processEvents();
    QVERIFY(m_frame->isVisible());
    QVERIFY(m_frame->View()->LocationUrl().endsWith(QStringLiteral("/summary_cs.htm")));
    QCOMPARE(m_frame->RequestData().Value(RF_NAME), QStringLiteral("Jan"));
    QCOMPARE(m_frame->RequestData().Value(RF_CITY), QStringLiteral("Brno"));
    const QString table =
        Js(QStringLiteral("document.getElementById('RA_TEMPLATE_HTML').innerHTML")).toString();
    QVERIFY2(table.contains(QStringLiteral("Jan Novák")), qPrintable(table));
    QVERIFY(table.contains(QStringLiteral("Brno")));

    // The second try goes to a place that can be written.
    if (!askForFile)
        AppSettings().m_outputPath = writable;
    QVERIFY(create());
    // The second save adds no box, so the single message is still the one from the failed try.
    QCOMPARE(answerer.boxes.size(), 1);
    // Each try opened one dialog when asking for the file; none opened when the settings gave the
    // path.
    QCOMPARE(answerer.fileDialogs, askForFile ? 2 : 0);
    QFile file(writable);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    QVERIFY(written.contains(QStringLiteral("<GivenName>Jan</GivenName>")));
    QVERIFY(written.contains(QStringLiteral("Brno")));
    // After the successful write, the window closes as in createRequestClosesTheProgram.
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isVisible(), testsupport::ENGINE_ANSWER_MS);
}

void ViewTest::blankNamesAreEmpty_data()
{
    QTest::addColumn<int>("language");
    // The field is carried as an int and turned back into RequestField in the test.
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("madeOptional"); // by the definition file
    QTest::addColumn<QString>("message");   // empty: the summary page opens

    QTest::newRow("blank given name") << int(kGuiCzech) << int(RF_NAME) << false
                                      << QStringLiteral("Položka 'Jméno' není vyplněna.");
    QTest::newRow("blank surname") << int(kGuiCzech) << int(RF_SURNAME) << false
                                   << QStringLiteral("Položka 'Příjmení' není vyplněna.");
    QTest::newRow("blank surname, English") << int(kGuiEnglish) << int(RF_SURNAME) << false
                                            << QStringLiteral("Item 'Surname' is not fulfilled.");
    QTest::newRow("blank given name, Slovak") << int(kGuiSlovak) << int(RF_NAME) << false
                                              << QStringLiteral("Položka 'Meno' není vyplněna.");
    // With the given name made optional, the blank value passes and the summary opens.
    QTest::newRow("given name made optional may stay blank")
        << int(kGuiCzech) << int(RF_NAME) << true << QString();
}

// The program's own checks count a mandatory name of blanks as empty, as the page does.
void ViewTest::blankNamesAreEmpty()
{
    QFETCH(int, language);
    QFETCH(int, field);
    QFETCH(bool, madeOptional);
    QFETCH(QString, message);
    SetGuiLanguage(language);
    // The table is indexed by the field's enum value to find the id the page uses for it.
    const QString domId = RequestFieldTable()[RequestField(field)].DomId();
    if (madeOptional) {
        FieldState optional;
        optional.fieldId = domId;
        optional.mandatoryGiven = 1;
        // Only mandatoryGiven is set, so mandatory stays 0 and the field becomes optional, as in
        // the fieldStates rows.
        AppSettings().m_fieldStates.push_back(optional);
    }
    ModalAnswerer answerer;
    QVERIFY(Show(QStringLiteral("data.htm")));
    TDataRequest typed = ValidRequest();
    // The value is a space, a tab and two spaces: blank, but not empty.
    typed.SetValue(RequestField(field), QStringLiteral(" \t  "));
    Js(TypeScript(typed));

    m_complete->clear();
    NavigateFromPage(m_frame->View()->page(), QStringLiteral("URL_DATACHECK"));
    QVERIFY(m_actions->wait(20000));
    // Only the blanks around a value go when it is read; a tab stays, and the check sees none.
    QVERIFY(m_frame->RequestData().Value(RequestField(field)).trimmed().isEmpty());
    if (message.isEmpty()) {
        QVERIFY(m_complete->wait(20000));
        QVERIFY(m_frame->View()->LocationUrl().contains(QStringLiteral("/summary_")));
        QVERIFY(answerer.boxes.isEmpty());
    } else {
        QCOMPARE(answerer.Texts(), QStringList{message});
        QVERIFY(m_frame->View()->LocationUrl().contains(QStringLiteral("/data_")));
    }
}

void ViewTest::focusStartsInTheFirstField_data()
{
    QTest::addColumn<int>("language");
    // The two columns add one disabled or one hidden state, so the caret must skip to the next
    // field.
    QTest::addColumn<QString>("disabled"); // a field the definition file disables, or ""
    QTest::addColumn<QString>("hidden");   // a field the definition file hides, or ""
    QTest::addColumn<QString>("first");
    QTest::newRow("cs") << int(kGuiCzech) << ""
                        << ""
                        << "RA_TITLE1";
    QTest::newRow("en") << int(kGuiEnglish) << ""
                        << ""
                        << "RA_TITLE1";
    QTest::newRow("sk") << int(kGuiSlovak) << ""
                        << ""
                        << "RA_TITLE1";
    // With RA_TITLE1 unable to take typing, either disabled or hidden, the first field to get the
    // caret is RA_NAME.
    QTest::newRow("first field disabled") << int(kGuiCzech) << "RA_TITLE1"
                                          << ""
                                          << "RA_NAME";
    QTest::newRow("first field hidden") << int(kGuiCzech) << ""
                                        << "RA_TITLE1"
                                        << "RA_NAME";
}

// When the data page opens the caret is in its first field that takes typing: keys typed go
// there at once.
void ViewTest::focusStartsInTheFirstField()
{
    QFETCH(int, language);
    QFETCH(QString, disabled);
    QFETCH(QString, hidden);
    QFETCH(QString, first);
    SetGuiLanguage(language);
    if (!disabled.isEmpty()) {
        FieldState state;
        state.fieldId = disabled;
        // The disabled state is set together with its flag, so it takes effect when the page
        // loads.
        state.disabled = state.disabledGiven = 1;
        AppSettings().m_fieldStates.push_back(state);
    }
    if (!hidden.isEmpty()) {
        FieldState state;
        state.fieldId = hidden;
        state.hidden = state.hiddenGiven = 1;
        AppSettings().m_fieldStates.push_back(state);
    }
    // Keyboard focus and the typed keys only reach the page in an active window, so the window is
    // activated and awaited before loading.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get(), testsupport::ENGINE_ANSWER_MS));
    QVERIFY(Show(QStringLiteral("data.htm")));
    // The page's active element must become the expected field. The QTRY form retries the script
    // until that happens or the time runs out.
    QTRY_COMPARE_WITH_TIMEOUT(Js(QStringLiteral("document.activeElement.id")).toString(), first,
                              testsupport::ENGINE_ANSWER_MS);
    // The view must also hold Qt's focus, or the keys sent below would go to another widget.
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->View()->hasFocus(), testsupport::ENGINE_ANSWER_MS);
    // The keys go to whichever widget Qt gives focus, and must appear in the expected field with
    // no click first.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ing"));
    QTRY_COMPARE_WITH_TIMEOUT(
        Js(QStringLiteral("document.getElementById('%1').value").arg(first)).toString(),
        QStringLiteral("Ing"), testsupport::ENGINE_ANSWER_MS);
}

void ViewTest::rightClickNeverReachesThePage()
{
    QVERIFY(Show(QStringLiteral("data.htm")));
    // Capturing listeners record each mousedown's button number and each contextmenu event before
    // the page's own handlers can stop them.
    Js(QStringLiteral("window.seen = [];"
                      "document.addEventListener('mousedown', function (e) {"
                      "  window.seen.push(e.button); }, true);"
                      "document.addEventListener('contextmenu', function (e) {"
                      "  window.seen.push('menu'); }, true);"));
    // The focus proxy is the view's child widget that receives the input, so the synthetic mouse
    // events are sent to it.
    QWidget* target = m_frame->View()->focusProxy();
    QVERIFY(target);
    const QPoint at(40, 40);
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseDClick(target, Qt::RightButton, Qt::NoModifier, at);
    // A left click afterwards arrives; by then the right button's events would have too.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE_WITH_TIMEOUT(Js(QStringLiteral("window.seen.length")).toInt(), 1,
                              testsupport::ENGINE_ANSWER_MS);
    // The single entry is button 0, the left button, so neither a right-button mousedown nor a
    // contextmenu reached the page.
    QCOMPARE(Js(QStringLiteral("window.seen[0]")).toInt(), 0);
    // No popup widget is open, so the right click opened no menu either.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

int main(int argc, char** argv)
{
    // The process preparation runs before the QApplication object is made. qExec then runs every
    // slot, with init and cleanup around each.
    COstrelApp::PrepareProcess();
    QApplication app(argc, argv);
    ViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ViewTest.moc"
