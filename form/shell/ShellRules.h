// Small rules of the form program's shell that need no window: where the main window goes, the
// browser check, the title with the version, the save dialog's proposal and filter.
#pragma once

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>

namespace ostrel {

/// The main window's frame for a desktop of the given size: a tenth of the width and height
/// (integer division) left free on each side. 1920 x 1080 gives (192, 108) 1536 x 864.
QRect MainFrameGeometry(const QSize& desktop);

/// The browser check of the start of work. `version` is a dotted version text. The check only
/// applies to a text longer than two characters that holds a "."; it fails (true) when the
/// major number is below 5, or 5 with a minor number below 5. The numbers are read as whole
/// decimal numbers ("10.0" is version 10, not 1).
bool BrowserVersionTooOld(const QString& version);

/// The version of the browser engine the view runs on (Qt WebEngine's Chromium version).
QString BrowserVersionText();

/// The window title with the program's product version (that of the packages): title + " v" +
/// "1.4.0.0".
QString TitleWithVersion(const QString& title);

/// The file name that the save dialog proposes: the local time as "%Y%m%d%H%M%S_req.xml".
QString ProposedRequestFileName(const QDateTime& localTime);

/// Converts a file-dialog filter written as "Text (*.xml)|*.xml|Text 2 (*.*)|*.*||" into the
/// Qt form "Text (*.xml);;Text 2 (*)": each description with its own pattern list in
/// parentheses, "*.*" written as "*".
QString QtFileFilter(const QString& pairs);

/// A command's text with its key, as its tooltip and status text say it: "Zpět (Alt+Left)". The
/// text alone when the command has no key.
QString TextWithShortcut(const QString& text, const QString& key);

/// The page's next zoom factor from `current`, one step larger (`steps` 1) or smaller (-1), on a
/// scale from 25 % to 500 % that holds 100 %; at either end the factor stays.
double NextZoomFactor(double current, int steps);

/// The caption of the program's message boxes: the executable's file name without directory
/// and without a trailing ".exe" (any letter case).
QString ProgramCaption(const QString& programPath);

} // namespace ostrel
