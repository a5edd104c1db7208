// The file work of copying, deleting and removing identical new images: plain C++ over the
// platform's file services, with no widgets and no questions. Each action returns what it did
// and, when a step failed, the failure that ended it there; what was done before stays done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "files/claim.h"
#include "files/file_system.h"
#include "files/paths.h"

namespace file_actions {

class UndoJournal;

// A name or a folder as the failures quote it: "a.jpg", the name exactly as the path spells it.
files::NameText Quoted(const std::filesystem::path& name);

// Why an action was refused before it touched any file.
enum class Refusal {
    NoHeadshotFolder = 1,   // the headshot folder is not set
    HeadshotFolderMissing,  // it is set, but no such folder exists
    SameFolder,             // the folder of new images is the headshot folder itself
};
const std::error_category& RefusalCategory();
std::error_code make_error_code(Refusal refusal);

// The step that ended an action: what was being done, in the user's words
// (Could not copy "a.jpg" to "/photos/heads"), its names exactly as the paths spell them, and the
// failure with its path and reason.
struct Failure {
    files::NameText what;
    std::filesystem::filesystem_error error;
};

// Told before each step of a long action how many of how many steps are done; answers false
// to stop the action there (the person cancelled), with what was done before kept.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// How a deletion takes a file away: empty for good (files::DeleteFile); the window passes the
// move to the desktop's trash where the user asked for it. Throws
// std::filesystem::filesystem_error, the file left where it was, when it cannot.
using Discard = std::function<void(const std::filesystem::path& file)>;

struct CopyOutcome {
    std::filesystem::path headshotCopy;  // the copy in the headshot folder, once it is made
    bool additionalCopyMade = false;
    std::optional<Failure> failure;
};

// Copies the new image into the headshot folder, replacing its counterpart there (under the
// counterpart's own name, which may differ in letter case: files/counterpart.h), and then into
// additionalFolder the same way when that is not empty and names a folder that exists (a folder
// removed meanwhile is skipped without a word). Refuses to copy while the headshot folder is not
// set or does not exist, rather than copying to the root of the file system, and fails with the
// reason where a folder cannot be looked in for the counterpart. Every copy is atomic
// (files::CopyFile), so a failure leaves the destination as it was. When only the second copy
// fails, the failure says that the headshot was replaced, and headshotCopy is set.
// The bytes copied are the new image as it was from the start to the end of each copy; with
// `shown`, the new image must also still be that very file, unchanged, as the user saw it
// (files::CopyOptions), or nothing is copied.
CopyOutcome CopyNewImage(const std::filesystem::path& newImageFolder,
                         const std::filesystem::path& newImageName,
                         const std::filesystem::path& headshotFolder,
                         const std::filesystem::path& additionalFolder,
                         const files::FileIdentity* shown = nullptr,
                         UndoJournal* journal = nullptr);

struct BatchOutcome {
    std::vector<std::filesystem::path>
        copied;  // the names whose headshot copy was made, in no order
    std::vector<Failure> failures;
    bool cancelled = false;
};

// Copies each new image as CopyNewImage does, several at a time (each copy waits for the disk
// to take its data, and the others go on meanwhile), as one step of the journal. `progress` is
// told from the calling thread; a cancel lets the copies under way finish and starts no more.
BatchOutcome CopyNewImages(const std::filesystem::path& newImageFolder,
                           const std::vector<std::filesystem::path>& names,
                           const std::filesystem::path& headshotFolder,
                           const std::filesystem::path& additionalFolder,
                           const Progress& progress = {}, UndoJournal* journal = nullptr,
                           unsigned threads = 4);

struct ListEntry {
    std::filesystem::path name;
    bool selected = false;
};

struct DeleteOutcome {
    std::vector<std::filesystem::path> deleted;  // in the order they were deleted
    // The smallest index deleted; 0 when nothing was.
    int lowestDeletedIndex = 0;
    bool cancelled = false;
    std::optional<Failure> failure;
};

// Deletes the file of every selected entry from the folder, from the last entry to the first,
// and stops at the first deletion that fails. Each file is claimed in the folder as opened at the
// start (files/claim.h), so a folder renamed or replaced by a link meanwhile redirects nothing,
// and a folder, pipe or device that took an entry's name is never deleted.
DeleteOutcome DeleteSelected(const std::filesystem::path& folder,
                             const std::vector<ListEntry>& entries, const Progress& progress = {},
                             const files::ClaimHook& hook = {}, UndoJournal* journal = nullptr,
                             const Discard& discard = {});

// True when both files have the same size in bytes. Throws when either is missing.
bool CompareFileSize(const std::filesystem::path& file1, const std::filesystem::path& file2);

// The reason the removal of identical files must not run for these folders, if there is one.
std::optional<Failure> CheckRemoval(const std::filesystem::path& headshotFolder,
                                    const std::filesystem::path& newImageFolder);

struct RemovalOutcome {
    std::vector<std::filesystem::path> removed;  // in list order
    // Found identical, but kept: the headshot changed between the comparison and the deletion
    // (another file renamed over it, a write), so the new image may be the last copy of what
    // the headshot held. In list order.
    std::vector<std::filesystem::path> changed;
    // Kept, but not under its own name: another file took the name while the new image was
    // claimed and compared, and stays there. In list order.
    struct Renamed {
        std::filesystem::path name;
        std::filesystem::path keptAs;
    };
    std::vector<Renamed> renamed;
    // Entries that could not be looked at, compared or deleted: gone since the list was read, a
    // folder, pipe or device in a photo's place, a read-only photo. The removal goes on past
    // each. In list order.
    std::vector<Failure> failures;
    bool cancelled = false;
    // The removal was refused (CheckRemoval), or its folders could not be opened.
    std::optional<Failure> failure;
};

// Deletes every new image whose counterpart (its headshot by the pair rule, files/counterpart.h)
// has the same size and the same bytes. Both folders are opened once, and every step is in them.
// A new image of the same size is claimed first (files/claim.h), then compared with the headshot
// through those handles, and deleted only if the comparison of the very file claimed found it
// identical and the headshot compared is still the file of that name, unchanged; otherwise it is
// given back. A new image that is the very file of its counterpart (a hard or symbolic link) is
// never deleted. `hook` runs at each step, with the name. Refused as CheckRemoval says.
RemovalOutcome RemoveIdenticals(const std::filesystem::path& headshotFolder,
                                const std::filesystem::path& newImageFolder,
                                const std::vector<std::filesystem::path>& names,
                                const Progress& progress = {}, const files::ClaimHook& hook = {},
                                UndoJournal* journal = nullptr, const Discard& discard = {});

// For each name, whether the headshot folder holds its counterpart (files/counterpart.h). With no
// headshot folder set, nothing has a counterpart. Throws std::filesystem::filesystem_error when
// the folder cannot be read: that is not "no counterpart".
std::vector<bool> HaveCounterparts(const std::filesystem::path& headshotFolder,
                                   const std::vector<std::filesystem::path>& names);

}  // namespace file_actions

template <>
struct std::is_error_code_enum<file_actions::Refusal> : std::true_type {};
