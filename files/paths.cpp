/*
 * Joins and splits paths as strings of native units, and turns ASCII and UTF-8 text into paths'
 * own form.
 */
#include "paths.h"

namespace fs = std::filesystem;

namespace files {

fs::path JoinPath(const fs::path& folder, const fs::path& name) {
    NameText path;
    path.reserve(folder.native().size() + 1 + name.native().size());
    path.append(folder.native()).push_back(kSeparator);
    path.append(name.native());
    return path;
}

SplitPath SplitAtLastSeparator(const fs::path& path) {
    const NameText& text = path.native();
    const auto at = text.rfind(kSeparator);
    if (at == NameText::npos) {
        return {fs::path(), path};
    }
    // With '/', "/a.jpg" splits at 0 into an empty folder and "a.jpg", just as "a.jpg" alone does.
    return {text.substr(0, at), text.substr(at + 1)};
}

NameText Words(std::string_view ascii) {
    return NameText(ascii.begin(), ascii.end());
}

fs::path PathFromUtf8(std::string_view text) {
    // The char8_t view makes the path constructor read the bytes as UTF-8.
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace files
