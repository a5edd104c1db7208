/*
 * Follows the offsets in a photo's EXIF data to its embedded JPEG or its orientation, without
 * decoding any pixels. ExifThumbnail gets the start of a JPEG and has ReadJpegLayout find the TIFF
 * structure in it, while ExifOrientation is handed that structure directly. Both wrap it in a
 * Tiff, which settles the byte order, and check valid() before reading on. Offsets count from the
 * structure's first byte, and a read that falls outside comes back as nullopt.
 */
#include "pictures/exif_thumbnail.h"

#include <cstdint>
#include <optional>

#include "pictures/internal/jpeg_stream.h"

namespace pictures {
namespace {

// Reads of a TIFF structure in its own byte order, nothing outside it.
class Tiff {
public:
    // Eight bytes hold the byte order mark, the number 42 and the offset of IFD0, which callers
    // read at 4.
    explicit Tiff(QByteArrayView bytes) : bytes_(bytes) {
        if (bytes.size() >= 8 && bytes.first(4) == QByteArrayView("MM\0\x2a", 4)) {
            bigEndian_ = true;
            valid_ = true;
        } else if (bytes.size() >= 8 && bytes.first(4) == QByteArrayView("II\x2a\0", 4)) {
            valid_ = true;
        }
    }
    bool valid() const { return valid_; }
    qsizetype size() const { return bytes_.size(); }
    QByteArrayView bytes() const { return bytes_; }

    // The most significant byte is taken first: little-endian 12 01 is read at index 1, then 0,
    // giving 0x0112. A width above 4 would push bytes out of the result.
    std::optional<std::uint32_t> read(std::int64_t at, int width) const {
        if (at < 0 || at + width > bytes_.size()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            const auto byte =
                static_cast<std::uint8_t>(bytes_[at + (bigEndian_ ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    QByteArrayView bytes_;
    bool bigEndian_ = false;
    bool valid_ = false;
};

// The offset of the IFD after the one at `ifd`, or nothing when the IFD does not fit.
std::optional<std::uint32_t> NextIfd(const Tiff& tiff, std::uint32_t ifd) {
    const auto count = tiff.read(ifd, 2);
    if (!count) {
        return std::nullopt;
    }
    // An IFD is a two-byte count, twelve bytes per entry, then the link: at offset 8 with 3
    // entries, the link is at 46.
    return tiff.read(std::int64_t(ifd) + 2 + 12 * std::int64_t(*count), 4);
}

QByteArray ThumbnailIn(const Tiff& tiff) {
    const auto ifd0 = tiff.read(4, 4);
    if (!ifd0) {
        return {};
    }
    const auto ifd1 = NextIfd(tiff, *ifd0);
    // A link of 0 ends the chain; one back to IFD0 would pass the main picture's entries off as
    // the thumbnail's.
    if (!ifd1 || *ifd1 == 0 || *ifd1 == *ifd0) {
        return {};
    }
    const auto count = tiff.read(*ifd1, 2);
    if (!count) {
        return {};
    }
    std::optional<std::uint32_t> offset, length;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::int64_t entry = std::int64_t(*ifd1) + 2 + 12 * std::int64_t(i);
        const auto tag = tiff.read(entry, 2);
        const auto type = tiff.read(entry + 2, 2);
        if (!tag || !type) {
            return {};
        }
        // A LONG in its value field; a SHORT would stand in its first two bytes.
        const auto value = *type == 3 ? tiff.read(entry + 8, 2) : tiff.read(entry + 8, 4);
        if (*tag == 0x0201) {
            offset = value;
        } else if (*tag == 0x0202) {
            length = value;
        }
    }
    // Added in 64 bits, so that a large offset and length cannot wrap round to a small sum. The
    // minimum of 4 lets the marker check below take two bytes.
    if (!offset || !length || *length < 4 || std::int64_t(*offset) + *length > tiff.size()) {
        return {};
    }
    const QByteArrayView thumbnail = tiff.bytes().sliced(*offset, *length);
    if (thumbnail.first(2) != QByteArrayView("\xff\xd8", 2)) {
        return {};
    }
    // A deep copy, so the result does not depend on the caller's buffer.
    return thumbnail.toByteArray();
}

}  // namespace

QByteArray ExifThumbnail(QByteArrayView head) {
    const auto* data = reinterpret_cast<const unsigned char*>(head.data());
    const internal::JpegLayout layout =
        internal::ReadJpegLayout(data, static_cast<std::size_t>(head.size()));
    if (layout.exif.size == 0) {
        return {};
    }
    const Tiff tiff(head.sliced(static_cast<qsizetype>(layout.exif.offset),
                                static_cast<qsizetype>(layout.exif.size)));
    return tiff.valid() ? ThumbnailIn(tiff) : QByteArray();
}

int ExifOrientation(QByteArrayView bytes) {
    const Tiff tiff(bytes);
    if (!tiff.valid()) {
        return 0;
    }
    const auto ifd0 = tiff.read(4, 4);
    const auto count = ifd0 ? tiff.read(*ifd0, 2) : std::nullopt;
    if (!count) {
        return 0;
    }
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::int64_t entry = std::int64_t(*ifd0) + 2 + 12 * std::int64_t(i);
        const auto tag = tiff.read(entry, 2);
        if (!tag) {
            return 0;
        }
        if (*tag == 0x0112) {
            // Orientation is a SHORT, held in the first two bytes of the value field in either
            // byte order.
            const auto value = tiff.read(entry + 8, 2);
            return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 0;
        }
    }
    return 0;
}

}  // namespace pictures
