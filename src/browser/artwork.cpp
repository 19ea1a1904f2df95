/*
 * Paints every picture the program shows with QPainter instead of loading image files: the logo, a
 * header band, tab icons, button glyphs and the update pictures. Each function starts from a
 * pixmap made by canvas, paints fixed colours at coordinates scaled to its size, and returns it.
 * Nothing is cached, so each call paints again. refreshArrows is shared by the two update
 * pictures, and the waiting animation comes back as a list of frames for the caller to cycle.
 */
#include "browser/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace quivandra::artwork {

namespace {

// QPixmap content is undefined until it is filled, so every picture starts here from known pixels,
// transparent unless a colour is given.
QPixmap canvas(const QSize& size, const QColor& fill = Qt::transparent)
{
    QPixmap pm(size);
    pm.fill(fill);
    return pm;
}

} // namespace

QPixmap logo(const QSize& size)
{
    QPixmap pm = canvas(size, QColor(20, 40, 90));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(30, 60, 140));
    g.setColorAt(1, QColor(10, 20, 60));
    p.fillRect(pm.rect(), g);
    // A gamepad silhouette at the left
    const qreal h = size.height();
    QPainterPath pad;
    pad.addRoundedRect(QRectF(h * 0.12, h * 0.3, h * 0.9, h * 0.45), h * 0.2, h * 0.2);
    p.fillPath(pad, QColor(255, 204, 153));
    p.setBrush(QColor(200, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(h * 0.82, h * 0.46), h * 0.06, h * 0.06);
    p.setBrush(QColor(40, 140, 60));
    p.drawEllipse(QPointF(h * 0.92, h * 0.56), h * 0.06, h * 0.06);
    // Two crossing dark bars form the direction pad on the pad's left side.
    p.fillRect(QRectF(h * 0.26, h * 0.47, h * 0.22, h * 0.07), QColor(40, 40, 40));
    p.fillRect(QRectF(h * 0.335, h * 0.395, h * 0.07, h * 0.22), QColor(40, 40, 40));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // The text is 28% of the height but never below 10 px; at 104 high it is int(29.12) = 29 px.
    f.setPixelSize(qMax(10, int(h * 0.28)));
    p.setFont(f);
    p.setPen(Qt::white);
    // The text box starts at 1.1h, just right of the pad, and covers the top 62% of the height, so
    // bottom-aligned text sits above the middle.
    p.drawText(QRectF(h * 1.1, 0, size.width() - h * 1.1, h * 0.62), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Quivandra"));
    return pm;
}

QPixmap header(const QSize& size)
{
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(10, 20, 60));
    g.setColorAt(1, QColor(60, 110, 190));
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    // Stripes run at 45 degrees, 18 px apart. Starting at minus the height makes the first stripe
    // end exactly at the top-left corner, so the left edge gets stripes too.
    for (int x = -size.height(); x < size.width(); x += 18)
        p.drawLine(x, size.height(), x + size.height(), 0);
    return pm;
}

// Any index outside 0 to 2 gets the refresh arrows through the default case.
QIcon tabIcon(int index)
{
    QPixmap pm = canvas(QSize(16, 16));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 140), 1.5));
    switch (index) {
    case 0: // list
        // Three lines at y = 3, 8 and 13.
        for (int y = 3; y <= 13; y += 5)
            p.drawLine(3, y, 13, y);
        break;
    case 1: // star
    {
        QPolygonF star;
        // Ten points alternate between radius 7 and radius 3, each 36 degrees apart, starting
        // straight up from the centre (8, 8), which gives a five-pointed star.
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 3.0 : 7.0;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
        }
        p.setBrush(QColor(240, 180, 40));
        p.drawPolygon(star);
        break;
    }
    case 2: // page
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(5, 5, 11, 5);
        p.drawLine(5, 8, 11, 8);
        p.drawLine(5, 11, 9, 11);
        break;
    default: // refresh arrows
        // Qt arc angles are in sixteenths of a degree: the arc starts at 30 degrees and runs 300,
        // leaving a 60-degree gap around three o'clock, below the head at the top right.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 300 * 16);
        p.setBrush(QColor(30, 60, 140));
        p.drawPolygon(QPolygonF({QPointF(12, 1), QPointF(14.5, 6), QPointF(9.5, 5.5)}));
        break;
    }
    return QIcon(pm);
}

QIcon glyph(Glyph which)
{
    QPixmap pm = canvas(QSize(16, 16));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(30, 60, 140), 2);
    p.setPen(pen);
    switch (which) {
    case Glyph::Search:
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.drawLine(QPointF(9, 9), QPointF(14, 14));
        break;
    case Glyph::Clear:
    case Glyph::Close:
        // Clear and Close share the cross; only the colour differs, red for Clear.
        p.setPen(QPen(which == Glyph::Clear ? QColor(180, 30, 30) : QColor(60, 60, 60), 2));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    case Glyph::Print:
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    case Glyph::Web:
        p.setPen(QPen(QColor(30, 110, 60), 1.2));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        break;
    }
    return QIcon(pm);
}

namespace {

// Two arrows chasing each other round a circle: the sign of an update in every picture here.
void refreshArrows(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour, qreal width)
{
    // Flat caps keep each arc from running past its end into the arrow heads.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Two 140-degree arcs cover 100 to 240 and 280 to 60 degrees, leaving 40-degree gaps; the
    // heads sit at 240 and 60, the ends of the arcs.
    p.drawArc(ring, 100 * 16, 140 * 16);
    p.drawArc(ring, 280 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Head size follows the pen width: 3.2 gives 5.12.
    const qreal head = width * 1.6;
    for (const qreal degrees : {240.0, 60.0}) {
        const qreal a = qDegreesToRadians(degrees);
        // The sine is subtracted because screen y grows downward, so angles run counter-clockwise
        // like Qt's arcs.
        const QPointF tip(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
        // The arrow head points along the circle, clockwise.
        const QPointF along(std::sin(a), std::cos(a));
        // The base corners sit one head size either side of the tip, set back by a fifth of a
        // head, so each head is a narrow triangle.
        const QPointF across(std::cos(a), -std::sin(a));
        p.drawPolygon(QPolygonF({tip + along * head, tip - across * head - along * head * 0.2,
                                 tip + across * head - along * head * 0.2}));
    }
}

} // namespace

QPixmap actualizando()
{
    QPixmap pm = canvas(QSize(50, 48));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A database cylinder with the arrows over it.
    const QColor body(255, 204, 153);
    const QColor edge(150, 90, 40);
    p.setPen(QPen(edge, 1.2));
    p.setBrush(body);
    p.drawRect(QRectF(6, 12, 26, 26));
    p.drawEllipse(QRectF(6, 32, 26, 10));
    // This borderless fill hides the body outline and the upper half of the bottom ellipse,
    // leaving a seamless side for the edge lines redrawn next.
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(6.6, 16, 24.8, 22));
    p.setPen(QPen(edge, 1.2));
    p.drawLine(QPointF(6, 17), QPointF(6, 37));
    p.drawLine(QPointF(32, 17), QPointF(32, 37));
    p.drawEllipse(QRectF(6, 12, 26, 10));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // A white disc of radius 13.5 sits behind the arrows (radius 9.5), so they read clearly over
    // the cylinder's edge; it reaches x = 48.5, inside the 50 px width.
    p.drawEllipse(QPointF(35, 28), 13.5, 13.5);
    refreshArrows(p, QPointF(35, 28), 9.5, QColor(30, 130, 50), 3.2);
    return pm;
}

QPixmap botonActualizar()
{
    QPixmap pm = canvas(QSize(32, 32));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The same arrows, centred in 32 x 32 with radius 11.
    refreshArrows(p, QPointF(16, 16), 11, QColor(30, 60, 140), 3.5);
    return pm;
}

QList<QPixmap> esperaFrames()
{
    // Nine blocks in a row; a bright block runs along them with a fading trail.
    constexpr int kBlocks = 9;
    constexpr int kFrames = 12;
    QList<QPixmap> frames;
    for (int f = 0; f < kFrames; ++f) {
        QPixmap pm = canvas(QSize(90, 13), Qt::white);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        for (int b = 0; b < kBlocks; ++b) {
            // How many frames ago the bright block passed this one; the loop has three empty
            // frames at its end, so the run starts again from the left.
            const int ago = f - b;
            // Example: at frame 5, block 5 is full bright, block 4 is at 0.7, block 3 at 0.4 and
            // block 2 at 0.1; blocks further back or not yet reached stay dim.
            const qreal glow = ago >= 0 && ago < 4 ? 1.0 - ago * 0.3 : 0.0;
            const QColor dim(210, 222, 240);
            const QColor bright(30, 60, 140);
            // Each channel mixes linearly from dim to bright by glow: 0 gives dim, 1 gives bright.
            const QColor c = QColor::fromRgbF(dim.redF() + (bright.redF() - dim.redF()) * glow,
                                              dim.greenF() + (bright.greenF() - dim.greenF()) * glow,
                                              dim.blueF() + (bright.blueF() - dim.blueF()) * glow);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // Blocks are 8 wide on a 10 px pitch from x = 1, so the ninth spans 81 to 89 inside
            // the 90 px width.
            p.drawRoundedRect(QRectF(1 + b * 10, 2, 8, 9), 2, 2);
        }
        frames.append(pm);
    }
    return frames;
}

} // namespace quivandra::artwork
