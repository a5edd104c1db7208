// Folders opened once and files claimed in them: the ground of every step that deletes a photo,
// so that the file deleted is the very file that was checked, whatever another program does to
// the names and folders meanwhile.
//
// On POSIX systems a folder is an open directory descriptor and every step is relative to it, so
// a folder renamed or replaced by a link after it was opened redirects nothing. A claim renames
// the file to a private name in its own folder (never replacing anything), so that nothing that
// reaches for the file by its name can change it while it is compared, and nothing renamed over
// its name is taken for it. On Windows a folder is held open without leave to rename or delete
// it, and a claim is the file held open with the right to delete it and other writers shut out,
// deleted through that handle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/file_system.h"

namespace files {

// A folder opened once. Throws std::filesystem::filesystem_error when it cannot be opened.
class FolderHandle {
public:
    explicit FolderHandle(const std::filesystem::path& path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder itself, as it was opened.
    FileIdentity identity() const;
    std::intptr_t native() const { return handle_; }

private:
    std::filesystem::path path_;
    std::intptr_t handle_;
};

// What a name in a folder is, links followed, looked at without opening it.
enum class EntryKind { Missing, Regular, Folder, Special };
struct EntryStatus {
    EntryKind kind = EntryKind::Missing;
    FileIdentity identity;  // when kind is Regular
    // When kind is Missing because the name could not be looked at (no access, a share gone),
    // not because nothing has it: why.
    std::error_code error;
};
EntryStatus StatusIn(const FolderHandle& folder, const std::filesystem::path& name) noexcept;

// A file of a folder, claimed for deletion. The constructor throws (the reason and the file's
// path) when the name is missing, is a folder, a device, a pipe or a socket, or cannot be
// claimed (on Windows: another program has it open for writing). A claim neither deleted nor put
// back is put back when it ends.
class Claim {
public:
    Claim(FolderHandle& folder, const std::filesystem::path& name);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    const std::filesystem::path& name() const { return name_; }
    // The claimed file as it is now, links followed.
    FileIdentity identity() const;
    // Whether the claimed file holds the same bytes as the file `name` of `other` (links
    // followed), read side by side through the handles: the answer is about the very files
    // opened. `otherIdentity`, when asked for, is that file's as it was opened. False, without
    // reading, when both are one file. Throws when either cannot be read.
    bool SameContentsAs(const FolderHandle& other, const std::filesystem::path& name,
                        FileIdentity* otherIdentity = nullptr);
    // Deletes the claimed file for good. Refuses a read-only file, as a deletion always has.
    void Delete();
    // Gives the file its name back. When another file has taken the name meanwhile, that file
    // stays and this one goes under a new, visible name beside it, which is returned; otherwise
    // the name is returned. Throws when neither can be done (the file then stays under its
    // private name, which the failure names).
    std::filesystem::path PutBack();
    // Moves the claimed file to `path`, on the same volume, never replacing a file there: the
    // deletion that can be undone. Throws when it cannot.
    void SetAside(const std::filesystem::path& path);

private:
    // Throws for a file a deletion must leave: read-only, or not this user's to change.
    void CheckDeletable() const;

    FolderHandle& folder_;
    std::filesystem::path name_;
    std::filesystem::path held_;  // the private name it has while claimed (POSIX)
    int descriptor_ = -1;
    bool settled_ = false;
};

// Files set aside so that an action can be undone stay on their own volume, in a hidden folder of
// the folder they were in (this name), so that setting one aside and putting it back are renames
// and no photo's bytes are copied.
inline const std::filesystem::path kAsideFolderName = u8".lunetra-undo";
// The session's notes on what it set aside, one file in its aside folder written through a
// handle held open: on a share a note is then one write, where a file of its own would cost the
// round trips of making one.
inline const std::filesystem::path kAsideNotesName = u8"notes";

// This session's place for files set aside from one folder: FOLDER/.lunetra-undo/SESSION, made
// hidden (and only for this user where the system has owners) and held for as long as this object
// lives (a lock file in it, locked on POSIX systems and held open on Windows), so that another
// session never takes what is in it for leftovers. Throws when it cannot be made or something
// else has its name.
class AsideFolder {
public:
    explicit AsideFolder(const std::filesystem::path& folder);
    ~AsideFolder();  // lets go; what is in it stays
    AsideFolder(const AsideFolder&) = delete;
    AsideFolder& operator=(const AsideFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& path() const { return path_; }
    // Adds the bytes to the end of the notes (kAsideNotesName); `flush`: on the disk before it
    // returns. Notes are written one at a time, from any thread.
    void note(std::string_view bytes, bool flush);
    // Tries, with files of its own, what its file system can do (second names, renames that
    // never replace), so that an action there later need not find out on a file it works on.
    // Never throws.
    void probe() noexcept;
    // Removes the lock and the folder itself if nothing but its notes is left in it.
    void removeIfEmpty() noexcept;

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::filesystem::path lockPath_;
    int lock_ = -1;
    std::mutex notesGuard_;
    int notes_ = -1;  // guarded by notesGuard_
};

// The session folders in FOLDER/.lunetra-undo that no running session holds: what a session that
// ended without tidying (a crash, a power cut) left there. Never throws.
std::vector<std::filesystem::path> AbandonedAsideFolders(
    const std::filesystem::path& folder) noexcept;
// Removes such a session folder once nothing but its lock and notes is left in it, and the
// folder of session folders once it is empty. Never throws.
void RemoveAbandonedAsideFolder(const std::filesystem::path& session) noexcept;

// Replaces `to` with `from` in one step, as a copy does.
void RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// The visible name a file is given back under where another file has taken its own:
// "name (kept).jpg", then "name (kept 2).jpg" for the second attempt, and so on.
std::filesystem::path KeptName(const std::filesystem::path& name, int attempt);

// Renames without ever replacing: false, with nothing changed, when `to` exists. Throws on any
// other failure.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves a file to a new name in this session's aside folder, where no other session writes and
// the name is new: as RenameNoReplace, but where the file system has no rename that refuses to
// replace, the rename is made without a look at the new name first, a round trip on a share.
bool MoveIntoAsideFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file a second name on its volume: false where the file system has no such names
// (FAT, exFAT, some shares). Throws on any other failure.
bool HardLink(const std::filesystem::path& existing, const std::filesystem::path& link);

// The steps of a deletion that acts on what it checked, for tests that play another program
// acting at each moment.
enum class ClaimStep {
    BeforeClaim,  // looked at by name, not yet claimed
    Claimed,      // claimed, not yet compared
    Compared,     // compared, not yet deleted
};
using ClaimHook = std::function<void(const std::filesystem::path& name, ClaimStep step)>;

}  // namespace files
