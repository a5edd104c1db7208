#include "picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "files/file_system.h"
#include "files/paths.h"
#include "files/reason_category.h"
#include "files/qt_text.h"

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
    }
    return nullptr;
}

// Files larger than this are no photo; reading them whole would only fill the memory.
constexpr std::uintmax_t kMaxFileBytes = 1ull << 30;

std::size_t BigEndian16(const unsigned char* at) {
    return (static_cast<std::size_t>(at[0]) << 8) | at[1];
}

// Whether a JPEG stream reaches its end marker. libjpeg makes up the missing rest of a cut-off
// file as gray and only warns, so without this a truncated photo would show as if it were whole.
// Walks the segments; inside the picture data a 0xFF byte is always followed by 0x00 (stuffing)
// or a restart marker, so the first other marker after it is the next real one. Data that is no
// JPEG at all is left for the reader to judge.
bool JpegReachesItsEnd(const unsigned char* data, std::size_t size) {
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8) {
        return true;
    }
    std::size_t at = 2;
    while (at < size) {
        if (data[at] != 0xff) {
            ++at;  // stray bytes between segments, which libjpeg skips too
            continue;
        }
        while (at < size && data[at] == 0xff) {
            ++at;  // fill bytes
        }
        if (at >= size) {
            return false;
        }
        const unsigned char marker = data[at];
        if (marker == 0xd9) {
            return true;
        }
        if (marker == 0x00 || marker == 0x01 || marker == 0xd8 ||
            (marker >= 0xd0 && marker <= 0xd7)) {
            ++at;
            continue;
        }
        if (at + 2 >= size) {
            return false;
        }
        const std::size_t length = BigEndian16(data + at + 1);
        if (length < 2 || at + 1 + length > size) {
            return false;
        }
        at += 1 + length;
        if (marker == 0xda) {
            // Picture data up to the next marker that is neither stuffing nor a restart.
            for (;;) {
                const void* found = std::memchr(data + at, 0xff, size - at);
                if (found == nullptr) {
                    return false;
                }
                at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
                if (at + 1 >= size) {
                    return false;
                }
                const unsigned char next = data[at + 1];
                if (next != 0x00 && !(next >= 0xd0 && next <= 0xd7) && next != 0xff) {
                    break;
                }
                at += 1;
            }
        }
    }
    return false;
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

}  // namespace

const std::error_category& PictureErrorCategory() {
    static const files::ReasonCategory<PictureError> category("lunetra-picture", Describe);
    return category;
}

std::error_code make_error_code(PictureError error) {
    return {static_cast<int>(error), PictureErrorCategory()};
}

Picture LoadPicture(const QString& path, const PictureRequest& request) {
    const std::string file = files::ToCorePath(path);
    std::string bytes;
    try {
        const std::uintmax_t size = files::FileSize(file);
        if (size == 0) {
            return Failed(PictureError::EmptyFile);
        }
        if (size > kMaxFileBytes) {
            return Failed(PictureError::TooLarge);
        }
        bytes = files::ReadWholeFile(file);
    } catch (const fs::filesystem_error& failure) {
        return Failed(failure.code());
    }
    if (bytes.empty()) {
        return Failed(PictureError::EmptyFile);
    }

    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        return Failed(reader.canRead() ? PictureError::Incomplete : PictureError::NotAPicture);
    }
    const QImageIOHandler::Transformations transformation = reader.transformation();
    const QSize upright = TurnsByQuarter(transformation) ? stored.transposed() : stored;
    if (upright.isEmpty()) {
        return Failed(PictureError::NoSize, upright);
    }
    if (static_cast<std::int64_t>(upright.width()) * upright.height() > kMaxPicturePixels) {
        return Failed(PictureError::TooLarge, upright);
    }
    if (!JpegReachesItsEnd(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
        return Failed(PictureError::Incomplete, upright);
    }

    QRect region(QPoint(0, 0), upright);
    if (request.width > 0) {
        int width = request.width;
        if (request.height > 0) {
            const double across =
                static_cast<double>(request.height) * upright.width() / upright.height();
            width = std::max(
                1, std::min({width, upright.width(), static_cast<int>(std::lround(across))}));
        }
        // The reader decodes at the smallest DCT scale that still covers this size and
        // smooth-scales the rest; the size is asked for in the stored orientation.
        const int height =
            std::max(1, static_cast<int>(std::lround(static_cast<double>(width) *
                                                     upright.height() / upright.width())));
        const QSize target(width, height);
        reader.setScaledSize(TurnsByQuarter(transformation) ? target.transposed() : target);
    } else {
        if (!request.region.isEmpty()) {
            region &= request.region;
            if (region.isEmpty()) {
                region = QRect(0, 0, 1, 1);
            }
        }
        if (region != QRect(QPoint(0, 0), upright)) {
            const QRect clip = StoredToUpright(transformation, stored)
                                   .inverted()
                                   .mapRect(QRectF(region))
                                   .toAlignedRect() &
                               QRect(QPoint(0, 0), stored);
            reader.setClipRect(clip);
        }
    }

    QImage image = reader.read();
    if (image.isNull()) {
        return Failed(reader.error() == QImageReader::UnsupportedFormatError
                          ? make_error_code(PictureError::NotAPicture)
                          : make_error_code(PictureError::Incomplete),
                      upright);
    }
    // One pixel format for every picture keeps the painting a plain copy.
    if (image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                        : image.convertToFormat(QImage::Format_RGB32);
    }
    Picture picture;
    picture.size = upright;
    picture.image = std::move(image);
    picture.region = region;
    picture.request = request;
    return picture;
}

void ThrowIfFailed(const Picture& picture, const QString& path) {
    if (picture.error) {
        throw fs::filesystem_error("Could not show the picture", files::ToPath(files::ToCorePath(path)),
                                   picture.error);
    }
}

PictureCache::PictureCache(std::int64_t budgetBytes, int threads) : budget_(budgetBytes) {
    pool_.setMaxThreadCount(std::max(1, threads));
}

PictureCache::~PictureCache() {
    pool_.waitForDone();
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
    const Stamp stamp = StampOf(path);
    QMutexLocker lock(&mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->path == path && entry->request == request) {
            if (entry->stamp == stamp) {
                entries_.splice(entries_.begin(), entries_, entry);
                return entries_.front().picture;
            }
            entries_.erase(entry);
            break;
        }
    }
    auto bytes = std::make_shared<std::int64_t>(0);
    // The size is known once decoded: that is when the budget is kept.
    QFuture<Picture> picture = QtConcurrent::run(&pool_, [this, path, request, bytes] {
        Picture decoded = LoadPicture(path, request);
        QMutexLocker trimming(&mutex_);
        *bytes = decoded.bytes();
        trimLocked();
        return decoded;
    });
    entries_.push_front({path, stamp, request, picture, bytes});
    trimLocked();
    return picture;
}

void PictureCache::forget(const QString& path) {
    QMutexLocker lock(&mutex_);
    entries_.remove_if([&](const Entry& entry) { return entry.path == path; });
}

std::int64_t PictureCache::bytesHeld() const {
    QMutexLocker lock(&mutex_);
    std::int64_t held = 0;
    for (const Entry& entry : entries_) {
        held += *entry.bytes;
    }
    return held;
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
