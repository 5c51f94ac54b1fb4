// The pages as the form program shows them, checked by axe-core in the program's own engine: the
// data page with the request data and field states written, the same page after a check has
// failed, and the summary page with its table, in each language. No serious or critical
// violation may remain. axe-core comes from the npm registry (tests/form/axe/package.json).
#include "ShellTestSupport.h"

#include "form/data/AppSettings.h"
#include "form/data/MessageBoxes.h"
#include "form/model/DataRequest.h"
#include "form/res/LangString.h"
#include "form/shell/MainFrame.h"
#include "form/shell/OstrelApp.h"
#include "form/shell/OstrelView.h"
#include "form/shell/QtMessageBoxes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEngineScript>

#include <memory>

using namespace ostrel;

using shelltest::ModalAnswerer;

namespace {

// Runs a script in the program's own script world, apart from the page's: axe's globals do not
// meet the page's. Invalid when no answer came.
QVariant RunIsolated(QWebEnginePage* page, const QString& script)
{
    auto answer = std::make_shared<std::pair<bool, QVariant>>();
    page->runJavaScript(
        script, QWebEngineScript::ApplicationWorld,
        [answer](const QVariant& value) { *answer = {true, value}; });
    if (!QTest::qWaitFor([&] { return answer->first; }, 30000))
        return {};
    return answer->second;
}

// axe-core's findings on the page shown, as one line per violated rule:
// "impact rule-id (n nodes): first target". Empty, with `ok` false, when axe gave no answer.
QStringList AxeViolations(QWebEnginePage* page, const QByteArray& axe, bool& ok)
{
    ok = false;
    if (!RunIsolated(page, QString::fromUtf8(axe) + QStringLiteral("; true")).toBool())
        return {};
    // axe works asynchronously; its result is kept where a later script reads it.
    RunIsolated(page, QStringLiteral(R"(window.__axeResult = null;
        axe.run(document, { resultTypes: ["violations"] }).then(function (result) {
            window.__axeResult = JSON.stringify(result.violations.map(function (v) {
                return { id: v.id, impact: v.impact, nodes: v.nodes.length,
                         target: v.nodes.length ? String(v.nodes[0].target) : "" };
            }));
        }, function (error) { window.__axeResult = JSON.stringify({ error: String(error) }); });
        true)"));
    QString json;
    // A bound on a freeze, not on speed: axe takes a few seconds on the data page.
    const bool answered = QTest::qWaitFor(
        [&] {
            json = RunIsolated(page, QStringLiteral("window.__axeResult")).toString();
            return !json.isEmpty();
        },
        120000);
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!answered || !document.isArray()) {
        qWarning("axe gave no result: %s", qPrintable(json));
        return {};
    }
    ok = true;
    QStringList lines;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject v = value.toObject();
        lines << QStringLiteral("%1 %2 (%3 nodes): %4")
                     .arg(v["impact"].toString(), v["id"].toString())
                     .arg(v["nodes"].toInt())
                     .arg(v["target"].toString());
    }
    return lines;
}

QStringList SeriousOrCritical(const QStringList& violations)
{
    QStringList serious;
    for (const QString& line : violations) {
        if (line.startsWith(QStringLiteral("serious ")) ||
            line.startsWith(QStringLiteral("critical ")))
            serious << line;
    }
    return serious;
}

} // namespace

class PageAccessibilityTest : public QObject
{
    Q_OBJECT

public:
    explicit PageAccessibilityTest(COstrelApp& app) : m_app(app) {}

private slots:
    void initTestCase();
    void cleanup();
    void axeFindsNoSeriousViolation_data();
    void axeFindsNoSeriousViolation();

private:
    // Runs axe on the page shown; fails the test on a serious or critical violation.
    void CheckPage(const char* what);

    COstrelApp& m_app;
    QByteArray m_axe;
    std::unique_ptr<CMainFrame> m_frame;
    CQtMessageBoxes m_boxes;
};

void PageAccessibilityTest::initTestCase()
{
    QFile axe(QStringLiteral(QUENDEL_AXE_SCRIPT));
    QVERIFY2(axe.open(QIODevice::ReadOnly),
             "axe-core is missing: the build installs it with npm ci (tests/form/axe)");
    m_axe = axe.readAll();
}

void PageAccessibilityTest::cleanup()
{
    SetAppMainWindow(nullptr);
    m_frame.reset();
    m_app.ExitInstance();
    SetGuiLanguage(kGuiCzech);
}

void PageAccessibilityTest::CheckPage(const char* what)
{
    bool ok = false;
    const QStringList violations = AxeViolations(m_frame->View()->page(), m_axe, ok);
    QVERIFY2(ok, what);
    // What axe finds below serious is shown, not failed.
    for (const QString& line : violations)
        qInfo("%s: %s", what, qPrintable(line));
    QVERIFY2(SeriousOrCritical(violations).isEmpty(),
             qPrintable(QString::fromLatin1(what) + u'\n' +
                        SeriousOrCritical(violations).join(u'\n')));
}

void PageAccessibilityTest::axeFindsNoSeriousViolation_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("cs") << int(kGuiCzech);
    QTest::newRow("en") << int(kGuiEnglish);
    QTest::newRow("sk") << int(kGuiSlovak);
}

void PageAccessibilityTest::axeFindsNoSeriousViolation()
{
    QFETCH(int, language);
    DeleteAppSettings();
    SetGuiLanguage(language);
    SetMessageBoxes(&m_boxes);
    m_frame = std::make_unique<CMainFrame>();
    QVERIFY(m_frame->Create());
    SetAppMainWindow(m_frame.get());
    m_frame->show();
    COstrelView* view = m_frame->View();
    QSignalSpy complete(view, &COstrelView::documentComplete);

    // The data page with the request data and the field states written.
    QCOMPARE(m_frame->HomeReset(), 1);
    QVERIFY(complete.wait(30000));
    CheckPage("data page");

    // A failed check: the empty given name is marked, its message box answered.
    {
        ModalAnswerer answerer;
        shelltest::RunJs(view->page(), QStringLiteral("document.querySelector('input.my_button')"
                                                      ".click(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(answerer.boxes.size(), 1, 30000);
    }
    QCOMPARE(shelltest::RunJs(view->page(), QStringLiteral("document.getElementById('RA_NAME')"
                                                           ".getAttribute('aria-invalid')"))
                 .toString(),
             QStringLiteral("true"));
    CheckPage("data page after a failed check");

    // axe does see the page: without its language and title the same page fails.
    shelltest::RunJs(view->page(), QStringLiteral("document.documentElement.removeAttribute('lang');"
                                                  "document.title = ''; true"));
    bool ok = false;
    const QStringList stripped = SeriousOrCritical(AxeViolations(view->page(), m_axe, ok));
    QVERIFY(ok);
    QCOMPARE(stripped.filter(QStringLiteral("html-has-lang")).size(), 1);
    QCOMPARE(stripped.filter(QStringLiteral("document-title")).size(), 1);

    // The summary page with the program's table.
    TDataRequest& data = m_frame->RequestData();
    data.SetValue(RF_NAME, QStringLiteral("Jan"));
    data.SetValue(RF_SURNAME, QStringLiteral("Novák"));
    complete.clear();
    QCOMPARE(view->NavigateToPage(QStringLiteral("summary.htm"), 1), 1);
    QVERIFY(complete.wait(30000));
    QCOMPARE(shelltest::RunJs(view->page(),
                              QStringLiteral("document.querySelectorAll('table.basic').length"))
                 .toInt(),
             1);
    CheckPage("summary page");
}

int main(int argc, char** argv)
{
    COstrelApp::PrepareProcess();
    COstrelApp app(argc, argv);
    PageAccessibilityTest test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "PageAccessibilityTest.moc"
