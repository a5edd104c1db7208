// The few file operations that differ between Windows and POSIX systems, behind one interface;
// native_file_posix.cpp and native_file_windows.cpp implement it, and CMake picks one.
// Every failure throws std::filesystem::filesystem_error naming the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/claim.h"
#include "files/file_system.h"

namespace files::native {

// Closes a descriptor, ignoring failures (SyncAndClose is where they matter).
void CloseDescriptor(int descriptor) noexcept;

// An open file descriptor, closed when it goes out of scope.
class File {
public:
    explicit File(int descriptor = -1) : descriptor_(descriptor) {}
    File(File&& other) noexcept : descriptor_(other.release()) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { reset(-1); }

    int descriptor() const { return descriptor_; }
    int release() {
        const int d = descriptor_;
        descriptor_ = -1;
        return d;
    }

private:
    void reset(int descriptor) noexcept {
        if (descriptor_ >= 0) {
            CloseDescriptor(descriptor_);
        }
        descriptor_ = descriptor;
    }

    int descriptor_;
};

// What a path names, links followed.
enum class Kind { Missing, Regular, Folder, Special };
Kind KindOf(const std::filesystem::path& path) noexcept;

// Opens a regular file (or a link to one) for reading. A folder fails with EISDIR, a device,
// pipe or socket with FileError::SpecialFile, without ever waiting for a pipe's writer.
File OpenForReading(const std::filesystem::path& path);
// Opens a regular file to copy it: as for reading, and on Windows with other writers shut out
// for as long as it is open (a file another program is writing fails as in use).
File OpenForCopying(const std::filesystem::path& path);
// Opens a regular file for reading and writing in place, its content kept.
File OpenForUpdating(const std::filesystem::path& path);

// Creates a new, empty file named NewTemporaryName() in the folder, held so that
// RemoveIfAbandoned leaves it alone while it is open. A new file's permissions are those of any
// new file there: 0666 less the user's file-creation mask, which the system applies.
File CreateTemporaryIn(const std::filesystem::path& folder, std::filesystem::path& created);
// Creates a new file for writing, only for this user where the system has owners; fails when
// anything has that name.
File CreateNew(const std::filesystem::path& path);
// Removes a temporary file that no running program holds open any more (one left by a crash).
void RemoveIfAbandoned(const std::filesystem::path& path) noexcept;

// Reads up to size bytes; 0 at the end of the file.
std::size_t Read(File& file, char* buffer, std::size_t size, const std::filesystem::path& path);

// Writes every byte or throws: a short write (a full disk) is a failure, not a partial success.
void WriteAll(File& file, const char* data, std::size_t size, const std::filesystem::path& path);

// Moves to the start of the file, and cuts it (or lengthens it) to `size` bytes.
void Rewind(File& file, const std::filesystem::path& path);
void Truncate(File& file, std::uint64_t size, const std::filesystem::path& path);

// A file whose permissions a new file is to take: its kind and those permissions, looked at
// together (on a share each look is a round trip).
struct Model {
    Kind kind = Kind::Missing;
    std::uint32_t mode = 0;  // POSIX permission bits; 0 on Windows
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};
Model ModelOf(const std::filesystem::path& path) noexcept;

// Gives the open file, new and made by CreateTemporaryIn, the permissions (and, where allowed,
// the owner) of `model`, less the set-user-ID and set-group-ID bits, which a copy must never
// carry. `path` names the file in messages, and its folder is the one whose file system is
// remembered when it shows modes of its own making.
void TakePermissions(File& file, const Model& model, const std::filesystem::path& path);

// Flushes the file's data to the disk; the second also closes it. Both report failures.
void Sync(File& file, const std::filesystem::path& path);
void SyncAndClose(File& file, const std::filesystem::path& path);

// Throws when the existing file must not be changed: read-only by its own permission bits or
// attributes (whoever asks, root included), not writable by this user, or immutable.
void CheckWritable(const std::filesystem::path& path);

// Which file is open, or which file the path names (links followed), and the state of its
// content.
FileIdentity IdentityOf(File& file, const std::filesystem::path& path);
FileIdentity IdentityOf(const std::filesystem::path& path);

struct FolderEntry {
    std::filesystem::path name;
    bool isFile = false;  // a regular file, or a link to one
    bool hidden = false;  // a dot file, or on Windows the hidden or system attribute
};

// The entries of a folder, in no particular order. Throws when it cannot be read.
std::vector<FolderEntry> ReadFolder(const std::filesystem::path& folder);

// Learns whether the folder's file system keeps its folders on another machine (a share's
// server), where a sync of the folder after a rename reaches no disk of this one and is only a
// round trip; the renames into it then leave the folder's keeping to the server. Never throws.
void LearnAboutFolder(const std::filesystem::path& folder) noexcept;

// Renames `from` over `to` in one step, replacing it, and makes the rename durable.
void ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to` where no file has that name, and makes the rename durable; false, with
// nothing changed, where one has.
bool PlaceNew(const std::filesystem::path& from, const std::filesystem::path& to);

// Opens the file `name` of the folder for reading, links followed, as OpenForReading does.
File OpenIn(const FolderHandle& folder, const std::filesystem::path& name);

// Whether two open files hold the same bytes from where they stand to their ends, read side by
// side; stops at the first difference (same_contents.cpp).
bool SameBytes(File& first, const std::filesystem::path& firstPath, File& second,
               const std::filesystem::path& secondPath);

// Whether the file's times are kept to the second or coarser (FAT, exFAT, ext4 with small inodes,
// many shares): a write within the same second then leaves its times as they were.
bool StampsAreCoarse(const FileIdentity& identity);

// Makes the folder where files are set aside, hidden and private, unless it is there; refuses
// anything but a folder of its own under that name (a link, a junction). Returns the path.
std::filesystem::path MakeAsideFolder(const std::filesystem::path& path);

// The name under which the path's folder keeps the file: on Windows, whose file systems ignore
// letter case, the spelling on the disk, which may differ from the path's; elsewhere the path's
// own last name. Throws when there is no such file.
std::filesystem::path StoredName(const std::filesystem::path& path);

// The path in its short (8.3) form, every name of it that has one replaced by that, as Windows
// keeps them on volumes that make short names; the path unchanged where none has one (and on
// other systems). Empty when the path cannot be looked up.
std::filesystem::path ShortPathOf(const std::filesystem::path& path) noexcept;
// The other way round: every short name replaced by the long one it stands for.
std::filesystem::path LongPathOf(const std::filesystem::path& path) noexcept;

// Shared by both systems (file_system.cpp): the name a temporary file gets, ".lunetra-" and six
// letters or digits and ".tmp", short enough that it fits wherever the file it stands for fits;
// and whether a name is one of them.
std::filesystem::path NewTemporaryName();
bool IsTemporaryName(const std::filesystem::path& name);
// The private name a claimed file has in its folder: ".lunetra-" and six letters or digits and
// ".claim", which no tidying removes and no listing of photos shows.
std::filesystem::path NewClaimName();
// The visible name a claimed file is given back under when another file has taken its own:
// "name (kept).jpg", then "name (kept 2).jpg" for the second attempt, and so on.
std::filesystem::path KeptName(const std::filesystem::path& name, int attempt);

}  // namespace files::native
