// Loads the embedded pages into a real QWebEngineView, served under res:// from the resources
// as the program serves them, runs script in them and records what the page does towards the
// program: alerts (answered at once) and navigations to the pseudo-URLs (refused).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <memory>
#include <optional>

class QWebEngineProfile;
class QWebEngineView;

/// Serves res://ostrel/<file> from the embedded page files.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

/// A page that records alerts and refuses navigations to the program's pseudo-URLs.
class RecordingPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    QStringList m_alerts;
    QList<QUrl> m_handOvers;
    /// Runs inside the alert's handler, while the page waits for the box to close.
    std::function<void(const QString&)> m_onAlert;

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

class PageHarness
{
public:
    PageHarness();
    ~PageHarness();

    /// Registers the res scheme; call before the application object exists.
    static void RegisterScheme();

    /// Loads a page by its lower-case file name and waits until it has loaded.
    bool Load(const QString& fileName);
    /// The page as loaded, without loading it again when it is already shown: the body's
    /// markup as it stood after loading (option lists included) replaces the current one,
    /// which drops values, colours, focus and class changes made since.
    bool Fresh(const QString& fileName);
    /// Runs script in the page and waits for its result; nothing when it did not finish.
    std::optional<QVariant> Run(const QString& script);
    /// Runs script and returns its result as a string ("<no result>" when it did not finish).
    QString RunText(const QString& script);

    /// Waits until no message of a failed check is still waiting to be shown (the pages show
    /// it once they have painted); false when one is still waiting after the wait.
    bool Settled();
    void ClearRecords();
    RecordingPage& Page() { return *m_page; }
    QWebEngineView& View() { return *m_view; }

    /// A string as a JavaScript literal.
    static QString Js(const QString& text);

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<PageSchemeHandler> m_handler;
    std::unique_ptr<QWebEngineView> m_view;
    RecordingPage* m_page = nullptr;
    QString m_loaded;
};
