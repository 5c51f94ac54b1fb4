/*
 * Registers the "res" scheme and serves its requests. ResourceFor maps a URL to an embedded page
 * file only when the scheme matches and the part before the last "/" equals the program path.
 * requestStarted then reads that file whole and replies with its MIME type. Registration must run
 * before the application object exists.
 */
#include "form/shell/ResScheme.h"

#include "form/pages/Pages.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace ostrel {

namespace {

const QByteArray kSchemeName = QByteArrayLiteral("res");

} // namespace

void RegisterResScheme()
{
    // A scheme already registered under this name is left alone, so a second call does nothing.
    if (QWebEngineUrlScheme::schemeByName(kSchemeName).name() == kSchemeName)
        return;
    // res:///path/to/ostrel/data_cs.htm: a path without host, so that relative names in the
    // pages ("tivra.css", "URL_DATACHECK") resolve beside the page.
    QWebEngineUrlScheme scheme(kSchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

CResSchemeHandler::CResSchemeHandler(const QString& programPath, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_programPath(programPath)
{
}

QString CResSchemeHandler::ResourceFor(const QUrl& url) const
{
    if (url.scheme() != QLatin1String(kSchemeName))
        return QString();
    const QString path = url.path(QUrl::FullyDecoded);
    const qsizetype slash = path.lastIndexOf(u'/');
    // The program path is the executable's own file path, so with "/opt/ostrel/ostrel" the request
    // path "/opt/ostrel/ostrel/data_cs.htm" passes and any other directory gives an empty result.
    if (slash < 0 || path.left(slash) != m_programPath)
        return QString();
    return PageResourcePath(path.mid(slash + 1));
}

void CResSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QString resource = ResourceFor(job->requestUrl());
    if (resource.isEmpty()) {
        // A URL that maps to no embedded file fails as not found, and so does a file that cannot
        // be opened.
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is parented to the job, so it lives as long as the reply needs it.
    auto* body = new QBuffer(job);
    body->setData(file.readAll());
    job->reply(PageMimeType(resource), body);
}

} // namespace ostrel
