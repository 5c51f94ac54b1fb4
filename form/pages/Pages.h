// The embedded pages of the form program: the data-entry and summary pages in Czech, English and
// Slovak with their scripts, style sheets and images.
//
// The files are Qt resources under the prefix "/pages", stored under their file names in
// capitals (":/pages/DATA_CS.HTM", ":/pages/COMMON_EN.JS", ...). They are linked in with the
// library ostrel_pages and need no Q_INIT_RESOURCE.
//
// The view serves them under res://<program path>/<page>. Pages name each other and their
// scripts, style sheets and images by lower-case relative names ("common_cs.js", "tivra.css",
// "tivra_lista_thin.jpg"), and the view asks for "data_cs.htm"; resource names are looked up
// without regard to case, so a server of the res:// scheme does:
//
//     const QString path = PageResourcePath(lastPathSegment);   // "data_cs.htm"
//     if (path.isEmpty()) -> not found
//     QFile file(path); reply with PageMimeType(path) and the file's bytes
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ostrel {

/// Resource prefix of the embedded pages, without the trailing "/".
inline constexpr char kPageResourcePrefix[] = ":/pages";

/// The resource path of an embedded page file, matched by file name without regard to case:
/// "data_cs.htm" gives ":/pages/DATA_CS.HTM". Empty when there is no such file; names with a
/// path separator never match.
QString PageResourcePath(const QString& fileName);

/// True when an embedded page file of this name exists (case-insensitive).
bool HasPageResource(const QString& fileName);

/// The file names of all embedded page files as stored (in capitals), sorted by name.
QStringList PageFileNames();

/// The content type to serve a page file with, chosen by its extension: "text/html" for .htm,
/// "text/javascript" for .js, "text/css", "image/jpeg", "image/gif"; otherwise
/// "application/octet-stream". Texts are UTF-8 and say so themselves (HTML meta element).
QByteArray PageMimeType(const QString& fileName);

} // namespace ostrel
