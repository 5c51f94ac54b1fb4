// The "res" URL scheme that serves the form program's embedded pages, scripts, style sheets and
// images as res://<program path>/<file name>.
#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace ostrel {

/// Registers the scheme with the browser engine. Must run before the application object exists.
void RegisterResScheme();

/// Serves res:// requests from the embedded page files. Only addresses under this program's own
/// path are served; a file name is matched without regard to case; anything else is "not found".
class CResSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    explicit CResSchemeHandler(const QString& programPath, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    /// The resource path of the embedded file that `url` addresses, or empty.
    QString ResourceFor(const QUrl& url) const;

private:
    QString m_programPath;
};

} // namespace ostrel
