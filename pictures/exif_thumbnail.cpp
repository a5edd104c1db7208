#include "pictures/exif_thumbnail.h"

#include <cstdint>
#include <optional>

namespace pictures {
namespace {

// Reads of a TIFF structure in its own byte order, nothing outside it.
class Tiff {
public:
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
    return tiff.read(std::int64_t(ifd) + 2 + 12 * std::int64_t(*count), 4);
}

QByteArray ThumbnailIn(const Tiff& tiff) {
    const auto ifd0 = tiff.read(4, 4);
    if (!ifd0) {
        return {};
    }
    const auto ifd1 = NextIfd(tiff, *ifd0);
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
    if (!offset || !length || *length < 4 || std::int64_t(*offset) + *length > tiff.size()) {
        return {};
    }
    const QByteArrayView thumbnail = tiff.bytes().sliced(*offset, *length);
    if (thumbnail.first(2) != QByteArrayView("\xff\xd8", 2)) {
        return {};
    }
    return thumbnail.toByteArray();
}

}  // namespace

QByteArray ExifThumbnail(QByteArrayView head) {
    if (head.size() < 4 || head.first(2) != QByteArrayView("\xff\xd8", 2)) {
        return {};
    }
    qsizetype at = 2;
    // The segments before the picture data, each a marker and a length that counts itself.
    while (at + 4 <= head.size() && static_cast<std::uint8_t>(head[at]) == 0xff) {
        const auto marker = static_cast<std::uint8_t>(head[at + 1]);
        if (marker == 0xda || marker == 0xd9) {
            break;
        }
        const qsizetype length = (static_cast<std::uint8_t>(head[at + 2]) << 8) |
                                 static_cast<std::uint8_t>(head[at + 3]);
        if (length < 2 || at + 2 + length > head.size()) {
            break;
        }
        const QByteArrayView payload = head.sliced(at + 4, length - 2);
        if (marker == 0xe1 && payload.size() > 6 &&
            payload.first(6) == QByteArrayView("Exif\0\0", 6)) {
            const Tiff tiff(payload.sliced(6));
            if (tiff.valid()) {
                return ThumbnailIn(tiff);
            }
        }
        at += 2 + length;
    }
    return {};
}

}  // namespace pictures
