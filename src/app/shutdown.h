#pragma once

#include <QString>

namespace quivandra {

// Deletes every file of `datFolder` except the four installed ones ("B.GIF", "INTRO.WAV",
// "S1.WAV", "S2.WAV", in any letter case). Folders are left alone; a file that cannot be
// deleted stays, silently.
void borrarImagenesTemporales(const QString& datFolder);

} // namespace quivandra
