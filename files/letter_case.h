// Names compared without regard to letter case, as Windows' file systems compare them.
#pragma once

#include <filesystem>

namespace files {

// The code point with Unicode's simple case folding applied (CaseFolding.txt, statuses C and S:
// one code point for one, so "Straße" stays apart from "STRASSE", as on NTFS); any other code
// point, a lone surrogate among them, is itself.
char32_t FoldCase(char32_t code);

// A name folded code point by code point; bytes of a POSIX name that are not UTF-8 are kept as
// they are. Two names that fold to the same path differ in letter case only.
std::filesystem::path FoldCase(const std::filesystem::path& name);

}  // namespace files
