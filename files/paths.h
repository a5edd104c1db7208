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

// Path text to a path and back, exactly. Path text is the name as the system keeps it: on POSIX
// systems its bytes, whatever they are (UTF-8 as a rule, but not always); on Windows its UTF-16
// as WTF-8 (UTF-8 that also spells the lone surrogates a Windows name may hold), never through
// the ANSI code page.
std::filesystem::path ToPath(std::string_view text);
std::string FromPath(const std::filesystem::path& path);

// Path text as UTF-16 and back, with nothing lost either way round, so that the window's text can
// carry any name. On POSIX systems each byte that is not part of a UTF-8 sequence becomes the lone
// surrogate U+DC00 + byte (which UTF-8 never decodes to) and turns back into that byte. On Windows
// the UTF-16 is the name itself; bytes that are not WTF-8 become U+FFFD.
std::u16string ToUtf16(std::string_view text);
std::string FromUtf16(std::u16string_view text);

}  // namespace files
