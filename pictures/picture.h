// Loading pictures for the window's picture boxes: the upright size from the file's header, and
// a rendition decoded for the size shown (a whole picture at a width, or a region at full
// resolution), with a cache of renditions that never outlives a change of the file.
#pragma once

#include <QFuture>
#include <QImage>
#include <QMutex>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <list>
#include <memory>
#include <system_error>

namespace pictures {

// Why a picture cannot be shown, beyond what the operating system reports for the file.
enum class PictureError {
    EmptyFile = 1,
    NotAPicture,
    Incomplete,  // the picture data stops before its end: a truncated or damaged file
    TooLarge,    // the header claims more pixels than a picture box is ever given
    NoSize,      // a width or height of 0
};
const std::error_category& PictureErrorCategory();
std::error_code make_error_code(PictureError error);

// Pictures with more pixels than this are refused before anything is decoded: no camera makes
// them, and a header that claims them would otherwise make the decoder take gigabytes.
inline constexpr std::int64_t kMaxPicturePixels = 400'000'000;

// What a picture box asks for, in pixels of the upright picture.
struct PictureRequest {
    // Above 0: the whole picture scaled to this width, its height in proportion.
    int width = 0;
    // With width 0: this part of the picture at full resolution (cut to the picture; an empty
    // rectangle means the whole picture).
    QRect region;
    // Above 0, with width: the whole picture scaled to fit within width x height, and never
    // wider than the picture itself.
    int height = 0;

    static PictureRequest Fitted(int width) { return {width, {}, 0}; }
    static PictureRequest Region(const QRect& region) { return {0, region, 0}; }
    static PictureRequest FittedInto(QSize box) { return {box.width(), {}, box.height()}; }
    bool operator==(const PictureRequest& other) const = default;
};

struct Picture {
    QSize size;              // the upright picture's size in pixels, from the header
    QImage image;            // the rendition asked for, upright
    QRect region;            // the part of the upright picture that `image` shows
    PictureRequest request;  // what was asked for
    std::error_code error;   // set when the picture could not be loaded; `image` is then null
    std::int64_t bytes() const { return image.sizeInBytes(); }
};

// Loads the picture of `path` as asked. Never throws: a failure is in `error`. No full-size
// decode happens for a fitted request; a region request decodes only that region.
Picture LoadPicture(const QString& path, const PictureRequest& request);

// Throws std::filesystem::filesystem_error naming the path when the picture holds an error.
void ThrowIfFailed(const Picture& picture, const QString& path);

// Renditions by file and request, decoded on worker threads. An entry belongs to the file as it
// was on the disk (its size, modification and change times): a file written since is decoded
// anew. The cache holds at most `budgetBytes` of pixels, dropping the least recently used.
class PictureCache {
public:
    explicit PictureCache(std::int64_t budgetBytes = 96ll << 20, int threads = 4);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The rendition, from the cache or decoded on a worker thread; the caller waits on the
    // future when it needs the pixels.
    QFuture<Picture> request(const QString& path, const PictureRequest& request);
    // Forgets every rendition of the file, so that the next request reads it again.
    void forget(const QString& path);
    // Pixels held, in bytes.
    std::int64_t bytesHeld() const;

private:
    struct Stamp {
        std::int64_t size = -1;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        bool operator==(const Stamp& other) const = default;
    };
    struct Entry {
        QString path;
        Stamp stamp;
        PictureRequest request;
        QFuture<Picture> picture;
        // Bytes of pixels once decoded; written by the worker under the mutex.
        std::shared_ptr<std::int64_t> bytes;
    };
    static Stamp StampOf(const QString& path);
    void trimLocked();

    mutable QMutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::int64_t budget_;
    QThreadPool pool_;
};

}  // namespace pictures

template <>
struct std::is_error_code_enum<pictures::PictureError> : std::true_type {};
