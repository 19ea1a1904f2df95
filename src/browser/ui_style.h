#pragma once

#include <QFont>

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

} // namespace quivandra
