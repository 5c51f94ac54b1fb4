/*
 * Builds the toolbar's three button looks from one strip image and gives each button its part of
 * every look. SetUpImages loads the strip once and keeps it as the hot look. It derives the
 * disabled look (grey, then lighter) and the normal look (lighter twice) from copies of it.
 * ButtonImage then cuts one button per non-separator action and makes magenta transparent.
 * SetUpImages walks actions() at the time of the call, so the buttons must already be added.
 */
#include "form/shell/ToolBar24.h"

#include "form/imaging/EnBitmap.h"
#include "form/imaging/ImageProcessor.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

namespace ostrel {

namespace {

// Opaque magenta; ButtonImage compares with the alpha byte forced to full, so magenta of any alpha
// matches.
constexpr QRgb kMagenta = 0xFFFF00FF;

// Every processor passes the transparent colour unchanged.
constexpr bool kMask = true;

} // namespace

CToolBar24::CToolBar24(QWidget* parent) : QToolBar(parent)
{
    setIconSize(QSize(kButtonSize, kButtonSize));
}

QImage CToolBar24::ButtonImage(const QImage& strip, int index)
{
    // Button `index` starts at x = index * 24, so index 2 takes columns 48 to 71. Converting to
    // ARGB32 lets each scan line be read as QRgb and gives the pixels an alpha to clear.
    QImage button = strip.copy(index * kButtonSize, 0, kButtonSize, kButtonSize)
                        .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < button.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(button.scanLine(y));
        for (int x = 0; x < button.width(); ++x) {
            // Forcing the alpha bits makes 0x00FF00FF and 0x80FF00FF both equal kMagenta, so only
            // the colour decides.
            if ((line[x] | 0xFF000000) == kMagenta)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return button;
}

void CToolBar24::SetUpImages(const QString& stripPath)
{
    // Hot: the strip as drawn. The other states are made from it, so it is read only once.
    CEnBitmap hot;
    if (hot.LoadBitmap(stripPath)) {
        m_hot = hot.Image();

        // Disabled: grey, then lighter by 0.08.
        CEnBitmap disabled;
        disabled.Attach(m_hot);
        const CImageGrayer grayer(kMask);
        const CImageHigh lighterBy8(0.08f, kMask);
        disabled.ApplyProcessors({&grayer, &lighterBy8});
        m_disabled = disabled.Image();

        // Normal: lighter by 0.04, twice.
        CEnBitmap normal;
        normal.Attach(m_hot);
        const CImageHigh lighterBy4(0.04f, kMask);
        normal.ApplyProcessors({&lighterBy4, &lighterBy4});
        m_normal = normal.Image();
    }

    // Counts only real buttons, so separators take no slot in the strip.
    int index = 0;
    for (QAction* action : actions()) {
        if (action->isSeparator())
            continue;
        QIcon icon;
        // A look that failed to load or process stays null and adds no pixmap for its mode.
        if (!m_normal.isNull())
            icon.addPixmap(QPixmap::fromImage(ButtonImage(m_normal, index)), QIcon::Normal);
        if (!m_hot.isNull())
            icon.addPixmap(QPixmap::fromImage(ButtonImage(m_hot, index)), QIcon::Active);
        if (!m_disabled.isNull())
            icon.addPixmap(QPixmap::fromImage(ButtonImage(m_disabled, index)), QIcon::Disabled);
        action->setIcon(icon);
        ++index;
    }
}

} // namespace ostrel
