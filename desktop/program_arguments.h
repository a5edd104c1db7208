// The program's command line as the desktop handed it over, every name in it kept exactly.
#pragma once

#include <QStringList>

namespace desktop {

// The arguments, the program's own name first. On Windows the wide command line, so that a name
// outside the ANSI code page (from "Open with", or a photo dropped on the program's icon) arrives
// as it is; elsewhere argv's bytes, a name that is not UTF-8 kept as files::FromCorePath keeps it.
QStringList ProgramArguments(int argc, char* argv[]);

}  // namespace desktop
