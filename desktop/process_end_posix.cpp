/*
 * Ends through std::exit, which runs static destructors and flushes C streams.
 */
#include <cstdlib>

#include "desktop/process_end.h"

namespace desktop {

void EndProcess(int exitCode) {
    std::exit(exitCode);
}

}  // namespace desktop
