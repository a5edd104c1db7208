// Paths: joining a folder and a name, splitting at the last separator, the program's own words
// and UTF-8 text as paths, and the text of messages that quote names. Every path below the window
// is a std::filesystem::path, which keeps a POSIX name's bytes and a Windows name's UTF-16 exactly.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace files {

// The separator that paths are joined with: '\' on Windows, '/' elsewhere.
inline constexpr std::filesystem::path::value_type kSeparator =
    std::filesystem::path::preferred_separator;

// folder + separator + name, exactly: no normalisation, and no test for a separator that already
// ends the folder (a list showing "C:\" joins to "C:\\name", and splits back to "C:\"), nor for a
// name that is a root (which operator/ would take for the whole path).
std::filesystem::path JoinPath(const std::filesystem::path& folder,
                               const std::filesystem::path& name);

struct SplitPath {
    std::filesystem::path folder;  // what comes before the last separator
    std::filesystem::path name;    // what comes after it
};

// Splits at the last separator. Without a separator the folder is empty and the name is the path.
SplitPath SplitAtLastSeparator(const std::filesystem::path& path);

// Text in the system's own form for names (a POSIX name's bytes, a Windows name's UTF-16, lone
// surrogates and all): a message that quotes names holds them exactly, so that the window shows
// the very name the failure's path has.
using NameText = std::filesystem::path::string_type;

// The program's own words (ASCII: messages, the names it makes) in that form, letter for letter,
// never through a code page.
NameText Words(std::string_view ascii);

// UTF-8 text (a value of the settings file) as a path and back, through the library's UTF-8
// conversion, never the ANSI code page. On POSIX systems the bytes themselves either way round.
// PathFromUtf8 throws std::filesystem::filesystem_error for text that is not UTF-8 on Windows;
// Utf8Of for a Windows name with a lone surrogate, which UTF-8 cannot spell.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8Of(const std::filesystem::path& path);

}  // namespace files
