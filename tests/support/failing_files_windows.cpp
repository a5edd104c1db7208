#include <windows.h>

#include "failing_files.h"
#include "platform/paths.h"

namespace testing_support {

std::unique_ptr<UnchangeableFile> UnchangeableFile::Make(const std::string& path,
                                                         std::string& whyNot) {
    const std::wstring wide = platform::ToPath(path).wstring();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY)) {
        whyNot = "cannot set the read-only attribute, error " + std::to_string(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<UnchangeableFile>(new UnchangeableFile(path));
}

UnchangeableFile::~UnchangeableFile() {
    const std::wstring wide = platform::ToPath(path_).wstring();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesW(wide.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
}

std::unique_ptr<FullDisk> FullDisk::Make(const std::string&, std::size_t, std::string& whyNot) {
    whyNot = "no small disk can be made here without administrator tools";
    return nullptr;
}

FullDisk::~FullDisk() = default;

}  // namespace testing_support
