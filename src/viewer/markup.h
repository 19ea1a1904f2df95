#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quivandra {

// Every "pattern" in the text, searched from the left, becomes "replacement"; the search goes on
// right behind each match, so inserted text is never searched again. Letters compare by their
// Windows-1252 upper case; the output keeps the text's own letters.
std::string replaceAllNoCase(std::string_view text, std::string_view pattern, std::string_view replacement);

// Storing conversion: the server's HTML cheat text to the cheat markup kept in the database
// (picture tags reduced to "<name>", bold to "<1>", entities of angle brackets to brackets,
// black font tags dropped). Windows-1252 bytes in and out.
std::string convertirTextoTruco(std::string_view serverText);

// Display conversion: the cheat markup to the HTML the viewer shows. Each "<name>" of the button
// list becomes the picture btns/name.gif of the data folder under commonAppDataFolder, written
// with the given separator; "<1>", "<2>", "<3>" and their closing tags become bold (red for 1).
std::string convertirMarkupAHtml(std::string_view markup, const std::vector<std::string>& buttonList,
    std::string_view commonAppDataFolder, char separator = '\\');

} // namespace quivandra
