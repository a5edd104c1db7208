// The narrow text of the settings file: the ANSI code page on Windows, UTF-8 elsewhere.
// The program's own text is UTF-8; these convert at the file's edge.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace files {

std::string NarrowToUtf8(std::string_view narrow);
// Characters that the narrow encoding cannot hold become the code page's default character.
std::string Utf8ToNarrow(std::string_view utf8);

// Whether the narrow encoding spells the text exactly, so that it reads back as itself.
bool NarrowSpells(std::string_view text);

// A path as the settings file can keep it (UTF-8 text, which the file's edge makes narrow) so
// that it still names that very file or folder: the path itself where the narrow encoding spells
// it exactly; otherwise its short (8.3) form, plain ASCII, where the volume keeps one and it
// names the same file; nothing where neither does. A best-fit spelling ("Lodz" for "Łódź") is
// never an answer: it may name another folder. On POSIX systems a path's bytes are kept as they
// are, UTF-8 or not.
std::optional<std::string> NarrowPathOf(const std::filesystem::path& path);

// A path read back from the settings file (UTF-8 text) as the program uses it: a short form with
// its long names back, so that messages and the window show the folder's own name. Empty for a
// value that the narrow encoding did not spell exactly (it names nothing for certain).
std::filesystem::path PathFromNarrow(std::string_view stored);

}  // namespace files
