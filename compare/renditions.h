// The pictures the compare view draws, decoded through pictures/ on worker threads of its own:
// what the view wants is kept or started, and whatever it no longer wants is dropped at once,
// its decode stopped.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "pictures/picture.h"

namespace compare {

class Renditions : public QObject {
    Q_OBJECT
public:
    // Screen-size renditions make the first frame and go first; full resolution and the
    // levels between decode on threads of their own, so that a large decode never holds up
    // the first frame of the next pair.
    enum class Urgency { Screen, Detail };
    struct Wanted {
        QString path;
        pictures::PictureRequest request;
        Urgency urgency = Urgency::Screen;
    };

    explicit Renditions(QObject* parent = nullptr);
    // Waits for the decodes that have started; the queued ones never start.
    ~Renditions() override;

    // Everything in `wanted` is kept, or started in its order; everything else is dropped.
    void want(const std::vector<Wanted>& wanted);
    // The picture once decoded (its `error` set when it could not be); nothing before that or
    // when it is not wanted.
    const pictures::Picture* find(const QString& path,
                                  const pictures::PictureRequest& request) const;
    // Whether the decode is wanted and still under way.
    bool pending(const QString& path, const pictures::PictureRequest& request) const;
    // Bytes of pixels held by the pictures wanted and decoded.
    std::int64_t bytesHeld() const;
    // Decodes running (wanted or not) and wanted ones still to come; 0 once all is quiet.
    int decodesUnderWay() const;

signals:
    // A wanted picture has been decoded (or has failed).
    void arrived();

private:
    struct Job {
        QString path;
        pictures::PictureRequest request;
        std::unique_ptr<QFutureWatcher<pictures::Picture>> watcher;
        std::stop_source stop;  // asked once the job is dropped
        std::optional<pictures::Picture> picture;
    };
    const Job* findJob(const QString& path, const pictures::PictureRequest& request) const;
    static void Drop(Job& job);

    std::list<Job> jobs_;
    QThreadPool screenPool_;
    QThreadPool detailPool_;
};

}  // namespace compare
