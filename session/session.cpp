/*
 * Turns each request from the view into a task on a worker pool and hands back a value describing
 * what came of it. Folder and path looks go to the two threads of look_, while whatever changes
 * files or uses the journal goes to the single thread of actions_ and so runs in the order asked
 * for. A request copies or moves its inputs into the task, folders included, on the calling
 * thread; the task then works on its own copies, and jobs_ passes the outcome through the deliver
 * function. Expected file errors travel inside the outcome as data, so that the view can tell
 * them.
 */
#include "session/session.h"

#include <exception>
#include <utility>

#include "files/counterpart.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace session {

std::optional<Headshot> HeadshotOf(const fs::path& headshotFolder, const fs::path& name) {
    const auto counterpart = files::FindCounterpart(headshotFolder, name);
    // The name found may differ from the one asked for in letter case, so the path is built from
    // the counterpart's own name: asked for a.jpg where the folder holds A.JPG, the result ends in
    // A.JPG with otherCase set.
    if (!counterpart) {
        return std::nullopt;
    }
    return Headshot{files::JoinPath(headshotFolder, counterpart->name), counterpart->otherCase};
}

Session::Session(Deliver deliver) : jobs_(std::move(deliver)) {}

Session::~Session() {
    // What was asked for ends whole, and the journal's last discard with it; looks and marks
    // still waiting are no longer wanted.
    actions_.waitForIdle();
}

JobHandle Session::readFolder(fs::path folder, std::function<void(Listing)> done) {
    return jobs_.run<Listing>(
        look_,
        [folder = std::move(folder)](Job& job) {
            // The folder goes back with the names, so that the view can tell which request a
            // listing answers.
            Listing listing{folder, {}, std::nullopt};
            // Checked once, before the disk is touched; a stop that comes later does not cut the
            // read short. A stopped look still delivers: the listing has no names and no failure,
            // just like that of an empty folder, so the view has to ask the job which it was.
            if (job.stopRequested()) {
                return listing;
            }
            try {
                listing.names = files::ListFiles(folder, ".jpg");
            } catch (const fs::filesystem_error& error) {
                listing.failure =
                    Failure{files::Words("Could not read ") + file_actions::Quoted(folder), error};
            }
            return listing;
        },
        std::move(done));
}

JobHandle Session::lookAtPair(fs::path newImage, std::function<void(PairLook)> done) {
    // The headshot folder is copied here, on the caller's thread. The view may set the member
    // again while this look waits, and a worker must not read it at that moment.
    return jobs_.run<PairLook>(
        look_,
        [newImage = std::move(newImage), headshots = headshotFolder](Job& job) {
            PairLook look{newImage, std::nullopt, std::nullopt, std::nullopt};
            if (job.stopRequested()) {
                return look;
            }
            // A photo that cannot be identified is an answer, not a failure: `seen` stays empty
            // and the headshot is still looked for.
            try {
                look.seen = files::IdentifyFile(newImage);
            } catch (const std::exception&) {
            }
            // An identity alone does not prove that a file is there now, so it is dropped unless
            // the path also passes as an existing file.
            if (!files::FileExists(newImage)) {
                look.seen.reset();
            }
            // With no headshot folder set, both `headshot` and `headshotUnknown` stay empty, which
            // reads as "has none" and not as "could not tell".
            if (!headshots.empty()) {
                try {
                    look.headshot = HeadshotOf(headshots, newImage.filename());
                    // A headshot folder gone (moved, a share unmounted) is not one without
                    // the headshot, as the marks have it too.
                    if (!look.headshot && !files::FolderExists(headshots)) {
                        // Thrown only to reach the handler just below, so that a missing folder
                        // and a failed search end in the same field.
                        throw fs::filesystem_error(
                            "cannot look at", headshots,
                            std::make_error_code(std::errc::no_such_file_or_directory));
                    }
                } catch (const fs::filesystem_error& error) {
                    look.headshotUnknown = error;
                }
            }
            return look;
        },
        std::move(done));
}

JobHandle Session::haveHeadshots(std::vector<fs::path> names,
                                 std::function<void(HeadshotsFound)> done) {
    return jobs_.run<HeadshotsFound>(
        look_,
        [names = std::move(names), headshots = headshotFolder](Job&) {
            // One false per name is there from the start, and is replaced only when the whole
            // search succeeds. After a failure on three names the view gets three times false plus
            // the reason, so it must read `failure` before trusting `have`.
            HeadshotsFound found{std::vector<bool>(names.size(), false), std::nullopt};
            try {
                found.have = file_actions::HaveCounterparts(headshots, names);
            } catch (const fs::filesystem_error& error) {
                found.failure = Failure{files::Words("Could not look for the headshots in ") +
                                            file_actions::Quoted(headshots),
                                        error};
            }
            return found;
        },
        std::move(done));
}

JobHandle Session::foldersExist(std::vector<fs::path> folders,
                                std::function<void(std::vector<bool>)> done) {
    return jobs_.run<std::vector<bool>>(
        look_,
        [folders = std::move(folders)](Job&) {
            std::vector<bool> there;
            // Answers stand in the order of the folders asked about, so index i in one is index i
            // in the other.
            there.reserve(folders.size());
            for (const fs::path& folder : folders) {
                there.push_back(files::FolderExists(folder));
            }
            return there;
        },
        std::move(done));
}

JobHandle Session::checkRemoval(fs::path folder, std::function<void(std::optional<Failure>)> done) {
    return jobs_.run<std::optional<Failure>>(
        look_,
        [folder = std::move(folder), headshots = headshotFolder](Job&) {
            return file_actions::CheckRemoval(headshots, folder);
        },
        std::move(done));
}

JobHandle Session::lookAtPath(fs::path path, std::function<void(files::PathLook)> done) {
    return jobs_.run<files::PathLook>(
        look_, [path = std::move(path)](Job&) { return files::LookAt(path); }, std::move(done));
}

std::shared_future<files::PathLook> Session::lookAtPathNow(fs::path path) {
    // Shared because a std::function must be copyable and a promise can only be moved. If the pool
    // drops the task before it starts, the promise goes with it, and waiting callers get a
    // broken_promise error instead of hanging.
    auto answer = std::make_shared<std::promise<files::PathLook>>();
    std::shared_future<files::PathLook> look = answer->get_future().share();
    // Posted straight to the pool, past jobs_: there is no job to stop, pending() does not count
    // it, and nothing goes through the view's queue.
    look_.post([answer, path = std::move(path)] { answer->set_value(files::LookAt(path)); });
    return look;
}

void Session::discardJournal() {
    // jobs_.run needs an outcome type it can store, so a bool stands in for "nothing to tell"; the
    // empty callback is skipped on delivery. The job still counts as pending until then.
    jobs_.run<bool>(actions_,
                    [this](Job&) {
                        journal_.discard();
                        return true;
                    },
                    {});
}

void Session::prepareFor(fs::path folder) {
    if (folder.empty()) {
        return;
    }
    jobs_.run<bool>(actions_,
                    [this, folder = std::move(folder)](Job&) {
                        files::PrepareForCopies(folder);
                        journal_.prepare(folder);
                        return true;
                    },
                    {});
}

JobHandle Session::copy(fs::path newImage, std::optional<files::FileIdentity> shown, bool alsoCopy,
                        std::function<void(file_actions::CopyOutcome)> done) {
    // The folders are fixed when the copy is asked for: choosing another headshot folder while it
    // waits in the queue does not redirect it. Without `alsoCopy` the second folder is passed as
    // an empty path.
    return jobs_.run<file_actions::CopyOutcome>(
        actions_,
        [this, newImage = std::move(newImage), shown, headshots = headshotFolder,
         additional = alsoCopy ? additionalFolder : fs::path()](Job&) {
            // The engine takes folder and name apart: in/a.jpg becomes "in" and "a.jpg". The
            // pointer to `shown` refers to the task's own copy, which lives until the call
            // returns; null means the caller had no identity to give.
            return file_actions::CopyNewImage(newImage.parent_path(), newImage.filename(),
                                              headshots, additional, shown ? &*shown : nullptr,
                                              &journal_);
        },
        std::move(done));
}

JobHandle Session::copyAll(fs::path folder, std::vector<fs::path> names, bool alsoCopy,
                           std::function<void(file_actions::BatchOutcome)> done,
                           Observer observer) {
    return jobs_.run<file_actions::BatchOutcome>(
        actions_,
        [this, folder = std::move(folder), names = std::move(names), headshots = headshotFolder,
         additional = alsoCopy ? additionalFolder : fs::path()](Job& job) {
            // The reporter holds a bare pointer to the job, which the running task keeps alive.
            // Each report updates the counts, asks the observer on this worker thread, and answers
            // false once either the observer or the view has stopped the job.
            return file_actions::CopyNewImages(folder, names, headshots, additional, job.reporter(),
                                               &journal_);
        },
        std::move(done), std::move(observer));
}

JobHandle Session::deleteEntries(fs::path folder, std::vector<file_actions::ListEntry> entries,
                                 file_actions::Discard discard,
                                 std::function<void(file_actions::DeleteOutcome)> done,
                                 Observer observer) {
    return jobs_.run<file_actions::DeleteOutcome>(
        actions_,
        [this, folder = std::move(folder), entries = std::move(entries),
         discard = std::move(discard)](Job& job) {
            return file_actions::DeleteSelected(folder, entries, job.reporter(), {}, &journal_,
                                                discard);
        },
        std::move(done), std::move(observer));
}

JobHandle Session::removeIdenticals(fs::path folder, std::vector<fs::path> names,
                                    file_actions::Discard discard,
                                    std::function<void(file_actions::RemovalOutcome)> done,
                                    Observer observer) {
    return jobs_.run<file_actions::RemovalOutcome>(
        actions_,
        [this, folder = std::move(folder), names = std::move(names), headshots = headshotFolder,
         discard = std::move(discard)](Job& job) {
            return file_actions::RemoveIdenticals(headshots, folder, names, job.reporter(), {},
                                                  &journal_, discard);
        },
        std::move(done), std::move(observer));
}

JobHandle Session::undo(std::function<void(file_actions::UndoOutcome)> done) {
    // Sharing the actions' single thread means that an undo asked for behind a queued copy starts
    // after that copy has ended, and takes the journal as the copy left it.
    return jobs_.run<file_actions::UndoOutcome>(
        actions_, [this](Job&) { return journal_.undo(); }, std::move(done));
}

JobHandle Session::findLeftovers(std::vector<fs::path> folders,
                                 std::function<void(std::vector<file_actions::UndoEntry>)> done) {
    // Though it only looks, it runs among the actions, so that it never examines a folder while
    // one of this session's actions is halfway through it.
    return jobs_.run<std::vector<file_actions::UndoEntry>>(
        actions_,
        [folders = std::move(folders)](Job&) { return file_actions::FindLeftovers(folders); },
        std::move(done));
}

JobHandle Session::settleLeftovers(std::vector<file_actions::UndoEntry> leftovers, bool putBack,
                                   std::function<void(file_actions::UndoOutcome)> done) {
    return jobs_.run<file_actions::UndoOutcome>(
        actions_,
        [leftovers = std::move(leftovers), putBack](Job&) {
            // Works from the entries handed in and does not pass the session's journal along.
            return putBack ? file_actions::PutBackLeftovers(leftovers)
                           : file_actions::DeleteLeftovers(leftovers);
        },
        std::move(done));
}

}  // namespace session
