#include "paths.h"

namespace files {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).push_back(kSeparator);
    path.append(name);
    return path;
}

SplitPath SplitAtLastSeparator(std::string_view path, char separator) {
    const auto at = path.rfind(separator);
    if (at == std::string_view::npos) {
        return {std::string(), std::string(path)};
    }
    return {std::string(path.substr(0, at)), std::string(path.substr(at + 1))};
}

std::filesystem::path ToPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace files
