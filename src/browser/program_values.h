#pragma once

#include <QColor>

#include <string>
#include <vector>

namespace quivandra {

// The program-wide values the start-up sequence sets; the main window owns the one object and
// hands it to the tabs that read it.
struct ProgramValues {
    QColor pageColour{255, 204, 153};
    // Yes means descending; flipped by every column-title click of the cheat list.
    bool descending = false;
    // Button picture names, one per line of btns.dat, exactly as the lines hold them.
    std::vector<std::string> buttons;
};

// Reads the lines of a text file as a string list does: a line ends at CR LF, CR or LF; a final
// line break adds no empty line. Throws std::runtime_error when the file cannot be read.
std::vector<std::string> readLines(const QString& path);

} // namespace quivandra
