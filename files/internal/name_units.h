// A name as UTF-16 code units and back, exactly, for what works on its letters: the letter-case
// rule and the window's QString text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace files::internal {

// On Windows the name's own UTF-16. A POSIX name is bytes, UTF-8 as a rule but not always: each
// byte that is not part of a well-formed UTF-8 sequence becomes the lone surrogate U+DC00 + byte
// (which UTF-8 never decodes to) and turns back into that byte. That is the one thing
// std::filesystem::path cannot do for us: its own conversion refuses such a name, and a QString
// has no other way to hold it.
std::u16string Utf16Of(const std::filesystem::path& path);
std::filesystem::path PathOfUtf16(std::u16string_view text);

}  // namespace files::internal
