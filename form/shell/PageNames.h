// Page names and page addresses of the form program's view. A language-neutral page name is the
// file name of a page without language ("data.htm"); the localised name carries the language of
// the user interface ("data_cs.htm"); the page address is res://<program path>/<localised name>.
#pragma once

#include <QString>

namespace ostrel {

/// "cs", "en" or "sk" for the GUI languages 0, 1 and 2 (Czech for any other value).
QString PageLanguageCode(int guiLanguage);

/// Replaces the last "." of the name with "_" + language code + "."; a name without "." is
/// returned unchanged. "data.htm" with Slovak gives "data_sk.htm".
QString LocalisePageName(const QString& name, int guiLanguage);
/// LocalisePageName in the process's GUI language.
QString LocalisePageName(const QString& name);

/// Replaces the last occurrence of "_" + language code + "." with "."; "summary_sk.htm" with
/// Slovak gives "summary.htm". Other names are returned unchanged.
QString NeutralPageName(const QString& name, int guiLanguage);
/// NeutralPageName in the process's GUI language.
QString NeutralPageName(const QString& name);

/// "res://" + programPath + "/" + page name. On this platform the program path begins with
/// "/", so the address reads res:///path/to/ostrel/data_cs.htm.
QString PageUrlText(const QString& programPath, const QString& localisedName);

/// The text of a URL from its last "/" on, the "/" included; empty when there is no "/".
QString LastSegmentWithSlash(const QString& url);
/// The text after the last "/" of a URL, leading "/" characters removed; the whole text when
/// there is no "/".
QString LastSegment(const QString& url);

} // namespace ostrel
