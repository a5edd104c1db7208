#include "picture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "files/reason_category.h"
#include "pictures/exif_thumbnail.h"
#include "pictures/internal/jpeg_decoder.h"
#include "pictures/internal/jpeg_stream.h"
#include "pictures/internal/load.h"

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
        case PictureError::Stopped:
            return "The picture was no longer needed";
        case PictureError::Changed:
            return "The file changed while it was read";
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

namespace {

// The start of a file that holds a photo's header: the EXIF data (at most 64 KiB), the colour
// profile and the tables come before the picture data.
constexpr std::size_t kHeadBytes = 256 * 1024;

QImageIOHandler::Transformations TransformationOf(int exifOrientation) {
    switch (exifOrientation) {
        case 2:
            return QImageIOHandler::TransformationMirror;
        case 3:
            return QImageIOHandler::TransformationRotate180;
        case 4:
            return QImageIOHandler::TransformationFlip;
        case 5:
            return QImageIOHandler::TransformationFlipAndRotate90;
        case 6:
            return QImageIOHandler::TransformationRotate90;
        case 7:
            return QImageIOHandler::TransformationMirrorAndRotate90;
        case 8:
            return QImageIOHandler::TransformationRotate270;
        default:
            return QImageIOHandler::TransformationNone;
    }
}

// What a file's header tells: the stored size and how to turn it upright. A JPEG's come from the
// project's own scanner, which keeps none of the segments it passes (Qt's reader keeps comments
// and every application's segment as image text, several times a padded file's size); other
// formats' from Qt's reader.
struct Header {
    bool known = false;  // the header was in the bytes looked at
    bool jpeg = false;
    internal::JpegLayout layout;
    QSize stored;
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    std::error_code error;  // not a picture, or one that cannot be read
};

Header ReadHeader(const std::string& bytes) {
    Header header;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    header.layout = internal::ReadJpegLayout(data, bytes.size());
    if (header.layout.isJpeg) {
        header.jpeg = true;
        if (!header.layout.headerComplete) {
            header.error = make_error_code(PictureError::Incomplete);
            return header;
        }
        header.known = true;
        header.stored = QSize(header.layout.width, header.layout.height);
        if (header.layout.exif.size > 0) {
            header.transformation = TransformationOf(
                ExifOrientation(QByteArrayView(bytes.data() + header.layout.exif.offset,
                                               static_cast<qsizetype>(header.layout.exif.size))));
        }
        return header;
    }
    QByteArray buffer = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer device(&buffer);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    header.stored = reader.size();
    if (!header.stored.isValid()) {
        header.error = make_error_code(reader.canRead() ? PictureError::Incomplete
                                                        : PictureError::NotAPicture);
        return header;
    }
    header.known = true;
    header.transformation = reader.transformation();
    return header;
}

// What a decode of the picture as asked will do and hold at its peak.
struct Plan {
    QSize upright;
    QRect region;    // of the upright picture, shown
    QSize scaled;    // valid: the whole stored picture scaled to this
    QRect clip;      // otherwise this part of the stored picture at full resolution
    QSize expected;  // the rendition's size, upright
    int copies = 0;  // of the rendition on the way: scaled from the decoder's, turned upright
    std::int64_t shown = 0;  // pixels decoded for the rendition
    std::int64_t bytes = 0;  // the most held at once
    std::error_code error;
};

Plan PlanDecode(const Header& header, std::int64_t fileBytes, const PictureRequest& request) {
    Plan plan;
    const QSize stored = header.stored;
    const QImageIOHandler::Transformations transformation = header.transformation;
    const bool quarter = TurnsByQuarter(transformation);
    plan.upright = quarter ? stored.transposed() : stored;
    const QSize upright = plan.upright;
    if (upright.isEmpty()) {
        plan.error = make_error_code(PictureError::NoSize);
        return plan;
    }
    if (Pixels(upright) > kMaxPicturePixels) {
        plan.error = make_error_code(PictureError::TooLarge);
        return plan;
    }

    // What to decode, in the stored orientation: the whole picture scaled, or a part of it.
    plan.region = QRect(QPoint(0, 0), upright);
    plan.clip = QRect(QPoint(0, 0), stored);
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
        plan.expected = QSize(width, height);
        plan.scaled = quarter ? plan.expected.transposed() : plan.expected;
    } else if (!request.region.isEmpty()) {
        plan.region &= request.region;
        if (plan.region.isEmpty()) {
            plan.region = QRect(0, 0, 1, 1);
        }
        plan.clip = StoredToUpright(transformation, stored)
                        .inverted()
                        .mapRect(QRectF(plan.region))
                        .toAlignedRect() &
                    QRect(QPoint(0, 0), stored);
    }
    if (!plan.expected.isValid()) {
        plan.expected = plan.region.size();
    }
    plan.shown = plan.scaled.isValid() ? Pixels(plan.scaled) : Pixels(plan.clip.size());

    plan.copies = (plan.scaled.isValid() ? 1 : 0) +
                  (transformation != QImageIOHandler::TransformationNone ? 1 : 0);
    std::int64_t bytes = fileBytes + 4 * plan.shown * plan.copies;
    if (header.jpeg) {
        const internal::JpegLayout& jpeg = header.layout;
        const int eighths = plan.scaled.isValid() ? internal::DctScaleEighths(
                                                        stored.width(), stored.height(),
                                                        plan.scaled.width(), plan.scaled.height())
                                                  : 8;
        const std::int64_t decoded =
            plan.scaled.isValid() ? std::int64_t{internal::DctScaledSide(stored.width(), eighths)} *
                                        internal::DctScaledSide(stored.height(), eighths)
                                  : plan.shown;
        bytes += jpeg.workingBytes() + 4 * decoded;
        // The colour profile, put together and then parsed.
        std::int64_t profile = 0;
        for (const internal::IccChunk& chunk : jpeg.icc) {
            profile += static_cast<std::int64_t>(chunk.data.size);
        }
        if (profile <= static_cast<std::int64_t>(internal::kMaxIccProfileBytes)) {
            bytes += 2 * profile;
        }
    } else {
        // Qt's reader keeps the header's segments while it decodes, decodes other formats whole
        // at up to 8 bytes a pixel, then scales, and gives some pictures in another pixel format,
        // converted afterwards. Where a header lies about the size, its own limit on one picture
        // (128 MB unless set otherwise) is what holds, and the rendition is refused below.
        bytes += fileBytes + 4 * plan.shown + 8 * Pixels(stored) + 4 * plan.shown * plan.copies;
    }
    plan.bytes = bytes;
    if (bytes > kDecodeLimitBytes) {
        plan.error = make_error_code(PictureError::TooLarge);
    }
    return plan;
}

// The reservation's refusal as the picture's failure.
Picture Refused(const MemoryBudget::Reservation& memory, QSize upright) {
    return Failed(memory.outcome() == MemoryBudget::Reservation::Outcome::Stopped
                      ? PictureError::Stopped
                      : PictureError::TooLarge,
                  upright);
}

// Gives back what the decode no longer holds: its share now stands for the rendition kept, for
// as long as anyone holds a copy of the picture.
void KeepRendition(Picture& picture, MemoryBudget::Reservation memory) {
    memory.keepOnly(picture.bytes());
    picture.memory = std::make_shared<MemoryBudget::Reservation>(std::move(memory));
}

// Lets go of a string's memory, not just its contents.
void Free(std::string& bytes) {
    std::string().swap(bytes);
}

// Whether the file is still as it was seen: the change time moves with every write and rename,
// also when a program puts the old modification time back.
bool StillAsSeen(const fs::path& file, const files::FileIdentity& seen) {
    try {
        return files::IdentifyFile(file) == seen;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

Picture DecodeAsSeen(const QString& path, const files::FileIdentity& seen,
                     const PictureRequest& request, std::stop_token stop, MemoryBudget& budget) {
    if (stop.stop_requested()) {
        return Failed(PictureError::Stopped);
    }
    const std::filesystem::path file = files::ToCorePath(path);
    // The header first, from the start of the file: what the decode will hold is known before
    // the file is read whole.
    MemoryBudget::Reservation memory = budget.reserve(kHeadBytes, stop);
    if (!memory.granted()) {
        return Refused(memory, {});
    }
    std::string bytes;
    std::int64_t fileBytes = 0;
    try {
        bytes = files::ReadFileStart(file, kHeadBytes);
        fileBytes = static_cast<std::int64_t>(bytes.size());
        if (bytes.size() == kHeadBytes) {
            fileBytes = static_cast<std::int64_t>(seen.size);
        }
    } catch (const fs::filesystem_error& failure) {
        return Failed(failure.code());
    }
    const bool whole = static_cast<std::int64_t>(bytes.size()) >= fileBytes;
    if (whole && !StillAsSeen(file, seen)) {
        return Failed(PictureError::Changed);
    }
    if (bytes.empty()) {
        return Failed(PictureError::EmptyFile);
    }
    if (fileBytes > kMaxPictureFileBytes) {
        return Failed(std::make_error_code(std::errc::file_too_large));
    }
    Header header = ReadHeader(bytes);
    if (header.error && whole) {
        return Failed(header.error);
    }
    QSize upright;
    // A header that reaches past the start (a file padded with segments before its frame
    // header) is known once the file is read: the file's bytes first, then the rest of the plan.
    std::int64_t wanted = fileBytes;
    if (header.known) {
        const Plan plan = PlanDecode(header, fileBytes, request);
        upright = plan.upright;
        if (plan.error) {
            return Failed(plan.error, upright);
        }
        wanted = plan.bytes;
    }
    if (!whole) {
        Free(bytes);
    }

    Plan plan;
    for (int attempt = 0;; ++attempt) {
        if (!memory.tryGrowTo(wanted)) {
            memory.release();
            memory = budget.reserve(wanted, stop);
            if (!memory.granted()) {
                return Refused(memory, upright);
            }
        }
        if (bytes.empty()) {
            try {
                bytes = files::ReadWholeFile(file, kMaxPictureFileBytes);
            } catch (const fs::filesystem_error& failure) {
                return Failed(failure.code(), upright);
            }
            if (!StillAsSeen(file, seen)) {
                return Failed(PictureError::Changed, upright);
            }
            if (bytes.empty()) {
                return Failed(PictureError::EmptyFile);
            }
            header = ReadHeader(bytes);
            if (header.error) {
                return Failed(header.error, upright);
            }
        }
        plan = PlanDecode(header, static_cast<std::int64_t>(bytes.size()), request);
        upright = plan.upright;
        if (plan.error) {
            return Failed(plan.error, upright);
        }
        if (memory.tryGrowTo(plan.bytes)) {
            memory.shrinkTo(plan.bytes);  // planned from the start for more than it needs
            break;
        }
        // More than planned from the start (a file written meanwhile): read again once the
        // whole plan is reserved, rather than wait while holding the bytes.
        if (attempt >= 2) {
            return Failed(PictureError::Incomplete, upright);
        }
        Free(bytes);
        wanted = plan.bytes;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const internal::JpegLayout& jpeg = header.layout;
    if (header.jpeg && (!jpeg.reachesItsEnd || jpeg.scans > kMaxScans)) {
        return Failed(PictureError::Incomplete, upright);
    }
    const QImageIOHandler::Transformations transformation = header.transformation;
    const std::int64_t fileSize = static_cast<std::int64_t>(bytes.size());

    QImage image;
    if (header.jpeg) {
        internal::JpegOutcome decoded =
            internal::DecodeJpeg(data, bytes.size(), {plan.scaled, plan.clip},
                                 memory.bytes() - fileSize - 4 * plan.shown * plan.copies, stop);
        if (decoded.error) {
            return Failed(decoded.error, upright);
        }
        image = std::move(decoded.image);
        // A profile for pixels of another kind than the picture's would shift every colour.
        const std::string icc = internal::IccProfile(data, jpeg);
        if (!icc.empty()) {
            const QColorSpace space = QColorSpace::fromIccProfile(
                QByteArray::fromRawData(icc.data(), static_cast<qsizetype>(icc.size())));
            if (space.isValid()) {
                image.setColorSpace(space);
            }
        }
        Free(bytes);
        if (plan.scaled.isValid() && image.size() != plan.scaled) {
            image = image.scaled(plan.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        image = Upright(std::move(image), transformation);
    } else {
        QByteArray buffer =
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer device(&buffer);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device);
        reader.setAutoTransform(true);
        if (plan.scaled.isValid()) {
            reader.setScaledSize(plan.scaled);
        } else if (plan.clip != QRect(QPoint(0, 0), header.stored)) {
            reader.setClipRect(plan.clip);
        }
        image = reader.read();
        if (image.isNull()) {
            return Failed(reader.error() == QImageReader::UnsupportedFormatError
                              ? make_error_code(PictureError::NotAPicture)
                              : make_error_code(PictureError::Incomplete),
                          upright);
        }
    }
    Free(bytes);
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
    if (image.size() != plan.expected) {
        return Failed(PictureError::Incomplete, upright);
    }
    Picture picture;
    picture.size = upright;
    picture.image = std::move(image);
    picture.region = plan.region;
    picture.request = request;
    KeepRendition(picture, std::move(memory));
    return picture;
}

Picture ThumbnailAsSeen(const QString& path, std::stop_token stop, MemoryBudget& budget) {
    // EXIF thumbnails are 160 x 120 as a rule, and fit into 64 KiB: this is beyond any.
    constexpr std::int64_t kMaxThumbnailPixels = 1024 * 1024;
    // A camera writes its thumbnail in one scan; a few more are still a thumbnail, and the
    // decoder passes over the whole of it for every one.
    constexpr int kMaxThumbnailScans = 16;
    // The most a thumbnail's decode holds: the start of the file, the thumbnail's bytes (within
    // the EXIF segment's 64 KiB), the coefficients of a progressive one, and the picture decoded,
    // turned upright and cut to the photo's proportions.
    constexpr std::int64_t kThumbnailBytes = std::int64_t{kHeadBytes} + (64 << 10) +
                                             kMaxThumbnailPixels * 3 * 2 + (1 << 20) +
                                             3 * 4 * kMaxThumbnailPixels;
    MemoryBudget::Reservation memory = budget.reserve(kThumbnailBytes, stop);
    if (!memory.granted()) {
        return Refused(memory, {});
    }
    std::string head;
    try {
        head = files::ReadFileStart(files::ToCorePath(path), kHeadBytes);
    } catch (const fs::filesystem_error& failure) {
        return Failed(failure.code());
    }
    const Header header = ReadHeader(head);
    if (!header.jpeg || !header.known) {
        return Failed(PictureError::NotAPicture);
    }
    const QSize stored = header.stored;
    const QSize upright = TurnsByQuarter(header.transformation) ? stored.transposed() : stored;
    if (upright.isEmpty()) {
        return Failed(PictureError::NoSize, upright);
    }
    if (Pixels(upright) > kMaxPicturePixels) {
        return Failed(PictureError::TooLarge, upright);
    }

    const QByteArray thumbnail = ExifThumbnail(QByteArrayView(head.data(), qsizetype(head.size())));
    Free(head);
    const auto* data = reinterpret_cast<const unsigned char*>(thumbnail.constData());
    const auto size = static_cast<std::size_t>(thumbnail.size());
    const internal::JpegLayout layout = internal::ReadJpegLayout(data, size);
    // Never larger than the photo it stands for: such a "thumbnail" is some other picture.
    const QSize thumbnailSize(layout.width, layout.height);
    if (!layout.headerComplete || !layout.reachesItsEnd || thumbnailSize.isEmpty() ||
        Pixels(thumbnailSize) > kMaxThumbnailPixels || layout.scans > kMaxThumbnailScans ||
        thumbnailSize.width() > stored.width() || thumbnailSize.height() > stored.height()) {
        return Failed(PictureError::NotAPicture, upright);
    }
    internal::JpegOutcome decoded = internal::DecodeJpeg(
        data, size, {}, kThumbnailBytes - kHeadBytes - 2 * 4 * kMaxThumbnailPixels, stop);
    if (decoded.error) {
        return Failed(decoded.error == PictureError::Stopped
                          ? decoded.error
                          : make_error_code(PictureError::NotAPicture),
                      upright);
    }
    if (decoded.image.size() != thumbnailSize) {
        return Failed(PictureError::NotAPicture, upright);
    }
    QImage image = Upright(std::move(decoded.image), header.transformation);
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
    KeepRendition(picture, std::move(memory));
    return picture;
}

}  // namespace

namespace internal {

bool Identify(const QString& path, files::FileIdentity& identity, std::error_code& error) {
    try {
        identity = files::IdentifyFile(files::ToCorePath(path));
        return true;
    } catch (const fs::filesystem_error& failure) {
        error = failure.code();
        return false;
    }
}

Picture LoadPictureAsSeen(const QString& path, const files::FileIdentity& seen,
                          const PictureRequest& request, std::stop_token stop,
                          MemoryBudget& budget) {
    Picture picture = DecodeAsSeen(path, seen, request, std::move(stop), budget);
    picture.file = seen;
    return picture;
}

Picture LoadThumbnailAsSeen(const QString& path, const files::FileIdentity& seen,
                            std::stop_token stop, MemoryBudget& budget) {
    // Only a stand-in for the photo, from its first bytes: not looked at again afterwards.
    Picture picture = ThumbnailAsSeen(path, std::move(stop), budget);
    picture.file = seen;
    return picture;
}

}  // namespace internal

Picture LoadPicture(const QString& path, const PictureRequest& request, std::stop_token stop,
                    MemoryBudget& budget) {
    if (stop.stop_requested()) {
        return Failed(PictureError::Stopped);
    }
    files::FileIdentity seen;
    std::error_code error;
    if (!internal::Identify(path, seen, error)) {
        return Failed(error);
    }
    return internal::LoadPictureAsSeen(path, seen, request, std::move(stop), budget);
}

Picture LoadThumbnail(const QString& path, std::stop_token stop, MemoryBudget& budget) {
    files::FileIdentity seen;
    std::error_code error;
    if (!internal::Identify(path, seen, error)) {
        return Failed(error);
    }
    return internal::LoadThumbnailAsSeen(path, seen, std::move(stop), budget);
}

}  // namespace pictures
