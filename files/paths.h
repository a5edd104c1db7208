// Path text: joining a folder and a name, splitting at the last separator, and the one place
// where UTF-8 text becomes a std::filesystem::path and back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace files {

// The separator that paths are joined with: '\' on Windows, '/' elsewhere.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// folder + separator + name, exactly: no normalisation, and no test for a separator that already
// ends the folder (a list showing "C:\" joins to "C:\\name", and splits back to "C:\").
std::string JoinPath(std::string_view folder, std::string_view name);

struct SplitPath {
    std::string folder;  // the text before the last separator
    std::string name;    // the text after it
};

// Splits at the last separator. Without a separator the folder is empty and the name is the text.
SplitPath SplitAtLastSeparator(std::string_view path, char separator = kSeparator);

// UTF-8 text to a path and back. On Windows this goes through UTF-16, never through the ANSI
// code page, so that every file name survives.
std::filesystem::path ToPath(std::string_view utf8);
std::string FromPath(const std::filesystem::path& path);

}  // namespace files
