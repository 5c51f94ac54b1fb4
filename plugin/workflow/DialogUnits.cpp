#include "plugin/workflow/DialogUnits.h"

#include <QFontMetrics>

namespace quendel {

namespace {

// The average character width is taken over the 52 letters, rounded, as the dialog manager does.
int AverageCharWidth(const QFontMetrics& metrics)
{
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (width + 26) / 52;
}

int Scale(int units, int base, int divisor)
{
    // Rounded to nearest, as MulDiv does.
    const long long product = static_cast<long long>(units) * base;
    return static_cast<int>((product + (product >= 0 ? divisor / 2 : -divisor / 2)) / divisor);
}

} // namespace

TDialogUnits::TDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    m_baseX = AverageCharWidth(metrics);
    m_baseY = metrics.height();
    if (m_baseX <= 0)
        m_baseX = 6;
    if (m_baseY <= 0)
        m_baseY = 13;
}

int TDialogUnits::X(int units) const
{
    return Scale(units, m_baseX, 4);
}

int TDialogUnits::Y(int units) const
{
    return Scale(units, m_baseY, 8);
}

QRect TDialogUnits::Rect(int left, int top, int width, int height) const
{
    return QRect(X(left), Y(top), X(width), Y(height));
}

} // namespace quendel
