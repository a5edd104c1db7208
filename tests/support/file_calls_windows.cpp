/*
 * Stands in for the watch on Windows: Make gives a null pointer and callsOf gives -1, each with a
 * reason, and the work is not run.
 */
#include "tests/support/file_calls.h"

namespace testing_support {

struct FileCallWatch::State {};

std::unique_ptr<FileCallWatch> FileCallWatch::Make(std::string& whyNot) {
    whyNot = "Windows has no way to watch one thread's calls into the file system";
    return nullptr;
}

FileCallWatch::~FileCallWatch() = default;

int FileCallWatch::callsOf(const std::function<void()>& /*work*/, std::string& whyNot) {
    whyNot = "not on Windows";
    return -1;
}

}  // namespace testing_support
