#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace quivandra::artwork {

// Our pictures, drawn in code so the repository holds no binary art.
QPixmap logo(const QSize& size);          // the product logo
QPixmap header(const QSize& size);        // header background
QIcon tabIcon(int index);                 // 0 list, 1 recommended, 2 cheat, 3 update

// The update pictures: the 50 x 48 picture of a running update, the picture on the button
// "Actualizar ahora", and the frames of the 90 x 13 waiting animation, shown in a loop.
QPixmap actualizando();
QPixmap botonActualizar();
QList<QPixmap> esperaFrames();
inline constexpr int kEsperaFrameMs = 80;

enum class Glyph { Search, Clear, Print, Web, Close };
QIcon glyph(Glyph which);

} // namespace quivandra::artwork
