// The settings file's rules applied to its text: finding a value and setting one, with no file
// access, so that the rules can be checked on any text (tests, fuzzing) and the file routines stay
// thin. The text is the file's own bytes; names, keys and values are in the same encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The value of key in section, or nothing when the section or the key is missing.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// The text with key set to value in section; the section is added at the end when missing.
// Everything outside the section's text is kept byte for byte.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace settings
