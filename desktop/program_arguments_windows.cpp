#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "desktop/program_arguments.h"

namespace desktop {

QStringList ProgramArguments(int argc, char* argv[]) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        // Only when memory runs out: the narrow arguments are all there is.
        QStringList arguments;
        for (int i = 0; i < argc; ++i) {
            arguments << QString::fromLocal8Bit(argv[i]);
        }
        return arguments;
    }
    QStringList arguments;
    for (int i = 0; i < count; ++i) {
        // UTF-16 as it is, a lone surrogate included.
        arguments << QString::fromWCharArray(wide[i]);
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace desktop
