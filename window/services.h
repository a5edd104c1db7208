// What the window is given from outside: the dialogs a person answers, the desktop shell, and
// the folder that holds the program (and so Settings.ini).
#pragma once

#include <QString>

namespace desktop {
class Dialogs;
class Shell;
}  // namespace desktop

struct Services {
    desktop::Dialogs& dialogs;
    desktop::Shell& shell;
    QString programFolder;
};
