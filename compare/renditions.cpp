#include "compare/renditions.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <system_error>

namespace compare {

Renditions::Renditions(QObject* parent) : QObject(parent) {
    // Two of each: one per side of the pair.
    screenPool_.setMaxThreadCount(2);
    detailPool_.setMaxThreadCount(2);
    // Threads that stay: starting one takes milliseconds, which a step would wait for.
    screenPool_.setExpiryTimeout(-1);
    detailPool_.setExpiryTimeout(-1);
}

Renditions::~Renditions() {
    for (Job& job : jobs_) {
        Drop(job);
    }
    jobs_.clear();
    screenPool_.waitForDone();
    detailPool_.waitForDone();
}

void Renditions::Drop(Job& job) {
    if (job.watcher) {
        job.watcher->disconnect();
        // A decode still queued never starts; one already running stops where it is (or, for
        // a picture other than a JPEG, finishes), and what it gives is dropped unseen.
        job.stop.request_stop();
        job.watcher->future().cancel();
        job.watcher.reset();
    }
    job.picture.reset();
}

void Renditions::want(const std::vector<Wanted>& wanted) {
    const auto isWanted = [&](const Job& job) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const Wanted& w) {
            return w.path == job.path && w.request == job.request;
        });
    };
    for (auto job = jobs_.begin(); job != jobs_.end();) {
        if (isWanted(*job)) {
            ++job;
            continue;
        }
        Drop(*job);
        job = jobs_.erase(job);
    }
    for (const Wanted& w : wanted) {
        if (findJob(w.path, w.request) != nullptr) {
            continue;
        }
        Job& job = jobs_.emplace_back();
        job.path = w.path;
        job.request = w.request;
        job.watcher = std::make_unique<QFutureWatcher<pictures::Picture>>();
        Job* slot = &job;  // list elements stay where they are
        connect(job.watcher.get(), &QFutureWatcherBase::finished, this, [this, slot] {
            const QFuture<pictures::Picture> future = slot->watcher->future();
            if (future.isCanceled()) {
                return;
            }
            if (future.resultCount() > 0) {
                slot->picture = future.result();
            } else {
                // The decode threw; the only thing LoadPicture lets through is running out of
                // memory.
                slot->picture.emplace();
                slot->picture->error = std::make_error_code(std::errc::not_enough_memory);
            }
            slot->watcher.reset();
            emit arrived();
        });
        QThreadPool* pool = w.urgency == Urgency::Screen ? &screenPool_ : &detailPool_;
        job.watcher->setFuture(QtConcurrent::run(
            pool, [path = w.path, request = w.request, stop = job.stop.get_token()] {
                return pictures::LoadPicture(path, request, stop);
            }));
    }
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

const pictures::Picture* Renditions::find(const QString& path,
                                          const pictures::PictureRequest& request) const {
    const Job* job = findJob(path, request);
    return job != nullptr && job->picture ? &*job->picture : nullptr;
}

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

int Renditions::decodesUnderWay() const {
    const auto waiting =
        std::count_if(jobs_.begin(), jobs_.end(), [](const Job& job) { return !job.picture; });
    return screenPool_.activeThreadCount() + detailPool_.activeThreadCount() +
           static_cast<int>(waiting);
}

}  // namespace compare
