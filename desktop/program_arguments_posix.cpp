/*
 * Passes each argv entry through a filesystem path, which on POSIX holds its bytes unconverted.
 */
#include "desktop/program_arguments.h"
#include "files/qt_text.h"

namespace desktop {

QStringList ProgramArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << files::FromCorePath(std::filesystem::path(argv[i]));
    }
    return arguments;
}

}  // namespace desktop
