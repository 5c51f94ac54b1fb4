/*
 * Finds embedded page files by listing the resource directory and matching names without regard to
 * case, and picks a content type from the file extension.
 */
#include "form/pages/Pages.h"

#include <QDir>
#include <QFileInfo>

namespace ostrel {

QStringList PageFileNames()
{
    return QDir(QString::fromLatin1(kPageResourcePrefix))
        .entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString PageResourcePath(const QString& fileName)
{
    // Names such as "sub/a.htm" or "..\x" are refused before any lookup, which keeps requests to
    // the flat resource directory.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\'))
        return {};
    const QStringList names = PageFileNames();
    // A linear scan over a fresh listing. The stored spelling is returned, so "data_cs.htm" yields
    // the capitalised path.
    for (const QString& name : names) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(kPageResourcePrefix) + u'/' + name;
    }
    return {};
}

bool HasPageResource(const QString& fileName)
{
    return !PageResourcePath(fileName).isEmpty();
}

QByteArray PageMimeType(const QString& fileName)
{
    // Takes the suffix after the last dot, lower-cased: "DATA_CS.HTM" gives "htm", and a name
    // without a dot falls through to octet-stream.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"htm" || suffix == u"html")
        return "text/html";
    if (suffix == u"js")
        return "text/javascript";
    if (suffix == u"css")
        return "text/css";
    if (suffix == u"jpg" || suffix == u"jpeg")
        return "image/jpeg";
    if (suffix == u"gif")
        return "image/gif";
    return "application/octet-stream";
}

} // namespace ostrel
