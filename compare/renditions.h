// What the compare view wants of the picture service now: its wanted set over the window's one
// picture service (pictures/picture_cache.h), which decodes, caches and stops. What the view no
// longer wants is let go at once; the service stops its decode unless the window wants it too.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/picture.h"
#include "pictures/picture_cache.h"

namespace compare {

class Renditions : public QObject {
    Q_OBJECT
public:
    // Screen-size renditions make the first frame and go first; full resolution and the
    // levels between decode on threads of their own, so that a large decode never holds up
    // the first frame of the next pair.
    using Urgency = pictures::Urgency;
    struct Wanted {
        QString path;
        pictures::PictureRequest request;
        Urgency urgency = Urgency::Screen;
    };

    explicit Renditions(pictures::PictureCache& pictures, QObject* parent = nullptr);
    // Wants nothing any more.
    ~Renditions() override;

    // Everything in `wanted` is kept, or asked for in its order; everything else is let go.
    void want(const std::vector<Wanted>& wanted);
    // The picture once decoded (its `error` set when it could not be); nothing before that or
    // when it is not wanted.
    const pictures::Picture* find(const QString& path,
                                  const pictures::PictureRequest& request) const;
    // Whether the decode is wanted and still under way.
    bool pending(const QString& path, const pictures::PictureRequest& request) const;
    // Bytes of pixels held by the pictures wanted and decoded.
    std::int64_t bytesHeld() const;
    // Wanted pictures still to come, and whatever the service still decodes; 0 once all is
    // quiet.
    int decodesUnderWay() const;

signals:
    // A wanted picture has been decoded (or has failed).
    void arrived();

private:
    struct Job {
        QString path;
        pictures::PictureRequest request;
        Urgency urgency = Urgency::Screen;
        std::unique_ptr<QFutureWatcher<pictures::Picture>> watcher;
        std::optional<pictures::Picture> picture;
    };
    const Job* findJob(const QString& path, const pictures::PictureRequest& request) const;
    void ask(Job& job);

    pictures::PictureCache& pictures_;
    const pictures::PictureCache::Viewer viewer_;
    std::list<Job> jobs_;
};

}  // namespace compare
