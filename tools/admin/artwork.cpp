/*
 * Draws button pictures and the banner with QPainter and encodes them as GIF. looks() maps a
 * button name to a shape, a colour and a label; drawButton sizes the picture with widthFor and
 * then paints it by shape, using arrow, drawFaceSymbol and drawCapsule. Names missing from the
 * table become a capsule showing the upper-cased name. drawBanner paints flat bands, a shadowed
 * title, a slogan and a row of buttons drawn by drawButton. buttonGif and bannerGif pass each
 * picture through toIndexed with kPageColour as matte and then writeGif.
 */
#include "admin/artwork.h"

#include "admin/gif_writer.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <map>

namespace quivandra::admin {

namespace {

// Matte for the GIF conversion and colour of the banner's bottom band, so soft edges and the band
// match the page.
const QRgb kPageColour = qRgb(255, 204, 153);
const QColor kBody(0x2E, 0x2E, 0x33);
const QColor kRim(0x8A, 0x8A, 0x94);

// How a button is painted; drawButton and widthFor switch on it.
enum class Shape { Face, Pad, CButton, Letter, Shoulder, Word };

struct Look {
    Shape shape;
    QColor colour; // the symbol's colour, or the button's for letters and C buttons
    QString label; // letter or word; for arrows and faces the direction or symbol
};

// Built once, on the first call, as a function-local static; keys are the names drawButton
// receives. C buttons reuse the direction words as labels so arrow() can draw them.
const std::map<std::string, Look>& looks()
{
    static const std::map<std::string, Look> table = {
        { "triangulo", { Shape::Face, QColor(0x3F, 0xC8, 0x96), QStringLiteral("triangulo") } },
        { "circulo", { Shape::Face, QColor(0xF0, 0x55, 0x60), QStringLiteral("circulo") } },
        { "cuadrado", { Shape::Face, QColor(0xE8, 0x80, 0xD0), QStringLiteral("cuadrado") } },
        { "equis", { Shape::Face, QColor(0x78, 0x9C, 0xF0), QStringLiteral("equis") } },
        { "arriba", { Shape::Pad, Qt::white, QStringLiteral("arriba") } },
        { "abajo", { Shape::Pad, Qt::white, QStringLiteral("abajo") } },
        { "izquierda", { Shape::Pad, Qt::white, QStringLiteral("izquierda") } },
        { "derecha", { Shape::Pad, Qt::white, QStringLiteral("derecha") } },
        { "c_arriba", { Shape::CButton, QColor(0xF2, 0xC2, 0x1B), QStringLiteral("arriba") } },
        { "c_abajo", { Shape::CButton, QColor(0xF2, 0xC2, 0x1B), QStringLiteral("abajo") } },
        { "c_izquierda", { Shape::CButton, QColor(0xF2, 0xC2, 0x1B), QStringLiteral("izquierda") } },
        { "c_derecha", { Shape::CButton, QColor(0xF2, 0xC2, 0x1B), QStringLiteral("derecha") } },
        { "boton_a", { Shape::Letter, QColor(0xD8, 0x2E, 0x2E), QStringLiteral("A") } },
        { "boton_b", { Shape::Letter, QColor(0xE8, 0xB0, 0x1C), QStringLiteral("B") } },
        { "boton_c", { Shape::Letter, QColor(0x2E, 0x7D, 0xD8), QStringLiteral("C") } },
        { "boton_x", { Shape::Letter, QColor(0x2E, 0x5C, 0xC8), QStringLiteral("X") } },
        { "boton_y", { Shape::Letter, QColor(0x2E, 0xA0, 0x4A), QStringLiteral("Y") } },
        { "l", { Shape::Shoulder, Qt::white, QStringLiteral("L") } },
        { "r", { Shape::Shoulder, Qt::white, QStringLiteral("R") } },
        { "z", { Shape::Shoulder, Qt::white, QStringLiteral("Z") } },
        { "l1", { Shape::Shoulder, Qt::white, QStringLiteral("L1") } },
        { "r1", { Shape::Shoulder, Qt::white, QStringLiteral("R1") } },
        { "l2", { Shape::Shoulder, Qt::white, QStringLiteral("L2") } },
        { "r2", { Shape::Shoulder, Qt::white, QStringLiteral("R2") } },
        { "start", { Shape::Word, Qt::white, QStringLiteral("START") } },
        { "select", { Shape::Word, Qt::white, QStringLiteral("SELECT") } },
    };
    return table;
}

// Bold at an exact pixel size; widthFor measures text with the same fonts that are drawn, so
// measured widths match the painted text.
QFont smallFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// A filled triangle pointing the named way, inside `box`.
QPolygonF arrow(const QString& direction, const QRectF& box)
{
    // h is half the box width. The triangle's tip lies h from the centre, its base 0.7h behind: a
    // pad arrow gets a 7 px box, so h = 3.5 and the base sits 2.45 px back.
    const QPointF c = box.center();
    const double h = box.width() / 2;
    if (direction == u"arriba")
        return QPolygonF({ QPointF(c.x(), c.y() - h), QPointF(c.x() + h, c.y() + h * 0.7),
            QPointF(c.x() - h, c.y() + h * 0.7) });
    if (direction == u"abajo")
        return QPolygonF({ QPointF(c.x(), c.y() + h), QPointF(c.x() + h, c.y() - h * 0.7),
            QPointF(c.x() - h, c.y() - h * 0.7) });
    if (direction == u"izquierda")
        return QPolygonF({ QPointF(c.x() - h, c.y()), QPointF(c.x() + h * 0.7, c.y() - h),
            QPointF(c.x() + h * 0.7, c.y() + h) });
    // Any other direction, "derecha" included, points right.
    return QPolygonF({ QPointF(c.x() + h, c.y()), QPointF(c.x() - h * 0.7, c.y() - h),
        QPointF(c.x() - h * 0.7, c.y() + h) });
}

void drawFaceSymbol(QPainter& p, const Look& look, const QRectF& disc)
{
    p.setPen(QPen(look.colour, 1.6));
    p.setBrush(Qt::NoBrush);
    // A 4 px inset; on the 14 px disc this leaves a 6 x 6 area for the symbol.
    const QRectF in = disc.adjusted(4, 4, -4, -4);
    if (look.label == u"triangulo") {
        p.drawPolygon(QPolygonF({ QPointF(in.center().x(), in.top() - 0.5),
            in.bottomRight() + QPointF(0.5, 0), in.bottomLeft() - QPointF(0.5, 0) }));
    } else if (look.label == u"circulo") {
        p.drawEllipse(in);
    } else if (look.label == u"cuadrado") {
        p.drawRect(in.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomLeft());
    }
}

// Dark rounded body with centred white bold text; used for shoulder buttons, words and unknown
// names.
void drawCapsule(QPainter& p, const QRectF& body, const QString& text, int pixels)
{
    p.setPen(QPen(kRim, 1));
    p.setBrush(kBody);
    p.drawRoundedRect(body, 4, 4);
    p.setPen(Qt::white);
    p.setFont(smallFont(pixels));
    p.drawText(body, Qt::AlignCenter, text);
}

// Unknown names: 8 px plus the name's advance in the 8 px font. Two-character shoulder labels get
// 21 px, one-character ones 17. Words: 8 plus the advance in 7 px. Every other shape is square at
// kButtonHeight.
int widthFor(const Look* look, const QString& fallback)
{
    if (!look)
        return 8 + QFontMetrics(smallFont(8)).horizontalAdvance(fallback);
    switch (look->shape) {
    case Shape::Shoulder:
        return look->label.size() > 1 ? 21 : 17;
    case Shape::Word:
        return 8 + QFontMetrics(smallFont(7)).horizontalAdvance(look->label);
    default:
        return kButtonHeight;
    }
}

} // namespace

QImage drawButton(const std::string& name)
{
    const auto found = looks().find(name);
    // Null for names absent from looks(); widthFor and the early return below both rely on it.
    const Look* look = found == looks().end() ? nullptr : &found->second;
    // Unknown names are shown upper-cased, e.g. "home" is drawn as "HOME".
    const QString fallback = QString::fromLatin1(name).toUpper();
    const int width = widthFor(look, fallback);

    QImage image(width, kButtonHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Inset by half a pixel so 1 px outlines fall on pixel centres; with width 15 the rect spans
    // 0.5 to 14.5.
    const QRectF full(0.5, 0.5, width - 1.0, kButtonHeight - 1.0);

    // Unknown names only get the capsule, in the 8 px font that widthFor measured with.
    if (!look) {
        drawCapsule(p, full, fallback, 8);
        return image;
    }
    switch (look->shape) {
    case Shape::Face:
        p.setPen(QPen(kRim, 1));
        p.setBrush(kBody);
        p.drawEllipse(full);
        drawFaceSymbol(p, *look, full);
        break;
    case Shape::Pad:
        p.setPen(QPen(kRim, 1));
        p.setBrush(kBody);
        p.drawRoundedRect(full, 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(look->colour);
        // Pad arrows sit in a 3.5 px inset and C-button arrows in a 4 px one; the arrow takes the
        // body colour on the yellow disc.
        p.drawPolygon(arrow(look->label, full.adjusted(3.5, 3.5, -3.5, -3.5)));
        break;
    case Shape::CButton:
        // Rim darkened from the button's own colour, so each coloured disc gets a matching edge.
        p.setPen(QPen(look->colour.darker(140), 1));
        p.setBrush(look->colour);
        p.drawEllipse(full);
        p.setPen(Qt::NoPen);
        p.setBrush(kBody);
        p.drawPolygon(arrow(look->label, full.adjusted(4, 4, -4, -4)));
        break;
    case Shape::Letter:
        p.setPen(QPen(look->colour.darker(150), 1));
        p.setBrush(look->colour);
        p.drawEllipse(full);
        p.setPen(Qt::white);
        p.setFont(smallFont(10));
        p.drawText(full, Qt::AlignCenter, look->label);
        break;
    case Shape::Shoulder:
        drawCapsule(p, full, look->label, 9);
        break;
    case Shape::Word:
        drawCapsule(p, full, look->label, 7);
        break;
    }
    return image;
}

QImage drawBanner()
{
    // Fixed 468 x 60 picture filled with the red ground.
    QImage image(468, 60, QImage::Format_ARGB32);
    image.fill(QColor(0xB8, 0x2C, 0x1E));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Flat colours keep the palette small enough for GIF without banding.
    p.setPen(Qt::NoPen);
    // The bottom 10 rows take the page colour and a darker 4 px strip sits above them.
    p.setBrush(QColor(kPageColour));
    p.drawRect(QRectF(0, 50, 468, 10));
    p.setBrush(QColor(0x8E, 0x1E, 0x14));
    p.drawRect(QRectF(0, 46, 468, 4));

    p.setFont(smallFont(26));
    p.setPen(QColor(0x5A, 0x10, 0x0A));
    // The title is drawn twice: first 2 px down and right in a dark colour as a shadow, then in
    // the light colour on top.
    p.drawText(QPointF(14, 33), QStringLiteral("Quivandra 2.1"));
    p.setPen(QColor(0xFF, 0xE6, 0x9A));
    p.drawText(QPointF(12, 31), QStringLiteral("Quivandra 2.1"));

    QFont slogan(QStringLiteral("DejaVu Sans"));
    slogan.setPixelSize(12);
    p.setFont(slogan);
    p.setPen(Qt::white);
    // Right-aligned and word-wrapped in the box from x 220 to 456, clear of the title.
    p.drawText(QRectF(220, 8, 236, 36), Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
        QStringLiteral("Miles de trucos, claves y secretos\npara tus juegos favoritos"));

    // Buttons are placed from x = 14, each 2 px after the previous picture's actual width. Their
    // top is 47.5 − 7.5 + 5 = 45, so the 15 px buttons reach the bottom edge across the bands.
    int x = 14;
    for (const char* name : { "arriba", "arriba", "abajo", "abajo", "izquierda", "derecha", "triangulo",
             "circulo", "cuadrado", "equis", "start" }) {
        const QImage button = drawButton(name);
        p.drawImage(QPointF(x, 47.5 - kButtonHeight / 2.0 + 5), button);
        x += button.width() + 2;
    }
    return image;
}

QByteArray buttonGif(const std::string& name)
{
    // Transparent ground becomes GIF transparency; anti-aliased edges are blended onto
    // kPageColour.
    return writeGif(toIndexed(drawButton(name), kPageColour));
}

QByteArray bannerGif()
{
    return writeGif(toIndexed(drawBanner(), kPageColour));
}

} // namespace quivandra::admin
