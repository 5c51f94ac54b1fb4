#include "form/shell/OstrelView.h"

#include "form/data/AppSettings.h"
#include "form/data/MessageBoxes.h"
#include "form/model/DataRequest.h"
#include "form/model/RequestFields.h"
#include "form/pages/Pages.h"
#include "form/res/StringTable.h"
#include "form/shell/MainFrame.h"
#include "form/shell/PageDocument.h"
#include "form/shell/PageNames.h"
#include "form/shell/ResScheme.h"
#include "form/shell/ShellRules.h"

#include <QAction>
#include <QChildEvent>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QTextStream>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

namespace ostrel {

namespace {

// Diagnostics of the view; off unless enabled, e.g. QT_LOGGING_RULES="ostrel.view.info=true".
Q_LOGGING_CATEGORY(lcView, "ostrel.view", QtWarningMsg)

const QString kDataCheck = QStringLiteral("URL_DATACHECK");
const QString kCreateRequest = QStringLiteral("URL_CREATE_REQ");
const QString kAppCommand = QStringLiteral("URL_APP_");

// Puts the caret into the first field of the data page that the operator can type into: shown
// and not disabled, after the field states of the definition file.
const QString kFocusFirstField = QStringLiteral(R"((function () {
    var fields = document.querySelectorAll("input[type=text], select, textarea");
    for (var i = 0; i < fields.length; i++) {
        var field = fields[i];
        if (!field.disabled && field.offsetParent !== null) {
            field.focus();
            return field.id;
        }
    }
    return "";
})())");

// The page of the view: every navigation, also one that a page script starts, is shown to the
// view before the browser follows it; the page's alerts are the program's warning boxes.
class COstrelPage : public QWebEnginePage
{
public:
    COstrelPage(QWebEngineProfile* profile, COstrelView* view)
        : QWebEnginePage(profile, view), m_view(view)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return !m_view->BeforeNavigate(url);
    }

    void javaScriptAlert(const QUrl&, const QString& message) override { ShowWarning(message); }

private:
    COstrelView* m_view;
};

// res:///<program path>/<name> built part by part, so that characters of the path such as "#"
// or "?" stay part of the path.
QUrl PageQUrl(const QString& programPath, const QString& localisedName)
{
    QUrl url;
    url.setScheme(QStringLiteral("res"));
    url.setAuthority(QStringLiteral(""));
    url.setPath(programPath + u'/' + localisedName);
    return url;
}

} // namespace

COstrelView::COstrelView(CMainFrame* frame, QWidget* parent)
    : QWebEngineView(parent), m_frame(frame), m_programPath(QCoreApplication::applicationFilePath())
{
    // An off-the-record profile: the pages hold personal data, nothing of them goes to disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->installUrlSchemeHandler(QByteArrayLiteral("res"),
                                       new CResSchemeHandler(m_programPath, m_profile));
    auto* page = new COstrelPage(m_profile, this);
    setPage(page);
    m_document = std::make_unique<TPageDocument>(page);

    // Page jobs start from a timer of their own: a posted event may be delivered while the
    // browser engine is in the middle of its own work, and a page job that waits there for a
    // script's answer would wait for work that cannot run until it returns.
    m_jobTimer.setSingleShot(true);
    m_jobTimer.setInterval(0);
    connect(&m_jobTimer, &QTimer::timeout, this, &COstrelView::RunJobs);

    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(page, &QWebEnginePage::loadFinished, this, &COstrelView::OnLoadFinished);
    if (QAction* back = page->action(QWebEnginePage::Back))
        connect(back, &QAction::changed, this, &COstrelView::OnBrowserBackChanged);
    for (QObject* child : children())
        WatchChild(child);
}

COstrelView::~COstrelView()
{
    m_document.reset();
    // The page goes before the profile it was made with.
    delete page();
}

QString COstrelView::LocationUrl() const
{
    return page()->url().toString();
}

QString COstrelView::PageUrl(const QString& page) const
{
    return PageUrlText(m_programPath, LocalisePageName(page));
}

int COstrelView::NavigateToPage(const QString& pageName, int recordHistory)
{
    if (pageName.isEmpty())
        return 0;

    if (recordHistory == 1) {
        const QString current = LocationUrl();
        if (!current.isEmpty()) {
            const QString shown = NeutralPageName(LastSegment(current));
            if (m_history.empty() || m_history.back() != shown)
                m_history.push_back(shown);
        }
    }

    const QString localised = LocalisePageName(pageName);
    int result = 0;
    if (HasPageResource(LastSegment(PageUrlText(m_programPath, localised)))) {
        // The browser keeps no history of these loads; the view's own stack is the history.
        m_noHistoryLoad = true;
        load(PageQUrl(m_programPath, localised));
        result = 1;
    }
    emit commandStateChanged();
    return result;
}

int COstrelView::ExchangeFields(ExchangeDirection direction, TDataRequest* target)
{
    const QString segment = LastSegmentWithSlash(LocationUrl());

    if (segment == u'/' + LocalisePageName(QStringLiteral("summary.htm"))) {
        if (direction == ExchangeRead)
            return 1;
        QString html;
        if (TDataRequest* data = FrameData()) {
            QTextStream stream(&html);
            data->BuildSummaryHtml(stream);
        }
        THtmlBatch batch;
        batch.SetInnerHtml(QString::fromUtf16(kSummaryTemplateId), html);
        return batch.Run(*m_document) ? 1 : 0;
    }

    if (!segment.contains(QStringLiteral("/data_")))
        return 0;

    TDataRequest copy;
    if (!target) {
        if (TDataRequest* data = FrameData())
            copy = *data;
        target = &copy;
    }

    THtmlBatch batch;
    if (direction == ExchangeWrite) {
        for (const RequestFieldInfo& field : RequestFieldTable())
            batch.SetValue(field.DomId(), target->Value(field.index));
        return ApplyFieldStates(*m_document, AppSettings().m_fieldStates, batch) ? 1 : 0;
    }

    for (const RequestFieldInfo& field : RequestFieldTable())
        batch.GetValue(field.DomId());
    if (!batch.Run(*m_document))
        return 0;
    for (const RequestFieldInfo& field : RequestFieldTable()) {
        // A missing element reads as an empty value.
        const int op = int(field.index);
        target->SetValue(field.index, batch.Result(op) ? batch.Text(op) : QString());
    }
    return 1;
}

void COstrelView::OnGoBack()
{
    if (m_history.empty()) {
        if (m_browserCanGoBack)
            back();
    } else {
        const QString entry = m_history.back();
        m_history.pop_back();
        NavigateToPage(entry, 0);
    }
    emit commandStateChanged();
}

void COstrelView::OnRefresh()
{
    const QString url = LocationUrl();
    if (!url.startsWith(QStringLiteral("res:"))) {
        if (!url.isEmpty())
            load(QUrl(url));
        return;
    }
    const qsizetype slash = url.lastIndexOf(u'/');
    if (slash < 0)
        return;
    NavigateToPage(NeutralPageName(url.mid(slash + 1)), 0);
}

void COstrelView::OnGoHome()
{
    if (CMainFrame* main = AppMainWindow())
        main->HomeReset();
    m_history.clear();
    emit commandStateChanged();
}

void COstrelView::Zoom(int steps)
{
    setZoomFactor(steps == 0 ? 1.0 : NextZoomFactor(zoomFactor(), steps));
}

bool COstrelView::IsGoBackEnabled() const
{
    return !m_history.empty() || m_browserCanGoBack;
}

bool COstrelView::BeforeNavigate(const QUrl& url)
{
    const QString text = url.toString();
    if (!text.contains(QStringLiteral("res://")) || !AppMainWindow())
        return false;

    if (text.contains(kDataCheck)) {
        QueueAction(kDataCheck);
    } else if (text.contains(kCreateRequest)) {
        QueueAction(kCreateRequest);
    } else {
        const qsizetype at = text.indexOf(kAppCommand);
        if (at < 0)
            return false;
        QueueAction(text.mid(at));
    }
    // Refused: the action runs once the browser has been told, never inside this call.
    return true;
}

void COstrelView::QueueAction(const QString& action)
{
    ScheduleJob([this, action] { RunAction(action); });
}

void COstrelView::RunAction(const QString& action)
{
    if (CMainFrame* main = AppMainWindow()) {
        if (action == kDataCheck) {
            main->DataCheck();
        } else if (action == kCreateRequest) {
            main->CreateRequest();
        } else if (action == kAppCommand + QStringLiteral("EXIT")) {
            QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
        } else if (action == kAppCommand + QStringLiteral("GOHOME")) {
            main->ExecuteCommand(ID_GO_HOME);
        }
        // Any other application command does nothing.
    }
    emit pageActionFinished(action);
}

void COstrelView::ScheduleJob(std::function<void()> job)
{
    m_jobs.push_back(std::move(job));
    m_jobTimer.start();
}

void COstrelView::RunJobs()
{
    // A job waiting for the page (or a box) in its own event loop lets the jobs after it wait.
    if (m_jobDepth > 0)
        return;
    while (!m_jobs.empty()) {
        // While a navigation, also a refused one, is still winding down the page answers no
        // script; its loadFinished starts the jobs again.
        if (page()->isLoading())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_jobDepth;
        job();
        --m_jobDepth;
    }
}

void COstrelView::OnLoadFinished(bool ok)
{
    // A refused navigation also ends in loadFinished(false); only a loaded page is complete.
    if (ok) {
        if (m_noHistoryLoad) {
            m_noHistoryLoad = false;
            history()->clear();
        }
        const QUrl url = page()->url();
        m_jobs.push_back([this, url] {
            const int written = ExchangeFields(ExchangeWrite, nullptr);
            if (written && LastSegmentWithSlash(url.toString()).contains(QStringLiteral("/data_")))
                FocusFirstField();
            qCInfo(lcView, "document complete, fields written %d: %s", written,
                   qUtf8Printable(url.toString()));
            emit documentComplete(url);
        });
    }
    if (!m_jobs.empty())
        m_jobTimer.start();
}

void COstrelView::FocusFirstField()
{
    // The keys go to the page only while the view has the keyboard focus.
    setFocus(Qt::OtherFocusReason);
    page()->runJavaScript(kFocusFirstField, QWebEngineScript::ApplicationWorld);
}

void COstrelView::OnBrowserBackChanged()
{
    const QAction* back = page()->action(QWebEnginePage::Back);
    m_browserCanGoBack = back && back->isEnabled() ? 1 : 0;
    emit commandStateChanged();
}

TDataRequest* COstrelView::FrameData() const
{
    return m_frame ? &m_frame->RequestData() : nullptr;
}

bool COstrelView::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded)
        WatchChild(static_cast<QChildEvent*>(event)->child());
    return QWebEngineView::event(event);
}

void COstrelView::WatchChild(QObject* child)
{
    if (child && child->isWidgetType())
        child->installEventFilter(this);
}

bool COstrelView::eventFilter(QObject* watched, QEvent* event)
{
    // Right-button presses never reach the page, so no context menu ever opens.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        break;
    case QEvent::ContextMenu:
        return true;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

} // namespace ostrel
