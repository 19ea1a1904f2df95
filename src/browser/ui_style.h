#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPoint>
#include <QString>

namespace quivandra {

// The windows' type face at a character height in pixels. Where Tahoma is missing the system
// puts its own sans-serif in its place.
inline QFont tahoma(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

inline void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

// A label laid on the window's painted background at a fixed place, sized to its text. Texts
// are shown as they are, never read as markup.
inline QLabel* placedLabel(QWidget* parent, const QString& name, const QString& text, QPoint at,
                           const QFont& font, const QColor& colour = Qt::black)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->move(at);
    l->setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(l, colour);
    l->adjustSize();
    return l;
}

} // namespace quivandra
