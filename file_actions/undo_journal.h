// The session's undo journal: what each action replaced or deleted, set aside on its own volume
// (files::kAsideFolderName, a hidden folder in the folder the file was in), so that undoing an
// action is a rename and costs no copy of a photo's bytes. What is set aside is deleted for good
// when the session ends; what a session that ended without that (a crash, a power cut) left
// behind is found at the next start and put back or deleted, as the user says.
//
// Each file set aside has a note naming where it came from, written before the file is moved, so
// that nothing set aside is ever without its name: a record in the session's notes
// (files::kAsideNotesName), or, as earlier versions kept them, a file of its own beside it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "file_actions/file_actions.h"
#include "files/claim.h"
#include "files/file_system.h"

namespace file_actions {

// One file an action changed, and what undoing it needs.
struct UndoEntry {
    enum class Kind {
        Deleted,   // the file was deleted: it is `aside` now
        Replaced,  // a copy took its place: the old file is `aside`, the copy is `placed`
        Created,   // a copy was made where no file was: the copy is `placed`
    };
    Kind kind = Kind::Deleted;
    std::filesystem::path folder;  // the folder it is in (or was in)
    std::filesystem::path name;    // its name there
    std::filesystem::path aside;   // the path of the file set aside; empty for Created
    files::FileIdentity placed;    // the copy under the name, for Replaced and Created
    bool notedApart = false;       // its note is a file of its own beside it (an earlier version's)
};

struct UndoOutcome {
    files::NameText what;                         // the step undone, in the user's words
    std::vector<std::filesystem::path> restored;  // names back as they were
    std::vector<Failure> failures;  // what could not be undone, and why; nothing overwritten
};

// Its actions may run on several threads at once; undo and discard run alone.
class UndoJournal {
public:
    UndoJournal() = default;
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;

    // Makes this session's aside folder in `folder` ahead of the first action there, and learns
    // what its file system can do, so that on a share the first Replace spends none of its round
    // trips on that. Never throws: an action that needs the folder makes it then, and tells why
    // it cannot.
    void prepare(const std::filesystem::path& folder) noexcept;

    // A step is one action (a Replace with its second copy, a Delete of several photos, a
    // removal, a batch): undone as one. `what` says it in the user's words ("Replace "a.jpg"").
    // Steps begun within a step belong to it: a batch of copies is one step.
    void begin(files::NameText what);
    void end();

    // Moves the claimed file aside instead of deleting it, and records it in the open step.
    void setAside(files::Claim& claim, const std::filesystem::path& folder);
    // Copy options that give the old destination a second name aside before the copy takes its
    // place; `record` then records the copy once it is made.
    files::CopyOptions keepingOld(files::CopyOptions options);
    void recordCopy(const std::filesystem::path& destination);
    // The copy to `destination` failed: what keepingOld set aside for it goes back or goes.
    void abandonCopy(const std::filesystem::path& destination) noexcept;

    bool canUndo() const { return !steps_.empty(); }
    // The step an undo would take back; empty when there is none.
    files::NameText nextUndo() const;
    std::size_t steps() const { return steps_.size(); }

    // Takes back the last step: each file put back under its name, last change first. A file
    // whose name has been taken since, or whose copy has changed since, stays as it is and is
    // told; nothing is ever overwritten but the copy the step itself made.
    UndoOutcome undo();

    // Deletes for good everything set aside, and the aside folders it leaves empty.
    void discard() noexcept;

private:
    struct Step {
        files::NameText what;
        std::vector<UndoEntry> entries;
    };
    // This session's aside folder in `folder`, made at the first call; `made`, where given, is
    // set when this call made it.
    files::AsideFolder& asideFor(const std::filesystem::path& folder, bool* made = nullptr);
    // The old destination set aside for a copy to `destination`, taken out of kept_.
    std::optional<UndoEntry> takeKept(const std::filesystem::path& destination);

    std::vector<Step> steps_;
    // The actions of one step may run on several threads at once (a batch of copies): what the
    // journal keeps is guarded, the file work of each is not held up by the others'.
    mutable std::mutex guard_;
    std::optional<Step> open_;
    int depth_ = 0;  // steps begun and not yet ended
    // The old destinations set aside by keepingOld, waiting for recordCopy or abandonCopy.
    std::vector<UndoEntry> kept_;
    // This session's aside folder in each folder it has set a file aside from.
    std::vector<std::unique_ptr<files::AsideFolder>> asides_;
};

// What a session that did not end properly left set aside in these folders.
std::vector<UndoEntry> FindLeftovers(const std::vector<std::filesystem::path>& folders);
// Puts each back under its name where the name is free (or, for a replaced file, where its name
// holds the copy recorded); what cannot be put back stays aside and is told.
UndoOutcome PutBackLeftovers(const std::vector<UndoEntry>& leftovers);
// Deletes them for good.
UndoOutcome DeleteLeftovers(const std::vector<UndoEntry>& leftovers);

}  // namespace file_actions
