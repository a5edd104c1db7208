// File-system services of the program: existence tests, copies, deletions, sizes and whole-file
// text, over std::filesystem. Paths are UTF-8 text as the callers join them.
//
// Every failure throws std::filesystem::filesystem_error carrying the path and the reason
// (code().message()), so that a failing step ends the caller's action there and the caller can
// tell the user which file failed and why.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace files {

// Reasons of the program's own that the operating system has no code for.
enum class FileError {
    SameFile = 1,  // a copy whose source and destination are one file
    NotAFile,      // a folder (or other non-file) where a file was expected
};
const std::error_category& FileErrorCategory();
std::error_code make_error_code(FileError error);

// True exactly when a file (not a folder) of that path exists; false for empty text. Never throws.
bool FileExists(std::string_view path) noexcept;

// True exactly when a folder of that path exists; false for empty text. Never throws.
bool FolderExists(std::string_view path) noexcept;

// True when both paths name the same file (the same path, a hard link, a symbolic link).
// False when either does not exist. Never throws.
bool SameFile(std::string_view first, std::string_view second) noexcept;

// Copies source to destination, replacing a file of that name (overwrite) without a question.
// The copy is written to a temporary file beside the destination, flushed to disk and renamed
// over it, so the destination is either its old self or a whole copy, never a torn one. A
// replaced file keeps its permissions (on Windows its folder's, as any new file there). A
// destination that is a symbolic link is written through, the link kept. Fails for a missing
// source, a missing destination folder, a read-only or immutable destination, a destination that
// exists while overwrite is false, and a source that is the destination itself.
void CopyFile(std::string_view source, std::string_view destination, bool overwrite = true);

// Removes the file for good. Fails for a missing file, a folder, and a read-only or immutable file.
void DeleteFile(std::string_view path);

// The file's size in bytes. Fails for a missing file.
std::uintmax_t FileSize(std::string_view path);

// When the file was last written. Fails for a missing file.
std::chrono::system_clock::time_point LastWriteTime(std::string_view path);

// The names of the files in the folder whose names end in `extension` (".jpg"), letter case
// aside, leaving out folders and hidden (on Windows also system) files; sorted by name, letter
// case aside. Fails when the folder cannot be read.
std::vector<std::string> ListFiles(std::string_view folder, std::string_view extension);

// The whole content of the file, byte for byte. Fails when it is missing or cannot be read.
std::string ReadWholeFile(std::string_view path);

// Replaces the file's whole content with the bytes, through a temporary file beside it that is
// flushed and renamed over it; a file that exists keeps its permissions, and a symbolic link is
// written through. On failure the old file stays whole and no temporary file is left behind.
void WriteFileAtomically(std::string_view path, std::string_view bytes);

}  // namespace files

template <>
struct std::is_error_code_enum<files::FileError> : std::true_type {};
