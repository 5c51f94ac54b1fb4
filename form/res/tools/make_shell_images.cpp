// Draws the form program's own images into form/res:
//   toolbar24.png  the toolbar strip, 120 x 24, five 24 x 24 buttons (back, refresh, home, help,
//                  exit), magenta (255, 0, 255) where the button is transparent;
//   ostrel.png     the window icon, 32 x 32 with alpha.
// Drawn without anti-aliasing so that every pixel is either an image colour or exactly magenta.
//
// Build and run once (the results are checked in):
//   c++ -std=c++20 -fPIC make_shell_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/mk
//   QT_QPA_PLATFORM=offscreen /tmp/mk form/res
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

const QColor kMagenta(255, 0, 255);

void DrawBack(QPainter& p, int x)
{
    // A left-pointing arrow in green with a dark outline.
    QPolygon arrow;
    arrow << QPoint(x + 2, 12) << QPoint(x + 11, 3) << QPoint(x + 11, 8) << QPoint(x + 21, 8)
          << QPoint(x + 21, 16) << QPoint(x + 11, 16) << QPoint(x + 11, 21);
    p.setPen(QColor(20, 90, 30));
    p.setBrush(QColor(60, 170, 70));
    p.drawPolygon(arrow);
    p.setPen(QColor(150, 220, 150));
    p.drawLine(x + 12, 9, x + 20, 9);
}

void DrawRefresh(QPainter& p, int x)
{
    // Three quarters of a circle with an arrow head, in blue.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 80, 170), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRect(x + 4, 4, 15, 15), 90 * 16, 270 * 16);
    QPolygon head;
    head << QPoint(x + 11, 1) << QPoint(x + 17, 5) << QPoint(x + 11, 9);
    p.setPen(QColor(30, 80, 170));
    p.setBrush(QColor(30, 80, 170));
    p.drawPolygon(head);
}

void DrawHome(QPainter& p, int x)
{
    // A house: red roof, light wall, brown door.
    QPolygon roof;
    roof << QPoint(x + 1, 12) << QPoint(x + 12, 2) << QPoint(x + 23, 12);
    p.setPen(QColor(120, 20, 20));
    p.setBrush(QColor(200, 40, 40));
    p.drawPolygon(roof);
    p.setPen(QColor(90, 80, 60));
    p.setBrush(QColor(240, 225, 190));
    p.drawRect(x + 4, 12, 16, 10);
    p.setBrush(QColor(130, 80, 30));
    p.drawRect(x + 10, 15, 5, 7);
}

void DrawHelp(QPainter& p, int x)
{
    // A white question mark on a blue disc.
    p.setPen(QColor(20, 50, 120));
    p.setBrush(QColor(50, 110, 210));
    p.drawEllipse(QRect(x + 1, 1, 21, 21));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(x + 7, 5, 9, 8), -90 * 16, 270 * 16);
    p.drawLine(x + 12, 13, x + 12, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(x + 11, 17, 3, 3);
}

void DrawExit(QPainter& p, int x)
{
    // An open door with an arrow leaving it.
    p.setPen(QColor(70, 45, 20));
    p.setBrush(QColor(150, 100, 50));
    p.drawRect(x + 2, 2, 11, 20);
    p.setBrush(QColor(95, 60, 25));
    QPolygon leaf;
    leaf << QPoint(x + 2, 2) << QPoint(x + 8, 5) << QPoint(x + 8, 23) << QPoint(x + 2, 22);
    p.drawPolygon(leaf);
    QPolygon arrow;
    arrow << QPoint(x + 11, 10) << QPoint(x + 17, 10) << QPoint(x + 17, 6) << QPoint(x + 23, 12)
          << QPoint(x + 17, 18) << QPoint(x + 17, 14) << QPoint(x + 11, 14);
    p.setPen(QColor(150, 20, 20));
    p.setBrush(QColor(220, 50, 40));
    p.drawPolygon(arrow);
}

QImage ToolbarStrip()
{
    QImage strip(120, 24, QImage::Format_RGB32);
    strip.fill(kMagenta);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawBack(p, 0);
    DrawRefresh(p, 24);
    DrawHome(p, 48);
    DrawHelp(p, 72);
    DrawExit(p, 96);
    return strip;
}

QImage WindowIcon()
{
    // A form sheet with a blue header strip and text lines.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 23, 29);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(53, 98, 163));
    p.drawRect(5, 2, 22, 6);
    p.setBrush(QColor(253, 251, 213));
    for (int y = 11; y <= 23; y += 4)
        p.drawRect(12, y, 13, 2);
    p.setBrush(QColor(120, 120, 120));
    for (int y = 11; y <= 23; y += 4)
        p.drawRect(7, y, 4, 2);
    return icon;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = ToolbarStrip().save(dir + QStringLiteral("/toolbar24.png")) &&
                    WindowIcon().save(dir + QStringLiteral("/ostrel.png"));
    return ok ? 0 : 1;
}
