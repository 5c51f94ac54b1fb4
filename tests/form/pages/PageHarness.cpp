#include "tests/form/pages/PageHarness.h"
#include "tests/support/EngineWait.h"

#include "form/pages/Pages.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

using namespace ostrel;

namespace {

constexpr int kWaitMs = testsupport::ENGINE_ANSWER_MS;

} // namespace

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QString name = job->requestUrl().fileName();
    const QString path = PageResourcePath(name);
    if (path.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The file is a child of the job, so Qt deletes it together with the job once the reply is
    // done.
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    job->reply(PageMimeType(name), file);
}

void RecordingPage::javaScriptAlert(const QUrl&, const QString& message)
{
    m_alerts.append(message);
    if (m_onAlert)
        m_onAlert(message);
}

bool RecordingPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Any URL containing "URL_" counts as one of the program's pseudo-URLs: it is recorded and
    // refused, so the page stays where it is.
    if (url.toString().contains(u"URL_")) {
        m_handOvers.append(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

PageHarness::PageHarness()
    : m_profile(std::make_unique<QWebEngineProfile>()),
      m_handler(std::make_unique<PageSchemeHandler>())
{
    // The handler is installed before any page exists on the profile, so the first load is already
    // served.
    m_profile->installUrlSchemeHandler("res", m_handler.get());
    m_view = std::make_unique<QWebEngineView>();
    m_page = new RecordingPage(m_profile.get(), m_view.get());
    m_view->setPage(m_page);
    m_view->resize(1000, 800);
    m_view->show();
}

PageHarness::~PageHarness()
{
    // The page was created with the view as its parent, so resetting the view removes the page
    // before the profile it was built on goes.
    m_view.reset();
    m_profile->removeAllUrlSchemeHandlers();
}

void PageHarness::RegisterScheme()
{
    // The pages under one host (res://ostrel/data_cs.htm) share an origin, so moving between
    // them does not cost a new renderer process per page; relative names resolve beside the
    // page as they do under the program's path form.
    QWebEngineUrlScheme scheme("res");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool PageHarness::Load(const QString& fileName)
{
    ClearRecords();
    // The spy exists before load() is called, so a quick loadFinished is not missed; only
    // loadFinished(true) counts, so a failed load waits out kWaitMs and returns false.
    QSignalSpy finished(m_page, &QWebEnginePage::loadFinished);
    m_page->load(QUrl(QStringLiteral("res://ostrel/") + fileName));
    // Cleared before the wait, so a failed load makes the next Fresh load again instead of
    // restoring stale markup.
    m_loaded.clear();
    const bool loaded = QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : finished) {
                if (args.value(0).toBool())
                    return true;
            }
            return false;
        },
        kWaitMs);
    // Saves the loaded markup for Fresh; the trailing true gives Run a value to return.
    if (!loaded || !Run("window.loadedBody = document.body.innerHTML; true;"))
        return false;
    m_loaded = fileName;
    return true;
}

bool PageHarness::Fresh(const QString& fileName)
{
    if (m_loaded != fileName)
        return Load(fileName);
    ClearRecords();
    const std::optional<QVariant> restored =
        Run("document.body.innerHTML = window.loadedBody; document.activeElement.id == '';");
    return restored && restored->toBool();
}

std::optional<QVariant> PageHarness::Run(const QString& script)
{
    struct State
    {
        bool done = false;
        QVariant result;
    };
    // Shared state, so a callback that arrives after the wait has timed out writes into a live
    // object instead of a dead stack frame.
    auto state = std::make_shared<State>();
    m_page->runJavaScript(script, [state](const QVariant& result) {
        state->result = result;
        state->done = true;
    });
    if (!QTest::qWaitFor([&] { return state->done; }, kWaitMs))
        return std::nullopt;
    return state->result;
}

QString PageHarness::RunText(const QString& script)
{
    const std::optional<QVariant> result = Run(script);
    return result ? result->toString() : QStringLiteral("<no result>");
}

bool PageHarness::Settled()
{
    return QTest::qWaitFor(
        [this] {
            // A page without g_messageWaiting counts as settled; "<no result>" from a timed-out
            // RunText is not "true", so the wait goes on.
            return RunText("typeof g_messageWaiting == 'undefined' || !g_messageWaiting") ==
                   QLatin1String("true");
        },
        kWaitMs);
}

void PageHarness::ClearRecords()
{
    m_page->m_alerts.clear();
    m_page->m_handOvers.clear();
}

QString PageHarness::Js(const QString& text)
{
    // The text is wrapped in a one-element JSON array and the brackets are cut off, leaving a
    // quoted, escaped literal: a"b becomes ["a\"b"], then "a\"b".
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}
