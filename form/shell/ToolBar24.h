// The main frame's toolbar with true-colour 24 x 24 buttons in three looks, all made from one
// 120 x 24 strip (five buttons side by side, magenta where transparent): the hot look (under the
// mouse) is the strip as drawn, the normal look is slightly lighter, the disabled look grey and
// lighter.
#pragma once

#include <QImage>
#include <QList>
#include <QToolBar>

class QAction;

namespace ostrel {

class CToolBar24 : public QToolBar
{
    Q_OBJECT

public:
    /// Resource path of the button strip.
    static constexpr char kStripPath[] = ":/shell/toolbar24.png";
    static constexpr int kButtonSize = 24;

    explicit CToolBar24(QWidget* parent = nullptr);

    /// Builds the three looks from the strip and gives the buttons of the toolbar (its actions
    /// that are not separators, in order) their images. A strip that cannot be loaded or
    /// processed leaves the buttons without images or with the unprocessed look.
    void SetUpImages(const QString& stripPath = QString::fromLatin1(kStripPath));

    /// The strips of the three looks as built by SetUpImages (magenta still opaque).
    const QImage& HotStrip() const { return m_hot; }
    const QImage& DisabledStrip() const { return m_disabled; }
    const QImage& NormalStrip() const { return m_normal; }

    /// One button of a strip with its magenta pixels made transparent.
    static QImage ButtonImage(const QImage& strip, int index);

private:
    QImage m_hot;
    QImage m_disabled;
    QImage m_normal;
};

} // namespace ostrel
