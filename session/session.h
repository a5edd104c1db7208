// The domain: the folders a person works with, the pair rule, and every action on their photos
// as a job that runs on the session's own workers and hands its outcome to the view's thread.
// Plain C++; no widgets, no questions: what needs a person's answer the view asks before it
// starts a job.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "file_actions/file_actions.h"
#include "file_actions/pair_marks.h"
#include "file_actions/undo_journal.h"
#include "files/file_system.h"
#include "files/path_kind.h"
#include "session/jobs.h"

namespace session {

// What failed and why: the step in the user's words, and the file with the reason
// (filesystem_error's path1 and code). Every job ends with its outcome and these.
using Failure = file_actions::Failure;

// A new photo's headshot by the pair rule (files/counterpart.h): a file of exactly its name in
// the headshot folder, or else the one file whose name differs in letter case only.
struct Headshot {
    std::filesystem::path path;
    bool otherCase = false;
};
// None without a headshot folder, and none when the folder holds no such file. Throws
// std::filesystem::filesystem_error when the folder or the file cannot be looked at.
std::optional<Headshot> HeadshotOf(const std::filesystem::path& headshotFolder,
                                   const std::filesystem::path& name);

// A new photo and its headshot as they are on the disk now.
struct PairLook {
    std::filesystem::path newImage;
    // The photo's file as it is now; none when it is not there (or is no file).
    std::optional<files::FileIdentity> seen;
    std::optional<Headshot> headshot;
    // Whether it has a headshot could not be told (the headshot folder cannot be looked in: a
    // share gone, no access), and why; never taken for "none".
    std::optional<std::filesystem::filesystem_error> headshotUnknown;
};

// For each name, whether the headshot folder holds its headshot; or why that cannot be told.
struct HeadshotsFound {
    std::vector<bool> have;
    std::optional<Failure> failure;
};

// A folder of new photos as read: its "*.jpg" names (files::ListFiles), or why it could not be.
struct Listing {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> names;
    std::optional<Failure> failure;
};

class Session {
public:
    explicit Session(Deliver deliver);
    // Stops what waits; waits for the file work under way, which must end whole.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The folders, as the view last set them: where the headshots are (empty until set), and
    // the second folder a copy also goes to when asked (empty until one is chosen).
    std::filesystem::path headshotFolder;
    std::filesystem::path additionalFolder;

    // What this session's actions replaced or deleted, until it ends.
    file_actions::UndoJournal& journal() { return journal_; }

    // Looking: quick metadata on workers of their own, so that a step through the list never
    // waits behind a copy. A look stopped before it starts touches nothing.
    JobHandle readFolder(std::filesystem::path folder, std::function<void(Listing)> done);
    JobHandle lookAtPair(std::filesystem::path newImage, std::function<void(PairLook)> done);
    JobHandle haveHeadshots(std::vector<std::filesystem::path> names,
                            std::function<void(HeadshotsFound)> done);
    // Whether each folder is there, as a folder.
    JobHandle foldersExist(std::vector<std::filesystem::path> folders,
                           std::function<void(std::vector<bool>)> done);
    // Why the removal of identical files must not run on this folder, if it must not
    // (file_actions::CheckRemoval).
    JobHandle checkRemoval(std::filesystem::path folder,
                           std::function<void(std::optional<Failure>)> done);
    // What the path names (a photo, a folder, a pipe, nothing), for opening it.
    JobHandle lookAtPath(std::filesystem::path path, std::function<void(files::PathLook)> done);
    // The same look for an answer that cannot wait for the view's queue (a drag is answered as
    // it comes in): the view waits on it only as long as it can afford to.
    std::shared_future<files::PathLook> lookAtPathNow(std::filesystem::path path);
    // Deletes for good what the journal set aside, after the actions asked for before.
    void discardJournal();
    // Gets a folder that actions will write to ready for them, after the actions asked for
    // before: the journal's aside folder made and what is left of earlier runs tidied
    // (file_actions::UndoJournal::prepare, files::PrepareForCopies), so that on a share the first
    // action does not wait for that. Tells nothing: an action that meets a problem there tells it.
    void prepareFor(std::filesystem::path folder);

    // The actions, one at a time in the order asked for, each as its file_actions engine does
    // it, told through `job.report` and stopped through `job.stop()` where it has steps.
    // `alsoCopy`: into the second folder too.
    JobHandle copy(std::filesystem::path newImage, std::optional<files::FileIdentity> shown,
                   bool alsoCopy, std::function<void(file_actions::CopyOutcome)> done);
    JobHandle copyAll(std::filesystem::path folder, std::vector<std::filesystem::path> names,
                      bool alsoCopy, std::function<void(file_actions::BatchOutcome)> done,
                      Observer observer = {});
    JobHandle deleteEntries(std::filesystem::path folder,
                            std::vector<file_actions::ListEntry> entries,
                            file_actions::Discard discard,
                            std::function<void(file_actions::DeleteOutcome)> done,
                            Observer observer = {});
    JobHandle removeIdenticals(std::filesystem::path folder,
                               std::vector<std::filesystem::path> names,
                               file_actions::Discard discard,
                               std::function<void(file_actions::RemovalOutcome)> done,
                               Observer observer = {});
    JobHandle undo(std::function<void(file_actions::UndoOutcome)> done);
    // What a run that did not end properly left set aside in these folders; then, once the
    // person has said which, puts it back or deletes it for good (file_actions/undo_journal.h).
    JobHandle findLeftovers(std::vector<std::filesystem::path> folders,
                            std::function<void(std::vector<file_actions::UndoEntry>)> done);
    JobHandle settleLeftovers(std::vector<file_actions::UndoEntry> leftovers, bool putBack,
                              std::function<void(file_actions::UndoOutcome)> done);

    // The marks' own workers: a run of the marks reads every pair, and must hold up neither a
    // look nor an action.
    WorkerPool& marksPool() { return marks_; }

    // Jobs whose outcome the view has not been handed yet.
    int pending() const { return jobs_.pending(); }

private:
    file_actions::UndoJournal journal_;
    Jobs jobs_;
    // Declared last, so destroyed first: no worker outlives what its work uses.
    WorkerPool look_{2};
    WorkerPool actions_{1};
    WorkerPool marks_{1};
};

}  // namespace session
