/*
 * Encodes the text in the locale's encoding and flushes at once, so nothing waits in a buffer.
 */
#include <cstdio>

#include "desktop/console.h"

namespace desktop {

void PrintToConsole(ConsoleStream stream, const QString& text) {
    std::FILE* file = stream == ConsoleStream::Output ? stdout : stderr;
    std::fputs(text.toLocal8Bit().constData(), file);
    std::fflush(file);
}

}  // namespace desktop
