// The one picture service of the process, for the window and the compare view alike: renditions
// by file and request, decoded on the service's own threads by urgency, kept in one cache within
// one budget, stopped by std::stop_token once no view wants them, and answered on the views'
// thread by a queued call.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "pictures/memory_budget.h"
#include "pictures/picture.h"

namespace pictures {

// What a cache entry is for: a file and a request.
struct PictureKey {
    QString path;
    PictureRequest request;
    bool operator==(const PictureKey& other) const = default;
};

// How soon a view needs a rendition. Each class decodes on threads of its own, so that a large
// decode never holds up what a step shows first; embedded thumbnails (PictureRequest::thumbnail)
// have a thread of their own as well, as they take a millisecond or two.
enum class Urgency {
    Screen,  // what a view shows first: the window's boxes, the compare view's first frame
    Detail,  // the finer levels the compare view decodes when zoomed in
};

// Renditions by file and request. A request never touches the disk on the caller's thread: a
// worker looks at the file, answers with the rendition held when it is of the file as it now is
// (its identity, size, modification and change times), and decodes it anew otherwise. The cache
// holds at most `budgetBytes` of pixels, dropping the least recently used; every decode and
// every rendition draws from `memory`. Each view says what it wants (a Viewer of its own): a
// decode under way stops only once no view wants it, and a trim never stops one.
class PictureCache {
public:
    // A view's own bit.
    using Viewer = std::uint32_t;
    // The window's, which every request is for unless it says otherwise.
    static constexpr Viewer kWindow = 1;

    explicit PictureCache(std::int64_t budgetBytes = 96ll << 20, int threads = 4,
                          MemoryBudget& memory = MemoryBudget::Process());
    // Stops every decode and waits for the threads.
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Another view, with a wanted set of its own; removeViewer lets go of all it wanted.
    Viewer addViewer();
    void removeViewer(Viewer viewer);

    // The rendition as the file now is, from the cache or decoded; it is wanted by `viewer`
    // until the viewer says otherwise. The future ends with Stopped when no view wants it any
    // more before it is there, and with Changed when the file changed while it was read.
    QFuture<Picture> request(const QString& path, const PictureRequest& request,
                             Viewer viewer = kWindow, Urgency urgency = Urgency::Screen);
    // The viewer wants none but these any more: a decode under way that no view wants stops and
    // is forgotten. What is decoded already stays.
    void cancelAllBut(const std::vector<PictureKey>& needed, Viewer viewer = kWindow);
    // The same, and every rendition held that the viewer asked for but these goes too (unless
    // another view asked for it as well): another view is taking over the memory.
    void dropAllBut(const std::vector<PictureKey>& kept, Viewer viewer = kWindow);
    // Forgets every rendition of the file, stopping its decodes, so that the next request reads
    // it again.
    void forget(const QString& path);
    // Pixels held, in bytes.
    std::int64_t bytesHeld() const;
    // Requests not answered yet, under way or waiting for a thread.
    int decodesUnderWay() const { return underWay_; }
    // Runs on the worker thread before each decode from now on (not for an answer from the
    // cache), with the decode's stop token: tests and benchmarks hold decodes back with it to
    // see what the views do meanwhile.
    using DecodeHook = std::function<void(const PictureKey&, std::stop_token)>;
    void setDecodeHook(DecodeHook hook);
    // Runs on the worker before each look at a file from now on: tests make the looks as slow
    // as on a file share with it.
    using LookHook = std::function<void(const QString& path)>;
    void setLookHook(LookHook hook);
    // The service's threads that look at files: a view's other looks at the files it shows (the
    // compare view's file size and date) go there, so that none is made on the view's thread.
    QThreadPool& lookPool() { return lookPool_; }
    // Waits until no request is under way or waiting (for tests and benchmarks).
    void waitForIdle();

private:
    struct Job;
    struct Entry {
        PictureKey key;
        // The rendition last decoded, with the file it was decoded from.
        std::optional<Picture> decoded;
        // The answer to the latest request: the job under way, or the one that gave it.
        QFuture<Picture> answer;
        std::shared_ptr<Job> job;  // while under way
        Viewer wanted = 0;         // the views that want the job under way
        Viewer askedBy = 0;        // the views that asked for the rendition
    };
    void look(const std::shared_ptr<Job>& job);
    void decode(const std::shared_ptr<Job>& job, const files::FileIdentity& seen);
    void finish(const std::shared_ptr<Job>& job, Picture picture);
    void runHook(const Job& job);
    std::list<Entry>::iterator findLocked(const PictureKey& key);
    // Stops the job under way (if any) of an entry that no view wants any more.
    static void stopLocked(Entry& entry);
    void trimLocked();
    void letGoLocked(const std::vector<PictureKey>& kept, Viewer viewer, bool alsoDecoded);

    mutable QMutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::int64_t budget_;
    MemoryBudget& memory_;
    DecodeHook hook_;
    LookHook lookHook_;
    Viewer viewers_ = kWindow;
    std::atomic<int> underWay_{0};
    // Looking at files: on a file share each look is a round trip or several, and a look that
    // finds its rendition held answers at once, so looks never wait behind decodes.
    QThreadPool lookPool_;
    QThreadPool screenPool_;
    QThreadPool detailPool_;
    QThreadPool thumbnailPool_;
};

// Calls `done` with the picture on `context`'s thread once `future` has finished: always as a
// queued call from the event loop, also when the future has finished already, never inside the
// call that attached it, and never once `context` has gone.
template <typename Done>
void WhenDone(const QFuture<Picture>& future, QObject* context, Done done) {
    auto* watcher = new QFutureWatcher<Picture>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future().result());
                     });
    // A watcher hears of a future's end by an event posted to it, also of one already ended.
    watcher->setFuture(future);
}

}  // namespace pictures
