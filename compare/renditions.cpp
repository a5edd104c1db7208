/*
 * Holds the pictures a view currently wants, one job for each path and request. want() drops the
 * jobs no longer listed and starts the new ones; when a job's future finishes, its picture is
 * stored and arrived() tells the view, which reads it through find(). A job without a picture is
 * one still pending.
 */
#include "compare/renditions.h"

#include <algorithm>

namespace compare {

Renditions::Renditions(pictures::PictureCache& pictures, QObject* parent)
    : QObject(parent), pictures_(pictures), viewer_(pictures.addViewer()) {}

// The watchers go first, so that nothing removeViewer() does to their requests can come back to
// this object.
Renditions::~Renditions() {
    jobs_.clear();
    pictures_.removeViewer(viewer_);
}

void Renditions::want(const std::vector<Wanted>& wanted) {
    const auto isWanted = [&](const Job& job) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const Wanted& w) {
            return w.path == job.path && w.request == job.request;
        });
    };
    // What the view lets go of is dropped unseen, whatever comes of it.
    jobs_.remove_if([&](const Job& job) { return !isWanted(job); });
    // Pictures already held are listed too, since this list names everything that cancelAllBut()
    // is to spare.
    std::vector<pictures::PictureKey> keys;
    for (const Wanted& w : wanted) {
        keys.push_back({w.path, w.request});
        // Also keeps a request listed twice from starting two jobs.
        if (findJob(w.path, w.request) != nullptr) {
            continue;
        }
        Job& job = jobs_.emplace_back();
        job.path = w.path;
        job.request = w.request;
        job.urgency = w.urgency;
        ask(job);
    }
    pictures_.cancelAllBut(keys, viewer_);
}

void Renditions::ask(Job& job) {
    job.watcher = std::make_unique<QFutureWatcher<pictures::Picture>>();
    Job* slot = &job;  // list elements stay where they are
    // Connected before setFuture(), so that a future that has already finished is still reported.
    // Dropping a job destroys its watcher and this connection with it, so the slot pointer is not
    // used after its job.
    connect(job.watcher.get(), &QFutureWatcherBase::finished, this, [this, slot] {
        pictures::Picture picture = slot->watcher->future().result();
        // The file changed while it was read: read it again as it now is. (Stopped it is not
        // while the view wants it, but for a file forgotten meanwhile, which is read again too.)
        if (picture.error == pictures::PictureError::Changed ||
            picture.error == pictures::PictureError::Stopped) {
            ask(*slot);
            return;
        }
        slot->watcher.reset();
        // Other errors are stored like a picture: find() then returns them and pending() turns
        // false.
        slot->picture = std::move(picture);
        emit arrived();
    });
    job.watcher->setFuture(pictures_.request(job.path, job.request, viewer_, job.urgency));
}

const Renditions::Job* Renditions::findJob(const QString& path,
                                           const pictures::PictureRequest& request) const {
    for (const Job& job : jobs_) {
        if (job.path == path && job.request == request) {
            return &job;
        }
    }
    return nullptr;
}

// The pointer leads into the job, so it holds only until want() drops that job.
const pictures::Picture* Renditions::find(const QString& path,
                                          const pictures::PictureRequest& request) const {
    const Job* job = findJob(path, request);
    return job != nullptr && job->picture ? &*job->picture : nullptr;
}

// False both for a picture that has arrived and for one that was not asked for.
bool Renditions::pending(const QString& path, const pictures::PictureRequest& request) const {
    const Job* job = findJob(path, request);
    return job != nullptr && !job->picture;
}

std::int64_t Renditions::bytesHeld() const {
    std::int64_t held = 0;
    for (const Job& job : jobs_) {
        if (job.picture) {
            held += job.picture->bytes();
        }
    }
    return held;
}

// A job counts until its picture is stored here, so a decode that is done but not yet delivered is
// still included.
int Renditions::decodesUnderWay() const {
    const auto waiting =
        std::count_if(jobs_.begin(), jobs_.end(), [](const Job& job) { return !job.picture; });
    return pictures_.decodesUnderWay() + static_cast<int>(waiting);
}

}  // namespace compare
