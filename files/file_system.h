// File-system services of the program: existence tests, copies, deletions, sizes and whole-file
// text, over std::filesystem.
//
// Every failure throws std::filesystem::filesystem_error carrying the path and the reason
// (code().message()), so that a failing step ends the caller's action there and the caller can
// tell the user which file failed and why.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace files {

// Reasons of the program's own that the operating system has no code for.
enum class FileError {
    SameFile = 1,        // a copy whose source and destination are one file
    NotAFile,            // a folder where a file was expected
    SpecialFile,         // a device, pipe or socket (or a link to one) where a file was expected
    ChangedWhileCopied,  // the source was written to, cut or grown while it was copied
    ChangedSinceSeen,    // the source is no longer the file the caller looked at
};
const std::error_category& FileErrorCategory();
std::error_code make_error_code(FileError error);

// Which file a path names and the state of its content: a file replaced by another (a rename
// over it) has another identity, and so has one written to since, or whose size changed.
struct FileIdentity {
    std::uint64_t device = 0;    // the device, or on Windows the volume's serial number
    std::uint64_t file = 0;      // the inode, or on Windows the file ID
    std::uint64_t fileHigh = 0;  // the upper half of a 128-bit Windows file ID; 0 elsewhere
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's own units
    std::int64_t changed = 0;   // the change time of the file's data or attributes
    bool operator==(const FileIdentity& other) const = default;
    // Whether both name one file, whatever its content now (a hard or symbolic link, the same
    // path).
    bool sameFileAs(const FileIdentity& other) const {
        return device == other.device && file == other.file && fileHigh == other.fileHigh;
    }
};

// The identity of the file the path names, links followed. Fails for a missing file.
FileIdentity IdentifyFile(const std::filesystem::path& path);

// True exactly when a regular file (or a link to one) of that path exists; false for a folder, a
// device, pipe or socket, and empty text. Never throws.
bool FileExists(const std::filesystem::path& path) noexcept;

// True exactly when a folder of that path exists; false for an empty path. Never throws.
bool FolderExists(const std::filesystem::path& path) noexcept;

// True when both paths name the same file (the same path, a hard link, a symbolic link).
// False when either does not exist. Never throws.
bool SameFile(const std::filesystem::path& first, const std::filesystem::path& second) noexcept;

// Copies source to destination, replacing a file of that name (overwrite) without a question.
// The copy is written to a temporary file beside the destination, flushed to disk and renamed
// over it, so the destination is either its old self or a whole copy, never a torn one. Where
// the folder takes no new file but the destination may be written, the copy is written into it
// in place, its old bytes kept and put back if the writing fails. A replaced file keeps its
// permissions (on Windows its folder's, as any new file there); a new one gets those of any new
// file, never the source's set-user-ID or set-group-ID bits. A destination that is a symbolic
// link is written through, the link kept. Temporary files that an earlier run left behind in the
// destination folder (a crash, a kill) are removed first. Fails for a missing source, a missing
// destination folder, a read-only or immutable destination, a destination that exists while
// overwrite is false, a source or destination that is not a regular file (a folder, a device, a
// pipe, a socket, or a link to one), and a source that is the destination itself.
//
// What is written is the source byte for byte as it was from the start of the copy to its end:
// the source is read from one open handle (on Windows with other writers shut out), and a source
// that changed meanwhile (its size, its times, or where the file system's clock is too coarse to
// tell, its bytes read again) fails with FileError::ChangedWhileCopied, the destination as it was.
struct CopyOptions {
    // The source must be this very file, unchanged: the photo as the user saw it. Anything else
    // fails with FileError::ChangedSinceSeen before a byte is written.
    const FileIdentity* expectedSource = nullptr;
    // Told after each piece written with the bytes so far; where a test changes the source in
    // the middle of a copy.
    std::function<void(std::uint64_t copied)> afterPiece;
    // Told with the destination's path once the copy is flushed, just before it takes the place
    // of an existing destination: where the old file is given a second name to undo the copy by.
    std::function<void(const std::filesystem::path& destination)> beforeReplacing;
};
void CopyFile(const std::filesystem::path& source, const std::filesystem::path& destination,
              bool overwrite = true, const CopyOptions& options = {});

// Gets a folder ready for the copies to come, as the first copy into it would: removes what
// earlier runs left there, and learns what its file system needs of a rename, so that on a share
// the first copy spends no round trip on either. Never throws.
void PrepareForCopies(const std::filesystem::path& folder) noexcept;

// Removes the file for good. Fails for a missing file, a folder, a device, pipe or socket (or a
// link to one), and a read-only or immutable file.
void DeleteFile(const std::filesystem::path& path);

// The file's size in bytes. Fails for a missing file, and for one that is not a regular file.
std::uintmax_t FileSize(const std::filesystem::path& path);

// When the file was last written. Fails for a missing file.
std::chrono::system_clock::time_point LastWriteTime(const std::filesystem::path& path);

// The names of the files in the folder whose names end in `extension` (".jpg"), letter case
// aside, leaving out folders and hidden (on Windows also system) files; sorted by name, letter
// case aside. Fails when the folder cannot be read.
std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& folder,
                                             std::string_view extension);

// The whole content of the file, byte for byte. Fails when it is missing, cannot be read, is not
// a regular file (or a link to one: a FIFO or a device is refused without waiting on it), or
// holds more than maxBytes ("File too large"), which it never reads past.
std::string ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes);
// The first maxBytes of the file, or all of it when it is shorter. Fails as ReadWholeFile does,
// except that a longer file is read only that far.
std::string ReadFileStart(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces the file's whole content with the bytes, as CopyFile replaces a file: through a
// temporary file beside it that is flushed and renamed over it, or in place where its folder
// takes no new file. On failure the old file stays whole and no temporary file is left behind.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Writes a new file of the bytes, flushed to the disk when asked, where no file has that name
// (fails then). Cheaper than WriteFileAtomically for a file no one has seen yet: a file cut short
// by a crash is never one that was there before. On failure nothing is left of it.
void WriteNewFile(const std::filesystem::path& path, std::string_view bytes, bool flush);

// Whether the file may be written: it exists, is a regular file, and is not read-only by its own
// permissions or attributes nor refused to this user. Never throws.
bool FileIsWritable(const std::filesystem::path& path) noexcept;

// Whether a new file can be made in the folder, found by making one and removing it. Never throws.
bool FolderTakesNewFiles(const std::filesystem::path& folder) noexcept;

}  // namespace files

template <>
struct std::is_error_code_enum<files::FileError> : std::true_type {};
