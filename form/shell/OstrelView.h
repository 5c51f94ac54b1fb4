// The form program's HTML view: the whole client area of the main frame is a web view showing
// the embedded pages. It addresses pages by language-neutral names, keeps its own history of
// recorded pages, recognises the pages' pseudo-URLs before the browser navigates, and moves the
// field values between the page and the frame's request data each time a page has loaded.
#pragma once

#include "form/shell/HtmlExt.h"

#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <deque>
#include <functional>
#include <memory>

class QWebEngineProfile;

namespace ostrel {

class CMainFrame;
class TDataRequest;

class COstrelView : public QWebEngineView, public THtmlExt
{
    Q_OBJECT

public:
    enum ExchangeDirection
    {
        ExchangeWrite, ///< request data to page
        ExchangeRead,  ///< page to request data
    };

    /// `frame` owns the request data that the pages show (may be null in tests of the view).
    explicit COstrelView(CMainFrame* frame, QWidget* parent = nullptr);
    ~COstrelView() override;

    /// Shows a page given by its language-neutral name ("data.htm"). With `recordHistory` 1 the
    /// page now shown is pushed on the history stack (unless it is already on top). A name
    /// without an embedded page is ignored. Returns 0 for an empty name or an unknown page.
    int NavigateToPage(const QString& page, int recordHistory);

    /// Moves the 25 field values between the data page and `target` (null: a copy of the
    /// frame's request data); writing also applies the field states. On the summary page,
    /// writing fills the summary table. Returns 1 when the page's document was reached.
    int ExchangeFields(ExchangeDirection direction, TDataRequest* target);

    /// The commands of the view.
    void OnGoBack();
    void OnRefresh();
    void OnGoHome();
    /// Enlarges (`steps` 1) or reduces (-1) the page by one step of the zoom scale; 0 shows it
    /// at its own size again.
    void Zoom(int steps);
    /// Back is enabled when the history stack is not empty or the browser can go back.
    bool IsGoBackEnabled() const;

    /// The URL of the page shown, as text.
    QString LocationUrl() const;
    /// res://<program path>/<localised page name> for a language-neutral name.
    QString PageUrl(const QString& page) const;
    const std::deque<QString>& HistoryStack() const { return m_history; }
    /// The page document for element operations.
    THtmlDocument& Document() { return *m_document; }

    /// What the before-navigate handling decides for a URL: true when the navigation is
    /// cancelled (a pseudo-URL); its action is then queued to run after the refusal.
    bool BeforeNavigate(const QUrl& url);

signals:
    /// The enabled state of Back may have changed.
    void commandStateChanged();
    /// A page has loaded and its fields (or the summary table) have been written.
    void documentComplete(const QUrl& url);
    /// A pseudo-URL's action has run to its end.
    void pageActionFinished(const QString& action);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnLoadFinished(bool ok);
    void OnBrowserBackChanged();
    /// Gives the view the keyboard focus and the first field of the data page the caret.
    void FocusFirstField();
    /// Page jobs (the field exchange of a loaded page, the actions of pseudo-URLs) run one after
    /// the other, each once no navigation is in progress.
    void ScheduleJob(std::function<void()> job);
    void RunJobs();
    void QueueAction(const QString& action);
    void RunAction(const QString& action);
    void WatchChild(QObject* child);
    TDataRequest* FrameData() const;

    CMainFrame* m_frame = nullptr;
    QString m_programPath;
    QWebEngineProfile* m_profile = nullptr;
    std::unique_ptr<THtmlDocument> m_document;

    std::deque<QString> m_history; // language-neutral page names, top at the back
    int m_browserCanGoBack = 0;
    bool m_noHistoryLoad = false; // the load in progress keeps no browser history
    int m_jobDepth = 0;
    std::deque<std::function<void()>> m_jobs;
    QTimer m_jobTimer;
};

} // namespace ostrel
