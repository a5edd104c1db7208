#include "pictures/picture_cache.h"

#include <QMutexLocker>
#include <QPromise>
#include <algorithm>
#include <new>

#include "pictures/internal/load.h"

namespace pictures {

struct PictureCache::Job {
    PictureKey key;
    Urgency urgency = Urgency::Screen;
    std::stop_source stop;
    QPromise<Picture> promise;
};

namespace {

Picture FailedWith(std::error_code error) {
    Picture picture;
    picture.error = error;
    return picture;
}

// What may stand for the file until it changes: not a decode that was stopped or read a file
// in the middle of a change, nor the answer for a file that could not be looked at.
bool Keepable(const Picture& picture) {
    return picture.error != PictureError::Stopped && picture.error != PictureError::Changed &&
           picture.file != files::FileIdentity{};
}

}  // namespace

PictureCache::PictureCache(std::int64_t budgetBytes, int threads, MemoryBudget& memory)
    : budget_(budgetBytes), memory_(memory) {
    lookPool_.setMaxThreadCount(4);
    screenPool_.setMaxThreadCount(std::max(1, threads));
    // One per side of a pair.
    detailPool_.setMaxThreadCount(2);
    thumbnailPool_.setMaxThreadCount(1);
    // Threads that stay: starting one takes milliseconds, which a step would wait for.
    for (QThreadPool* pool : {&lookPool_, &screenPool_, &detailPool_, &thumbnailPool_}) {
        pool->setExpiryTimeout(-1);
    }
}

PictureCache::~PictureCache() {
    {
        QMutexLocker lock(&mutex_);
        for (Entry& entry : entries_) {
            if (entry.job) {
                entry.job->stop.request_stop();
            }
        }
    }
    waitForIdle();
}

PictureCache::Viewer PictureCache::addViewer() {
    QMutexLocker lock(&mutex_);
    for (Viewer viewer = kWindow << 1; viewer != 0; viewer <<= 1) {
        if ((viewers_ & viewer) == 0) {
            viewers_ |= viewer;
            return viewer;
        }
    }
    // More views than bits: they share the last one's wishes, which only keeps more decodes.
    return Viewer{1} << 31;
}

void PictureCache::removeViewer(Viewer viewer) {
    QMutexLocker lock(&mutex_);
    letGoLocked({}, viewer, false);
    viewers_ &= ~viewer;
}

std::list<PictureCache::Entry>::iterator PictureCache::findLocked(const PictureKey& key) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& entry) { return entry.key == key; });
}

QFuture<Picture> PictureCache::request(const QString& path, const PictureRequest& request,
                                       Viewer viewer, Urgency urgency) {
    const PictureKey key{path, request};
    QMutexLocker lock(&mutex_);
    auto entry = findLocked(key);
    if (entry == entries_.end()) {
        entries_.push_front({key, {}, {}, {}, 0, 0});
    } else {
        entries_.splice(entries_.begin(), entries_, entry);
    }
    Entry& front = entries_.front();
    front.wanted |= viewer;
    front.askedBy |= viewer;
    // A decode under way answers this request too: it looks at the file again once it has read
    // it, so that what it gives is the file as it was when this request came, or Changed.
    if (front.job) {
        return front.answer;
    }
    auto job = std::make_shared<Job>();
    job->key = key;
    job->urgency = urgency;
    job->promise.start();
    front.answer = job->promise.future();
    front.job = job;
    ++underWay_;
    lookPool_.start([this, job] { look(job); });
    trimLocked();
    return front.answer;
}

void PictureCache::look(const std::shared_ptr<Job>& job) {
    if (job->stop.stop_requested()) {
        // The hook hears of it as of any decode, which ends at its first look.
        runHook(*job);
        finish(job, FailedWith(PictureError::Stopped));
        return;
    }
    LookHook lookHook;
    {
        QMutexLocker lock(&mutex_);
        lookHook = lookHook_;
    }
    if (lookHook) {
        lookHook(job->key.path);
    }
    files::FileIdentity seen;
    std::error_code error;
    if (!internal::Identify(job->key.path, seen, error)) {
        finish(job, FailedWith(error));
        return;
    }
    {
        QMutexLocker lock(&mutex_);
        const auto entry = findLocked(job->key);
        if (entry != entries_.end() && entry->job == job && entry->decoded &&
            entry->decoded->file == seen) {
            Picture held = *entry->decoded;
            lock.unlock();
            finish(job, std::move(held));
            return;
        }
    }
    QThreadPool& pool = job->key.request.thumbnail        ? thumbnailPool_
                        : job->urgency == Urgency::Detail ? detailPool_
                                                          : screenPool_;
    pool.start([this, job, seen] { decode(job, seen); });
}

void PictureCache::runHook(const Job& job) {
    DecodeHook hook;
    {
        QMutexLocker lock(&mutex_);
        hook = hook_;
    }
    if (hook) {
        hook(job.key, job.stop.get_token());
    }
}

void PictureCache::decode(const std::shared_ptr<Job>& job, const files::FileIdentity& seen) {
    runHook(*job);
    const std::stop_token stop = job->stop.get_token();
    Picture decoded;
    try {
        // Stopped while it waited for a thread: not even the file is read.
        decoded =
            stop.stop_requested() ? FailedWith(PictureError::Stopped)
            : job->key.request.thumbnail
                ? internal::LoadThumbnailAsSeen(job->key.path, seen, stop, memory_)
                : internal::LoadPictureAsSeen(job->key.path, seen, job->key.request, stop, memory_);
    } catch (const std::bad_alloc&) {
        decoded = FailedWith(std::make_error_code(std::errc::not_enough_memory));
    }
    finish(job, std::move(decoded));
}

void PictureCache::finish(const std::shared_ptr<Job>& job, Picture picture) {
    {
        QMutexLocker lock(&mutex_);
        const auto entry = findLocked(job->key);
        if (entry != entries_.end() && entry->job == job) {
            entry->job.reset();
            entry->wanted = 0;
            if (Keepable(picture)) {
                entry->decoded = picture;
            } else if (picture.error != PictureError::Stopped) {
                // The file has changed or gone: what was held of it is no longer the file.
                entry->decoded.reset();
            }
            if (!entry->decoded) {
                entries_.erase(entry);
            }
        }
        trimLocked();
    }
    job->promise.addResult(std::move(picture));
    job->promise.finish();
    --underWay_;
}

void PictureCache::stopLocked(Entry& entry) {
    if (entry.job && entry.wanted == 0) {
        entry.job->stop.request_stop();
        entry.job.reset();
    }
}

void PictureCache::cancelAllBut(const std::vector<PictureKey>& needed, Viewer viewer) {
    QMutexLocker lock(&mutex_);
    letGoLocked(needed, viewer, false);
}

void PictureCache::dropAllBut(const std::vector<PictureKey>& kept, Viewer viewer) {
    QMutexLocker lock(&mutex_);
    letGoLocked(kept, viewer, true);
}

void PictureCache::letGoLocked(const std::vector<PictureKey>& kept, Viewer viewer,
                               bool alsoDecoded) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (std::find(kept.begin(), kept.end(), entry->key) != kept.end()) {
            ++entry;
            continue;
        }
        entry->wanted &= ~viewer;
        stopLocked(*entry);
        if (alsoDecoded) {
            entry->askedBy &= ~viewer;
            if (entry->askedBy == 0) {
                entry->decoded.reset();
            }
        }
        // A stopped job's answer is Stopped: nothing of it is kept.
        entry = entry->job || entry->decoded ? std::next(entry) : entries_.erase(entry);
    }
}

void PictureCache::forget(const QString& path) {
    QMutexLocker lock(&mutex_);
    entries_.remove_if([&](Entry& entry) {
        if (entry.key.path != path) {
            return false;
        }
        entry.wanted = 0;
        stopLocked(entry);
        return true;
    });
}

std::int64_t PictureCache::bytesHeld() const {
    QMutexLocker lock(&mutex_);
    std::int64_t held = 0;
    for (const Entry& entry : entries_) {
        held += entry.decoded ? entry.decoded->bytes() : 0;
    }
    return held;
}

void PictureCache::setDecodeHook(DecodeHook hook) {
    QMutexLocker lock(&mutex_);
    hook_ = std::move(hook);
}

void PictureCache::setLookHook(LookHook hook) {
    QMutexLocker lock(&mutex_);
    lookHook_ = std::move(hook);
}

void PictureCache::waitForIdle() {
    // A look hands its decode on to another pool: the looks first.
    lookPool_.waitForDone();
    screenPool_.waitForDone();
    detailPool_.waitForDone();
    thumbnailPool_.waitForDone();
}

void PictureCache::trimLocked() {
    constexpr std::size_t kMaxEntries = 64;
    std::int64_t held = 0;
    std::size_t kept = 0;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        // A decode someone waits for is never let go by a trim: only the view that wants it
        // stops it. Once it ends it is held or trimmed as the others.
        if (entry->job) {
            ++entry;
            continue;
        }
        const std::int64_t bytes = entry->decoded ? entry->decoded->bytes() : 0;
        if (kept > 0 && (held + bytes > budget_ || kept >= kMaxEntries)) {
            entry = entries_.erase(entry);
            continue;
        }
        held += bytes;
        ++kept;
        ++entry;
    }
}

}  // namespace pictures
