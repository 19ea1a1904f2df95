#pragma once

namespace quivandra::platform {

class Registry;
class WavePlayer;
class ShellOpener;
class MessageBoxes;

// What the windows ask of the operating system, handed down by the program entry (or by a
// test, with recorders in place of what leaves the machine or waits for a person).
struct Services {
    Registry& informacion;
    WavePlayer& player;
    ShellOpener& shell;
    MessageBoxes& boxes;
};

} // namespace quivandra::platform
