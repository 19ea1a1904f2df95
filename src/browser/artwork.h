#pragma once

#include <QIcon>
#include <QPixmap>

namespace quivandra::artwork {

// Our pictures, drawn in code so the repository holds no binary art.
QPixmap logo(const QSize& size);          // the product logo
QPixmap header(const QSize& size);        // header background
QIcon tabIcon(int index);                 // 0 list, 1 recommended, 2 cheat, 3 update

enum class Glyph { Search, Clear, Print, Web, Close };
QIcon glyph(Glyph which);

} // namespace quivandra::artwork
