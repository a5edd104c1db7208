// The settings file: single values in a sectioned key=value text file, read and written as one
// text each time (nothing is cached). Lines end in CR LF; names and keys compare without regard
// to ASCII letter case; there is no quoting, escaping, comment or trimming.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace settings {

// A settings file holds a few lines. One larger than this is read as no file and never
// rewritten: reading it whole would only fill the memory, and rewriting it could lose it.
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 16 << 20;

// A default handed to ReadIniValue comes back as it was given, type included, when the file,
// the section or the key is missing; a stored value always comes back as text.
using IniValue = std::variant<std::string, long long, bool>;

IniValue ReadIniValue(std::string_view section, std::string_view key, const IniValue& defaultValue,
                      const std::filesystem::path& filePath);

// Sets the key in the section (adding either when missing) and rewrites the whole file.
// A file that cannot be written is left as it was, without a word: settings are a convenience,
// and the old file stays whole.
void WriteIniValue(std::string_view section, std::string_view key, std::string_view value,
                   const std::filesystem::path& filePath);
// A number is stored as its decimal text.
void WriteIniValue(std::string_view section, std::string_view key, long long value,
                   const std::filesystem::path& filePath);
// Sets each key in turn, as WriteIniValue does, in one rewrite of the file; but a file that
// cannot be read or written throws std::filesystem::filesystem_error, naming the file and the
// reason, and is left as it was. For the writes whose loss the user must be told of.
using IniValues = std::vector<std::pair<std::string, std::string>>;
void StoreIniValues(std::string_view section, const IniValues& values,
                    const std::filesystem::path& filePath);

// The text after the first startMarker up to endMarker (or the next CR LF, or the end);
// empty text when startMarker is absent. Markers match without regard to case.
std::string ExtractBetween(std::string_view text, std::string_view startMarker,
                           std::string_view endMarker);

}  // namespace settings
