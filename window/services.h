// What the window is given from outside: the dialogs a person answers, the desktop shell, and
// the folder that holds the program (and so Settings.ini).
#pragma once

#include <QString>

namespace platform {
class Dialogs;
class Shell;
}  // namespace platform

struct Services {
    platform::Dialogs& dialogs;
    platform::Shell& shell;
    QString programFolder;
};
