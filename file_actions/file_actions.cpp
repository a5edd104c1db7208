#include "file_actions.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include "file_actions/undo_journal.h"
#include "files/claim.h"
#include "files/counterpart.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/reason_category.h"

namespace fs = std::filesystem;

namespace file_actions {
namespace {

using files::NameText;
using files::Words;

const char* Describe(Refusal reason) {
    switch (reason) {
        case Refusal::NoHeadshotFolder:
            return "The headshot folder is not set. Set it with \"Set Headshot Folder\" first";
        case Refusal::HeadshotFolderMissing:
            return "The headshot folder does not exist. Set it with \"Set Headshot Folder\" "
                   "first";
        case Refusal::SameFolder:
            return "The folder of new images is the headshot folder itself, where every "
                   "image would count as identical to itself";
    }
    return nullptr;
}

Failure Refused(NameText what, const fs::path& folder, Refusal refusal) {
    return {std::move(what), fs::filesystem_error("refused", folder, make_error_code(refusal))};
}

// Why the headshot folder cannot take part in an action, if it cannot. An empty folder would
// make every path a file in the root of the file system.
std::optional<Refusal> HeadshotFolderProblem(const fs::path& headshotFolder) {
    if (headshotFolder.empty()) {
        return Refusal::NoHeadshotFolder;
    }
    if (!files::FolderExists(headshotFolder)) {
        return Refusal::HeadshotFolderMissing;
    }
    return std::nullopt;
}

NameText CopyWhat(const fs::path& name, const fs::path& folder) {
    NameText what = Words("Could not copy ") + Quoted(name);
    if (!folder.empty()) {
        what += Words(" to ") + Quoted(folder);
    }
    return what;
}

// A copy replaces the photo's counterpart under the counterpart's own name, as Windows does: a
// second file beside it that differs in letter case only is one that Windows cannot tell apart.
// Throws when the folder cannot be looked in, rather than guess that no counterpart is there.
fs::path CopyDestination(const fs::path& folder, const fs::path& name) {
    const auto counterpart = files::FindCounterpart(folder, name);
    return files::JoinPath(folder, counterpart ? counterpart->name : name);
}

// The one step by which Delete and Remove Identical Files take a claimed file away: to the
// desktop's trash (given its name back first, so that the trash knows the photo by it, or the
// visible name it had to take beside a newcomer), set aside for undoing, or deleted for good.
void TakeAway(files::Claim& claim, const fs::path& folder, UndoJournal* journal,
              const Discard& discard) {
    if (discard) {
        discard(files::JoinPath(folder, claim.PutBack()));
    } else if (journal != nullptr) {
        journal->setAside(claim, folder);
    } else {
        claim.Delete();
    }
}

// Opens a step of the journal for one action, and closes it however the action ends.
class JournalStep {
public:
    JournalStep(UndoJournal* journal, NameText what) : journal_(journal) {
        if (journal_ != nullptr) {
            journal_->begin(std::move(what));
        }
    }
    ~JournalStep() {
        if (journal_ != nullptr) {
            journal_->end();
        }
    }
    JournalStep(const JournalStep&) = delete;
    JournalStep& operator=(const JournalStep&) = delete;

private:
    UndoJournal* journal_;
};

NameText DeleteWhat(const fs::path& name, const fs::path& folder) {
    return Words("Could not delete ") + Quoted(name) + Words(" from ") + Quoted(folder);
}

}  // namespace

NameText Quoted(const fs::path& name) {
    return Words("\"") + name.native() + Words("\"");
}

const std::error_category& RefusalCategory() {
    static const files::ReasonCategory<Refusal> category("lunetra-file-actions", Describe);
    return category;
}

std::error_code make_error_code(Refusal refusal) {
    return {static_cast<int>(refusal), RefusalCategory()};
}

CopyOutcome CopyNewImage(const fs::path& newImageFolder, const fs::path& newImageName,
                         const fs::path& headshotFolder, const fs::path& additionalFolder,
                         const files::FileIdentity* shown, UndoJournal* journal) {
    files::CopyOptions options;
    options.expectedSource = shown;
    if (journal != nullptr) {
        options = journal->keepingOld(std::move(options));
    }
    // One step for the journal however the copy ends: what was done is undone together.
    const JournalStep step(journal, Words("Copy ") + Quoted(newImageName));
    const auto copy = [&](const fs::path& from, const fs::path& to) {
        try {
            files::CopyFile(from, to, true, options);
        } catch (...) {
            if (journal != nullptr) {
                journal->abandonCopy(to);
            }
            throw;
        }
        if (journal != nullptr) {
            journal->recordCopy(to);
        }
    };
    CopyOutcome outcome;
    const auto refuse = [&](Refusal refusal) {
        outcome.failure = Refused(CopyWhat(newImageName, headshotFolder), headshotFolder, refusal);
        return outcome;
    };
    if (headshotFolder.empty()) {
        return refuse(Refusal::NoHeadshotFolder);
    }
    const fs::path source = files::JoinPath(newImageFolder, newImageName);
    fs::path headshotCopy;
    try {
        // A headshot found there says that the folder is there too: on a share each look is a
        // round trip, and the folder is looked at only where no headshot was found.
        const auto counterpart = files::FindCounterpart(headshotFolder, newImageName);
        if (!counterpart && !files::FolderExists(headshotFolder)) {
            return refuse(Refusal::HeadshotFolderMissing);
        }
        headshotCopy =
            files::JoinPath(headshotFolder, counterpart ? counterpart->name : newImageName);
        copy(source, headshotCopy);
    } catch (const fs::filesystem_error& error) {
        outcome.failure = Failure{CopyWhat(newImageName, headshotFolder), error};
        return outcome;
    }
    outcome.headshotCopy = headshotCopy;

    if (!files::FolderExists(additionalFolder)) {
        return outcome;
    }
    try {
        copy(source, CopyDestination(additionalFolder, newImageName));
        outcome.additionalCopyMade = true;
    } catch (const fs::filesystem_error& error) {
        // The person must not take the first copy for undone as well.
        outcome.failure =
            Failure{Words("Replaced the headshot ") + Quoted(newImageName) + Words(" in ") +
                        Quoted(headshotFolder) + Words(", but could not copy it to ") +
                        Quoted(additionalFolder),
                    error};
    }
    return outcome;
}

BatchOutcome CopyNewImages(const fs::path& newImageFolder, const std::vector<fs::path>& names,
                           const fs::path& headshotFolder, const fs::path& additionalFolder,
                           const Progress& progress, UndoJournal* journal, unsigned threads) {
    BatchOutcome outcome;
    const JournalStep step(journal,
                           Words("Replace " + std::to_string(names.size()) + " headshots"));
    std::mutex guard;  // the outcome, the next name, and the progress told one at a time
    std::size_t next = 0;
    std::size_t done = 0;
    const auto take = [&]() -> std::optional<std::size_t> {
        const std::lock_guard lock(guard);
        if (outcome.cancelled || next >= names.size()) {
            return std::nullopt;
        }
        if (progress && !progress(done, names.size())) {
            outcome.cancelled = true;
            return std::nullopt;
        }
        return next++;
    };
    const auto work = [&] {
        while (const auto at = take()) {
            const CopyOutcome copy = CopyNewImage(newImageFolder, names[*at], headshotFolder,
                                                  additionalFolder, nullptr, journal);
            const std::lock_guard lock(guard);
            if (copy.failure) {
                outcome.failures.push_back(*copy.failure);
            }
            if (!copy.headshotCopy.empty()) {
                outcome.copied.push_back(names[*at]);
            }
            ++done;
        }
    };
    const auto count = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(1, names.size()));
    std::vector<std::jthread> workers;
    for (std::size_t i = 1; i < count; ++i) {
        workers.emplace_back(work);
    }
    work();
    return outcome;
}

DeleteOutcome DeleteSelected(const fs::path& folder, const std::vector<ListEntry>& entries,
                             const Progress& progress, const files::ClaimHook& hook,
                             UndoJournal* journal, const Discard& discard) {
    DeleteOutcome outcome;
    const auto total = static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const ListEntry& e) { return e.selected; }));
    if (total == 0) {
        return outcome;
    }
    std::optional<files::FolderHandle> opened;
    try {
        opened.emplace(folder);
    } catch (const fs::filesystem_error& error) {
        outcome.failure = Failure{Words("Could not delete from ") + Quoted(folder), error};
        return outcome;
    }
    const JournalStep step(
        journal,
        Words(total == 1 ? "Delete 1 photo" : "Delete " + std::to_string(total) + " photos"));
    // Downward, so that the lowest index is the last one set.
    for (auto i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        const ListEntry& entry = entries[static_cast<std::size_t>(i)];
        if (!entry.selected) {
            continue;
        }
        if (progress && !progress(outcome.deleted.size(), total)) {
            outcome.cancelled = true;
            return outcome;
        }
        try {
            if (hook) {
                hook(entry.name, files::ClaimStep::BeforeClaim);
            }
            files::Claim claim(*opened, entry.name);
            if (hook) {
                hook(entry.name, files::ClaimStep::Claimed);
            }
            TakeAway(claim, folder, journal, discard);
        } catch (const fs::filesystem_error& error) {
            outcome.failure = Failure{DeleteWhat(entry.name, folder), error};
            return outcome;
        }
        outcome.deleted.push_back(entry.name);
        outcome.lowestDeletedIndex = i;
    }
    return outcome;
}

bool CompareFileSize(const fs::path& file1, const fs::path& file2) {
    return files::FileSize(file1) == files::FileSize(file2);
}

std::optional<Failure> CheckRemoval(const fs::path& headshotFolder,
                                    const fs::path& newImageFolder) {
    const NameText what = Words("Could not remove identical files");
    if (const auto problem = HeadshotFolderProblem(headshotFolder)) {
        return Refused(what, headshotFolder, *problem);
    }
    if (headshotFolder.native() == newImageFolder.native() ||
        files::SameFile(headshotFolder, newImageFolder)) {
        return Refused(what + Words(" from ") + Quoted(newImageFolder), newImageFolder,
                       Refusal::SameFolder);
    }
    return std::nullopt;
}

namespace {

// One new image of the removal, from the look by name to the deletion.
void RemoveIfIdentical(files::FolderHandle& headshots, const files::FolderNames& headshotNames,
                       files::FolderHandle& images, const fs::path& name,
                       const files::ClaimHook& hook, UndoJournal* journal, const Discard& discard,
                       RemovalOutcome& outcome) {
    const auto pair = headshotNames.CounterpartOf(name);
    if (!pair) {
        return;  // no headshot of that name: nothing to be identical to
    }
    const fs::path& headshot = pair->name;
    const files::EntryStatus counterpart = files::StatusIn(headshots, headshot);
    if (counterpart.error) {
        // Not known to differ: told, for the person must not take it for done.
        outcome.failures.push_back(
            {Words("Could not compare ") + Quoted(name) + Words(" with its headshot in ") +
                 Quoted(headshots.path()),
             fs::filesystem_error("cannot look at", files::JoinPath(headshots.path(), headshot),
                                  counterpart.error)});
        return;
    }
    if (counterpart.kind != files::EntryKind::Regular) {
        return;
    }
    const auto step = [&](files::ClaimStep at) {
        if (hook) {
            hook(name, at);
        }
    };
    const NameText what =
        Words("Could not remove ") + Quoted(name) + Words(" from ") + Quoted(images.path());
    const files::EntryStatus image = files::StatusIn(images, name);
    if (image.kind != files::EntryKind::Regular) {
        // Gone since the list was read, or something else has taken its name.
        const std::error_code reason =
            image.error ? image.error
            : image.kind == files::EntryKind::Missing
                ? std::make_error_code(std::errc::no_such_file_or_directory)
            : image.kind == files::EntryKind::Folder
                ? make_error_code(files::FileError::NotAFile)
                : make_error_code(files::FileError::SpecialFile);
        outcome.failures.push_back(
            {what,
             fs::filesystem_error("cannot remove", files::JoinPath(images.path(), name), reason)});
        return;
    }
    // A link between the two names is one file: deleting it could take the only copy.
    if (image.identity.sameFileAs(counterpart.identity) ||
        image.identity.size != counterpart.identity.size) {
        return;
    }
    try {
        step(files::ClaimStep::BeforeClaim);
        files::Claim claim(images, name);
        step(files::ClaimStep::Claimed);
        const files::FileIdentity claimed = claim.identity();
        files::FileIdentity compared;
        bool same = false;
        try {
            same = claim.SameContentsAs(headshots, headshot, &compared);
        } catch (const fs::filesystem_error& error) {
            outcome.failures.push_back({Words("Could not compare ") + Quoted(name) +
                                            Words(" with its headshot in ") +
                                            Quoted(headshots.path()),
                                        error});
        }
        if (same) {
            step(files::ClaimStep::Compared);
            // The headshot compared must be the one that stays, and the claim must hold what was
            // compared: otherwise the new image may be the last copy of those bytes.
            const files::EntryStatus headshotNow = files::StatusIn(headshots, headshot);
            if (headshotNow.kind == files::EntryKind::Regular && headshotNow.identity == compared &&
                claim.identity() == claimed) {
                TakeAway(claim, images.path(), journal, discard);
                outcome.removed.push_back(name);
                return;
            }
            outcome.changed.push_back(name);
        }
        const fs::path keptAs = claim.PutBack();
        if (keptAs.native() != name.native()) {
            outcome.renamed.push_back({name, keptAs});
        }
    } catch (const fs::filesystem_error& error) {
        outcome.failures.push_back({what, error});
    }
}

}  // namespace

RemovalOutcome RemoveIdenticals(const fs::path& headshotFolder, const fs::path& newImageFolder,
                                const std::vector<fs::path>& names, const Progress& progress,
                                const files::ClaimHook& hook, UndoJournal* journal,
                                const Discard& discard) {
    RemovalOutcome outcome;
    const NameText what = Words("Could not remove identical files");
    const auto sameFolder = [&] {
        outcome.failure = Refused(what + Words(" from ") + Quoted(newImageFolder), newImageFolder,
                                  Refusal::SameFolder);
        return outcome;
    };
    // CheckRemoval's checks, on the folders as opened: that the headshot folder is there is
    // told by its opening (looked at apart only when it fails), and whether the two are one
    // folder by the folders opened, so that neither costs a look of its own on a share.
    if (headshotFolder.empty()) {
        outcome.failure = Refused(what, headshotFolder, Refusal::NoHeadshotFolder);
        return outcome;
    }
    if (headshotFolder.native() == newImageFolder.native()) {
        return sameFolder();
    }
    std::optional<files::FolderHandle> headshots;
    std::optional<files::FolderHandle> images;
    try {
        headshots.emplace(headshotFolder);
    } catch (const fs::filesystem_error& error) {
        outcome.failure = files::FolderExists(headshotFolder)
                              ? Failure{what, error}
                              : Refused(what, headshotFolder, Refusal::HeadshotFolderMissing);
        return outcome;
    }
    try {
        images.emplace(newImageFolder);
    } catch (const fs::filesystem_error& error) {
        outcome.failure = Failure{what, error};
        return outcome;
    }
    if (headshots->identity().sameFileAs(images->identity())) {
        return sameFolder();
    }
    std::optional<files::FolderNames> headshotNames;
    try {
        headshotNames = files::FolderNames::Read(headshotFolder);
    } catch (const fs::filesystem_error& error) {
        outcome.failure =
            Failure{Words("Could not read the headshot folder ") + Quoted(headshotFolder), error};
        return outcome;
    }
    const JournalStep step(journal, Words("Remove identical files"));
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (progress && !progress(index, names.size())) {
            outcome.cancelled = true;
            return outcome;
        }
        RemoveIfIdentical(*headshots, *headshotNames, *images, names[index], hook, journal, discard,
                          outcome);
    }
    return outcome;
}

std::vector<bool> HaveCounterparts(const fs::path& headshotFolder,
                                   const std::vector<fs::path>& names) {
    std::vector<bool> have(names.size(), false);
    if (headshotFolder.empty()) {
        return have;
    }
    const files::FolderNames headshots = files::FolderNames::Read(headshotFolder);
    for (std::size_t i = 0; i < names.size(); ++i) {
        have[i] = headshots.CounterpartOf(names[i]).has_value();
    }
    return have;
}

}  // namespace file_actions
