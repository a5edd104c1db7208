// What the window is given from outside: the dialogs a person answers, the desktop shell, the
// folder that holds the program (and so Settings.ini), and the user's own settings folder, where
// Settings.ini goes when the program's folder cannot take it (empty: nowhere else).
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
    QString userSettingsFolder;
};
