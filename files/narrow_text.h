// The narrow text of the settings file: the ANSI code page on Windows, UTF-8 elsewhere.
// The program's own text is UTF-8; these convert at the file's edge.
#pragma once

#include <string>
#include <string_view>

namespace files {

std::string NarrowToUtf8(std::string_view narrow);
// Characters that the narrow encoding cannot hold become the code page's default character.
std::string Utf8ToNarrow(std::string_view utf8);

}  // namespace files
