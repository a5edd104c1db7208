#include "picture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QMutexLocker>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "files/reason_category.h"
#include "pictures/exif_thumbnail.h"
#include "pictures/internal/jpeg_stream.h"
#ifdef LUNETRA_HAVE_LIBJPEG
#include "pictures/internal/jpeg_decoder.h"
#endif

namespace fs = std::filesystem;

namespace pictures {
namespace {

const char* Describe(PictureError reason) {
    switch (reason) {
        case PictureError::EmptyFile:
            return "The file is empty";
        case PictureError::NotAPicture:
            return "The file holds no picture that can be read";
        case PictureError::Incomplete:
            return "The picture data is incomplete or damaged";
        case PictureError::TooLarge:
            return "The picture is too large to show";
        case PictureError::NoSize:
            return "The picture has no pixels";
        case PictureError::Cancelled:
            return "The picture was no longer needed";
    }
    return nullptr;
}

bool TurnsByQuarter(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// Maps the stored picture onto the upright one: the reader mirrors and flips first, then turns
// clockwise by a quarter.
QTransform StoredToUpright(QImageIOHandler::Transformations transformation, QSize stored) {
    QTransform map;
    if (transformation.testFlag(QImageIOHandler::TransformationMirror)) {
        map *= QTransform(-1, 0, 0, 1, stored.width(), 0);
    }
    if (transformation.testFlag(QImageIOHandler::TransformationFlip)) {
        map *= QTransform(1, 0, 0, -1, 0, stored.height());
    }
    if (TurnsByQuarter(transformation)) {
        map *= QTransform(0, 1, -1, 0, stored.height(), 0);
    }
    return map;
}

Picture Failed(std::error_code error, QSize size = {}) {
    Picture picture;
    picture.size = size;
    picture.error = error;
    return picture;
}

// A JPEG of more scans than this is no photo (cameras write one, progressive files about ten);
// every scan passes over the whole picture, so thousands of them would take minutes.
constexpr int kMaxScans = 1000;

// The turn of the decodes that need much memory: one at a time, so that a folder of them does
// not add up.
class LargeDecodeTurn {
public:
    // Waits for the turn when `large`; false when stopped before it came.
    bool take(bool large, const std::stop_token& stop) {
        if (!large) {
            return true;
        }
        std::unique_lock lock(Mutex());
        if (!Free().wait(lock, stop, [] { return !Taken(); })) {
            return false;
        }
        Taken() = true;
        held_ = true;
        return true;
    }
    ~LargeDecodeTurn() {
        if (held_) {
            {
                const std::lock_guard lock(Mutex());
                Taken() = false;
            }
            Free().notify_one();
        }
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::condition_variable_any& Free() {
        static std::condition_variable_any free;
        return free;
    }
    static bool& Taken() {
        static bool taken = false;
        return taken;
    }
    bool held_ = false;
};

// What Qt's reader does with setAutoTransform, for the pictures decoded here.
QImage Upright(QImage image, QImageIOHandler::Transformations transformation) {
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip) {
        image = std::move(image).mirrored(mirror, flip);
    }
    if (TurnsByQuarter(transformation) && !image.isNull()) {
        image = image.transformed(QTransform().rotate(90));
    }
    return image;
}

std::int64_t Pixels(QSize size) {
    return std::int64_t{size.width()} * size.height();
}

}  // namespace

const std::error_category& PictureErrorCategory() {
    static const files::ReasonCategory<PictureError> category("lunetra-picture", Describe);
    return category;
}

std::error_code make_error_code(PictureError error) {
    return {static_cast<int>(error), PictureErrorCategory()};
}

std::string Picture::reason() const {
    std::string text = error.message();
    if (error == PictureError::TooLarge && !size.isEmpty()) {
        text +=
            ": " + std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels";
    }
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

PictureFailure::PictureFailure(const Picture& picture, const fs::path& path)
    : fs::filesystem_error("Could not show the picture", path, picture.error),
      reason_(picture.reason()) {}

Picture LoadPicture(const QString& path, const PictureRequest& request, std::stop_token stop) {
    std::string bytes;
    try {
        bytes = files::ReadWholeFile(files::ToCorePath(path), kMaxPictureFileBytes);
    } catch (const fs::filesystem_error& failure) {
        return Failed(failure.code());
    }
    if (bytes.empty()) {
        return Failed(PictureError::EmptyFile);
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto fileBytes = static_cast<std::int64_t>(bytes.size());
    const internal::JpegLayout jpeg = internal::ReadJpegLayout(data, bytes.size());

    QByteArray buffer = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer device(&buffer);
    device.open(QIODevice::ReadOnly);
    auto reader = std::make_unique<QImageReader>(&device);
    reader->setAutoTransform(true);
    const QSize stored = reader->size();
    if (!stored.isValid()) {
        return Failed(reader->canRead() ? PictureError::Incomplete : PictureError::NotAPicture);
    }
    const QImageIOHandler::Transformations transformation = reader->transformation();
    const bool quarter = TurnsByQuarter(transformation);
    const QSize upright = quarter ? stored.transposed() : stored;
    if (upright.isEmpty()) {
        return Failed(PictureError::NoSize, upright);
    }
    if (Pixels(upright) > kMaxPicturePixels) {
        return Failed(PictureError::TooLarge, upright);
    }
    if (jpeg.isJpeg && (!jpeg.reachesItsEnd || jpeg.scans > kMaxScans)) {
        return Failed(PictureError::Incomplete, upright);
    }

    // What to decode, in the stored orientation: the whole picture scaled, or a part of it.
    QRect region(QPoint(0, 0), upright);
    QSize scaled;
    QRect clip(QPoint(0, 0), stored);
    QSize expected;  // the rendition's size, upright
    if (request.width > 0) {
        // Never more pixels than the picture has: one narrower than its box is scaled up by the
        // painter, not by asking the decoder for millions of made-up rows.
        int width = std::min(request.width, upright.width());
        if (request.height > 0) {
            // Fitted into a box: as wide as the box's height allows too.
            const double across =
                static_cast<double>(request.height) * upright.width() / upright.height();
            width = std::clamp(static_cast<int>(std::lround(across)), 1, width);
        }
        const int height =
            std::clamp(static_cast<int>(std::lround(static_cast<double>(width) * upright.height() /
                                                    upright.width())),
                       1, upright.height());
        expected = QSize(width, height);
        scaled = quarter ? expected.transposed() : expected;
    } else if (!request.region.isEmpty()) {
        region &= request.region;
        if (region.isEmpty()) {
            region = QRect(0, 0, 1, 1);
        }
        clip = StoredToUpright(transformation, stored)
                   .inverted()
                   .mapRect(QRectF(region))
                   .toAlignedRect() &
               QRect(QPoint(0, 0), stored);
    }
    if (!expected.isValid()) {
        expected = region.size();
    }
    const std::int64_t shown = scaled.isValid() ? Pixels(scaled) : Pixels(clip.size());

    // The plan: what this decode will hold at its peak, refused when over the bound.
#ifdef LUNETRA_HAVE_LIBJPEG
    const bool ownJpeg = jpeg.isJpeg;
#else
    const bool ownJpeg = false;
#endif
    // Copies of the rendition on the way: scaled from what the decoder gives, and turned upright.
    const int copies = (scaled.isValid() ? 1 : 0) +
                       (transformation != QImageIOHandler::TransformationNone ? 1 : 0);
    std::int64_t planned = fileBytes + 4 * shown * copies;
    if (!ownJpeg) {
        // Qt's reader keeps the header's segments while it decodes, and gives some pictures in
        // another pixel format, converted afterwards.
        planned += fileBytes + 4 * shown;
    }
    if (jpeg.isJpeg) {
        const int eighths = scaled.isValid()
                                ? internal::DctScaleEighths(stored.width(), stored.height(),
                                                            scaled.width(), scaled.height())
                                : 8;
        const std::int64_t decoded =
            scaled.isValid() ? std::int64_t{internal::DctScaledSide(stored.width(), eighths)} *
                                   internal::DctScaledSide(stored.height(), eighths)
                             : shown;
        planned += jpeg.workingBytes() + 4 * decoded;
    } else {
        // Qt's reader decodes other formats whole, at up to 8 bytes a pixel, then scales. Where
        // a header lies about the size, its own limit on one picture (128 MB unless set
        // otherwise) is what holds, and the rendition is refused below.
        planned += 8 * Pixels(stored) + 4 * shown * copies;
    }
    if (planned > kDecodeLimitBytes) {
        return Failed(PictureError::TooLarge, upright);
    }
    LargeDecodeTurn turn;
    if (!turn.take(planned > kSmallDecodeBytes, stop)) {
        return Failed(PictureError::Cancelled);
    }

    QImage image;
#ifdef LUNETRA_HAVE_LIBJPEG
    if (ownJpeg) {
        reader.reset();
        internal::JpegOutcome decoded =
            internal::DecodeJpeg(data, bytes.size(), {scaled, clip},
                                 kDecodeLimitBytes - fileBytes - 4 * shown * copies, stop);
        if (decoded.error) {
            return Failed(decoded.error, upright);
        }
        image = std::move(decoded.image);
        if (scaled.isValid() && image.size() != scaled) {
            image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        image = Upright(std::move(image), transformation);
    }
#endif
    if (!ownJpeg) {
        if (scaled.isValid()) {
            reader->setScaledSize(scaled);
        } else if (clip != QRect(QPoint(0, 0), stored)) {
            reader->setClipRect(clip);
        }
        image = reader->read();
        if (image.isNull()) {
            return Failed(reader->error() == QImageReader::UnsupportedFormatError
                              ? make_error_code(PictureError::NotAPicture)
                              : make_error_code(PictureError::Incomplete),
                          upright);
        }
    }
    // One pixel format for every picture keeps the painting a plain copy.
    if (!image.isNull() && image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                        : image.convertToFormat(QImage::Format_RGB32);
    }
    // A photo with a colour profile of its own (Adobe RGB, as many cameras and studios write) is
    // shown in sRGB, the screen's colours, as a colour-managed viewer shows it; without the
    // conversion its colours look dull. A picture without a profile is taken as sRGB already.
    if (!image.isNull() && image.colorSpace().isValid() &&
        image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    // A conversion or a scaling that could not get its memory gives a null picture: that is a
    // failure to tell, never a blank box.
    if (image.isNull()) {
        return Failed(std::make_error_code(std::errc::not_enough_memory), upright);
    }
    // A picture whose data is of another size than its header says is damaged.
    if (image.size() != expected) {
        return Failed(PictureError::Incomplete, upright);
    }
    Picture picture;
    picture.size = upright;
    picture.image = std::move(image);
    picture.region = region;
    picture.request = request;
    return picture;
}

Picture LoadThumbnail(const QString& path) {
    // The EXIF segment is at most 64 KiB and comes before the picture data; the header that
    // gives the photo's size follows it, after the tables.
    constexpr std::size_t kHeadBytes = 256 * 1024;
    // EXIF thumbnails are 160 x 120 as a rule, and fit into 64 KiB: this is beyond any.
    constexpr std::int64_t kMaxThumbnailPixels = 1024 * 1024;
    std::string head;
    try {
        head = files::ReadFileStart(files::ToCorePath(path), kHeadBytes);
    } catch (const fs::filesystem_error& failure) {
        return Failed(failure.code());
    }
    const QByteArray bytes =
        QByteArray::fromRawData(head.data(), static_cast<qsizetype>(head.size()));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "jpeg");
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        return Failed(PictureError::NotAPicture);
    }
    const QImageIOHandler::Transformations transformation = reader.transformation();
    const QSize upright = TurnsByQuarter(transformation) ? stored.transposed() : stored;
    if (upright.isEmpty()) {
        return Failed(PictureError::NoSize, upright);
    }
    if (Pixels(upright) > kMaxPicturePixels) {
        return Failed(PictureError::TooLarge, upright);
    }

    const QByteArray thumbnail = ExifThumbnail(bytes);
    if (thumbnail.isEmpty()) {
        return Failed(PictureError::NotAPicture, upright);
    }
    QBuffer thumbnailDevice;
    thumbnailDevice.setData(thumbnail);
    thumbnailDevice.open(QIODevice::ReadOnly);
    QImageReader thumbnailReader(&thumbnailDevice, "jpeg");
    thumbnailReader.setAutoTransform(false);  // it is turned as the photo is
    const QSize size = thumbnailReader.size();
    if (!size.isValid() || size.isEmpty() || Pixels(size) > kMaxThumbnailPixels) {
        return Failed(PictureError::NotAPicture, upright);
    }
    QImage image = thumbnailReader.read();
    if (image.isNull() || image.size() != size) {
        return Failed(PictureError::NotAPicture, upright);
    }
    image = Upright(std::move(image).convertToFormat(QImage::Format_RGB32), transformation);
    // Cameras fit the thumbnail of a 3:2 photo into 160 x 120 with black bands above and below:
    // only the middle is the photo.
    const double photoAspect = static_cast<double>(upright.width()) / upright.height();
    const double aspect = static_cast<double>(image.width()) / image.height();
    if (aspect > photoAspect * 1.02) {
        const int width = std::max(1, static_cast<int>(std::lround(image.height() * photoAspect)));
        image = image.copy((image.width() - width) / 2, 0, width, image.height());
    } else if (aspect < photoAspect / 1.02) {
        const int height = std::max(1, static_cast<int>(std::lround(image.width() / photoAspect)));
        image = image.copy(0, (image.height() - height) / 2, image.width(), height);
    }
    if (image.isNull()) {
        return Failed(std::make_error_code(std::errc::not_enough_memory), upright);
    }
    Picture picture;
    picture.size = upright;
    picture.image = std::move(image);
    picture.region = QRect(QPoint(0, 0), upright);
    picture.request = PictureRequest::Thumbnail();
    return picture;
}

void ThrowIfFailed(const Picture& picture, const QString& path) {
    if (picture.error) {
        throw PictureFailure(picture, files::ToPath(files::ToCorePath(path)));
    }
}

PictureCache::PictureCache(std::int64_t budgetBytes, int threads) : budget_(budgetBytes) {
    pool_.setMaxThreadCount(std::max(1, threads));
    thumbnailPool_.setMaxThreadCount(1);
}

PictureCache::~PictureCache() {
    {
        QMutexLocker lock(&mutex_);
        for (Entry& entry : entries_) {
            entry.stop.request_stop();
        }
    }
    waitForIdle();
}

PictureCache::Stamp PictureCache::StampOf(const QString& path) {
    Stamp stamp;
    try {
        // Of the very file the path names, whatever bytes its name is made of.
        const files::FileIdentity identity = files::IdentifyFile(files::ToCorePath(path));
        stamp.size = static_cast<std::int64_t>(identity.size);
        stamp.modified = identity.modified;
        // The change time moves with every write and rename, also when a program puts the old
        // modification time back.
        stamp.changed = identity.changed;
    } catch (const fs::filesystem_error&) {
    }
    return stamp;
}

QFuture<Picture> PictureCache::request(const QString& path, const PictureRequest& request) {
    const PictureKey key{path, request};
    const Stamp stamp = StampOf(path);
    QMutexLocker lock(&mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->key == key) {
            if (entry->stamp == stamp) {
                entries_.splice(entries_.begin(), entries_, entry);
                return entries_.front().picture;
            }
            entry->stop.request_stop();
            entries_.erase(entry);
            break;
        }
    }
    auto bytes = std::make_shared<std::int64_t>(0);
    std::stop_source stop;
    // The size is known once decoded: that is when the budget is kept.
    QFuture<Picture> picture =
        QtConcurrent::run(request.thumbnail ? &thumbnailPool_ : &pool_, [this, key, bytes,
                                                                         hook = hook_,
                                                                         token = stop.get_token()] {
            if (hook) {
                hook(key, token);
            }
            // Stopped while it waited for a thread: not even the file is read.
            Picture decoded;
            decoded.error = make_error_code(PictureError::Cancelled);
            if (!token.stop_requested()) {
                decoded = key.request.thumbnail ? LoadThumbnail(key.path)
                                                : LoadPicture(key.path, key.request, token);
            }
            QMutexLocker trimming(&mutex_);
            *bytes = decoded.bytes();
            trimLocked();
            return decoded;
        });
    entries_.push_front({key, stamp, picture, std::move(stop), bytes});
    trimLocked();
    return picture;
}

void PictureCache::cancelAllBut(const std::vector<PictureKey>& needed) {
    QMutexLocker lock(&mutex_);
    entries_.remove_if([&](Entry& entry) {
        if (entry.picture.isFinished() ||
            std::find(needed.begin(), needed.end(), entry.key) != needed.end()) {
            return false;
        }
        entry.stop.request_stop();
        return true;
    });
}

void PictureCache::forget(const QString& path) {
    QMutexLocker lock(&mutex_);
    entries_.remove_if([&](Entry& entry) {
        if (entry.key.path != path) {
            return false;
        }
        entry.stop.request_stop();
        return true;
    });
}

std::int64_t PictureCache::bytesHeld() const {
    QMutexLocker lock(&mutex_);
    std::int64_t held = 0;
    for (const Entry& entry : entries_) {
        held += *entry.bytes;
    }
    return held;
}

void PictureCache::setDecodeHook(DecodeHook hook) {
    QMutexLocker lock(&mutex_);
    hook_ = std::move(hook);
}

void PictureCache::trimLocked() {
    constexpr std::size_t kMaxEntries = 64;
    std::int64_t held = 0;
    std::size_t kept = 0;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        const std::int64_t bytes = *entry->bytes;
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
