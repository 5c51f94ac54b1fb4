// Layout of the plug-in's dialogs in dialog units.
//
// The dialog templates place every control in dialog units: a quarter of the font's average
// character width horizontally and an eighth of its height vertically. TDialogUnits turns those
// numbers into pixels of the font the dialog actually uses, so the templates keep their
// proportions whatever font the desktop gives.
#pragma once

#include <QFont>
#include <QRect>

namespace quendel {

class TDialogUnits
{
public:
    explicit TDialogUnits(const QFont& font);

    /// Horizontal dialog units to pixels.
    int X(int units) const;
    /// Vertical dialog units to pixels.
    int Y(int units) const;
    /// A control's rectangle: left, top, width and height in dialog units.
    QRect Rect(int left, int top, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

} // namespace quendel
