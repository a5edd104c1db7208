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
#include <string_view>
#include <system_error>
#include <vector>

namespace file_actions {

// Why an action was refused before it touched any file.
enum class Refusal {
    NoHeadshotFolder = 1,   // the headshot folder is not set
    HeadshotFolderMissing,  // it is set, but no such folder exists
    SameFolder,             // the folder of new images is the headshot folder itself
};
const std::error_category& RefusalCategory();
std::error_code make_error_code(Refusal refusal);

// The step that ended an action: what was being done, in the user's words
// (Could not copy "a.jpg" to "/photos/heads"), and the failure with its path and reason.
struct Failure {
    std::string what;
    std::filesystem::filesystem_error error;
};

// Told before each step of a long action how many of how many steps are done; answers false
// to stop the action there (the person cancelled), with what was done before kept.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// How a deletion takes a file away: empty for good (files::DeleteFile); the window passes the
// move to the desktop's trash where the user asked for it. Throws
// std::filesystem::filesystem_error, the file left where it was, when it cannot.
using Discard = std::function<void(const std::string& file)>;

struct CopyOutcome {
    std::string headshotCopy;  // the copy in the headshot folder, once it is made
    bool additionalCopyMade = false;
    std::optional<Failure> failure;
};

// Copies the new image into the headshot folder, replacing a file of that name, and then into
// additionalFolder when that is not empty and names a folder that exists (a folder removed
// meanwhile is skipped without a word). Refuses to copy while the headshot folder is not set or
// does not exist, rather than copying to the root of the file system. Every copy is atomic
// (files::CopyFile), so a failure leaves the destination as it was. When only the second copy
// fails, the failure says that the headshot was replaced, and headshotCopy is set.
CopyOutcome CopyNewImage(std::string_view newImageFolder, std::string_view newImageName,
                         std::string_view headshotFolder, std::string_view additionalFolder);

struct ListEntry {
    std::string name;
    bool selected = false;
};

struct DeleteOutcome {
    std::vector<std::string> deleted;  // in the order they were deleted
    // The smallest index deleted; 0 when nothing was.
    int lowestDeletedIndex = 0;
    bool cancelled = false;
    std::optional<Failure> failure;
};

// Deletes the file of every selected entry from the folder (as `discard` says), from the last
// entry to the first, and stops at the first deletion that fails.
DeleteOutcome DeleteSelected(std::string_view folder, const std::vector<ListEntry>& entries,
                             const Progress& progress = {}, const Discard& discard = {});

// True when both files have the same size in bytes. Throws when either is missing.
bool CompareFileSize(std::string_view file1, std::string_view file2);

// The reason the removal of identical files must not run for these folders, if there is one.
std::optional<Failure> CheckRemoval(std::string_view headshotFolder,
                                    std::string_view newImageFolder);

struct RemovalOutcome {
    std::vector<std::string> removed;  // in list order
    // Found identical, but kept: the headshot or the new image changed between the comparison and
    // the deletion (another file renamed over it, a write), so what was compared is not what
    // would have been deleted. In list order.
    std::vector<std::string> changed;
    bool cancelled = false;
    std::optional<Failure> failure;
};

// Runs for each new image found identical, after the comparison and before the deletion, with
// its name: where a test changes the files, as another program might at that moment.
using BeforeDeletion = std::function<void(const std::string& name)>;

// Deletes every new image whose counterpart (the file of the same name in the headshot folder)
// has the same size and the same bytes. Sizes are compared first, contents only for files of
// equal size. A new image is deleted only if, at that moment, both paths still name the very
// files that were compared, unchanged (the same file, size, modification and change time);
// otherwise it is kept and listed in `changed`. A new image that is the very file of its
// counterpart (a hard or symbolic link) is never deleted. Refused as CheckRemoval says;
// otherwise stops at the first step that fails.
RemovalOutcome RemoveIdenticals(std::string_view headshotFolder, std::string_view newImageFolder,
                                const std::vector<std::string>& names,
                                const Progress& progress = {},
                                const BeforeDeletion& beforeDeletion = {},
                                const Discard& discard = {});

// For each name, whether the headshot folder holds a file of that name. With no headshot folder
// set, nothing has a counterpart.
std::vector<bool> HaveCounterparts(std::string_view headshotFolder,
                                   const std::vector<std::string>& names);

}  // namespace file_actions

template <>
struct std::is_error_code_enum<file_actions::Refusal> : std::true_type {};
