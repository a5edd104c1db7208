/*
 * Collects a JPEG's facts from its marker segments and estimates from them what decoding will
 * take. ReadJpegLayout makes one forward pass; cut-off or malformed data ends it early with what
 * was found so far. The layout holds offsets rather than copies, so IccProfile must be given the
 * same bytes that were walked. workingBytes needs the layout alone, and the two DCT functions are
 * plain arithmetic on sizes.
 */
#include "pictures/internal/jpeg_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace pictures::internal {
namespace {

std::size_t BigEndian16(const unsigned char* at) {
    return (static_cast<std::size_t>(at[0]) << 8) | at[1];
}

bool IsFrameHeader(unsigned char marker) {
    // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool IsProgressive(unsigned char marker) {
    return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
}

// The payload is precision (1 byte), height (2), width (2) and component count (1), then three
// bytes per component: id, sampling factors, table number.
void ReadFrameHeader(const unsigned char* payload, std::size_t length, JpegLayout& layout) {
    if (length < 6) {
        return;
    }
    layout.height = static_cast<int>(BigEndian16(payload + 1));
    layout.width = static_cast<int>(BigEndian16(payload + 3));
    const std::size_t count = payload[5];
    // The count is the file's own claim, so entries stop where the payload does.
    for (std::size_t i = 0; i < count && 6 + 3 * i + 2 < length; ++i) {
        const unsigned char sampling = payload[6 + 3 * i + 1];
        // 0x21 gives 2 across and 1 down. Raising 0 to 1 keeps workingBytes from dividing by zero.
        layout.components.push_back(
            {std::clamp(sampling >> 4, 1, 4), std::clamp(sampling & 15, 1, 4)});
    }
}

std::int64_t DivideRoundingUp(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

}  // namespace

std::int64_t JpegLayout::workingBytes() const {
    int maxHorizontal = 1;
    int maxVertical = 1;
    for (const JpegComponent& component : components) {
        maxHorizontal = std::max(maxHorizontal, component.horizontal);
        maxVertical = std::max(maxVertical, component.vertical);
    }
    // A first scan that lacks some components means more scans must follow, even when the data
    // ends before they are counted.
    const bool wholePicture =
        progressive || scans > 1 || firstScanComponents < static_cast<int>(components.size());
    // For example, 1600 x 1200 with factors 2x2, 1x1, 1x1: held whole, 200 x 150 and twice 100 x
    // 75 blocks take 5,760,000 bytes; in one scan, 200 x 6 and twice 100 x 3 blocks take 230,400.
    std::int64_t bytes = 0;
    for (const JpegComponent& component : components) {
        const std::int64_t blocksAcross = DivideRoundingUp(
            std::int64_t{width} * component.horizontal, std::int64_t{8} * maxHorizontal);
        const std::int64_t blocksDown = DivideRoundingUp(std::int64_t{height} * component.vertical,
                                                         std::int64_t{8} * maxVertical);
        // Padded to whole sampling units: 5 blocks at factor 2 take 6.
        const std::int64_t across =
            DivideRoundingUp(blocksAcross, component.horizontal) * component.horizontal;
        const std::int64_t down =
            wholePicture ? DivideRoundingUp(blocksDown, component.vertical) * component.vertical
                         : 3 * component.vertical;  // a row of blocks, with the rows around it
        bytes += across * down * 64 * 2;
    }
    // Rows of samples and pixels on the way out, and the tables.
    return bytes + std::int64_t{width} * 64 + (1 << 20);
}

JpegLayout ReadJpegLayout(const unsigned char* data, std::size_t size) {
    JpegLayout layout;
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8) {
        return layout;
    }
    layout.isJpeg = true;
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
            return layout;
        }
        const unsigned char marker = data[at];
        // Whatever follows the end marker, such as a second picture, is not looked at.
        if (marker == 0xd9) {
            layout.reachesItsEnd = true;
            return layout;
        }
        // These stand alone, with no length after them; taking the next two bytes for one would
        // jump over real segments.
        if (marker == 0x00 || marker == 0x01 || marker == 0xd8 ||
            (marker >= 0xd0 && marker <= 0xd7)) {
            ++at;
            continue;
        }
        if (at + 2 >= size) {
            return layout;
        }
        // The length counts its own two bytes but not the marker. With the marker code at 3 and a
        // length of 16, the payload is bytes 6 to 19 and the walk goes on at 20.
        const std::size_t length = BigEndian16(data + at + 1);
        if (length < 2 || at + 1 + length > size) {
            return layout;
        }
        const unsigned char* payload = data + at + 3;
        const std::size_t payloadSize = length - 2;
        if (IsFrameHeader(marker) && layout.width == 0 && layout.components.empty()) {
            layout.progressive = IsProgressive(marker);
            ReadFrameHeader(payload, payloadSize, layout);
        }
        // More than 6 bytes are required because a span of size 0 means there is no EXIF data.
        if (marker == 0xe1 && layout.exif.size == 0 && payloadSize > 6 &&
            std::memcmp(payload, "Exif\0\0", 6) == 0) {
            layout.exif = {static_cast<std::size_t>(payload - data) + 6, payloadSize - 6};
        }
        constexpr std::size_t kIccHeader = 14;  // "ICC_PROFILE\0", sequence number, count
        if (marker == 0xe2 && payloadSize > kIccHeader &&
            std::memcmp(payload, "ICC_PROFILE\0", 12) == 0) {
            // Sequence and count are stored as found; IccProfile checks them.
            layout.icc.push_back({payload[12],
                                  payload[13],
                                  {static_cast<std::size_t>(payload - data) + kIccHeader,
                                   payloadSize - kIccHeader}});
        }
        at += 1 + length;
        if (marker == 0xda) {
            if (layout.scans++ == 0 && length > 2) {
                layout.firstScanComponents = payload[0];
                layout.headerComplete = layout.width > 0 && !layout.components.empty();
            }
            // Picture data up to the next marker that is neither stuffing nor a restart: inside
            // it a 0xFF byte is always followed by 0x00 or a restart marker.
            for (;;) {
                const void* found = std::memchr(data + at, 0xff, size - at);
                if (found == nullptr) {
                    return layout;
                }
                at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
                if (at + 1 >= size) {
                    return layout;
                }
                const unsigned char next = data[at + 1];
                // A second 0xFF may be fill before a marker, so the search moves on by one byte
                // and tests it in turn. The break leaves `at` on the 0xFF, where the outer loop
                // expects a marker to begin.
                if (next != 0x00 && !(next >= 0xd0 && next <= 0xd7) && next != 0xff) {
                    break;
                }
                at += 1;
            }
        }
    }
    return layout;
}

std::string IccProfile(const unsigned char* data, const JpegLayout& layout) {
    if (layout.icc.empty()) {
        return {};
    }
    const int count = layout.icc.front().count;
    if (count < 1 || static_cast<std::size_t>(count) != layout.icc.size()) {
        return {};
    }
    std::vector<const IccChunk*> ordered(static_cast<std::size_t>(count), nullptr);
    std::size_t total = 0;
    for (const IccChunk& chunk : layout.icc) {
        // There are exactly `count` chunks, so with numbers in range and none repeated every slot
        // is filled, and the loop below meets no null pointer.
        if (chunk.count != count || chunk.sequence < 1 || chunk.sequence > count ||
            ordered[static_cast<std::size_t>(chunk.sequence - 1)] != nullptr) {
            return {};
        }
        ordered[static_cast<std::size_t>(chunk.sequence - 1)] = &chunk;
        total += chunk.data.size;
    }
    // The header's colour space field, at bytes 16 to 19.
    if (total > kMaxIccProfileBytes || total < 20) {
        return {};
    }
    std::string profile;
    profile.reserve(total);
    for (const IccChunk* chunk : ordered) {
        profile.append(reinterpret_cast<const char*>(data + chunk->data.offset), chunk->data.size);
    }
    const std::string_view space(profile.data() + 16, 4);
    const std::size_t components = layout.components.size();
    // No profile passes with four components, which leaves out CMYK pictures.
    if (!((components == 3 && space == "RGB ") || (components == 1 && space == "GRAY"))) {
        return {};
    }
    return profile;
}

// The smaller of the two ratios decides, so that both sides cover the target: 4000 x 3000 for 1000
// x 1000 gives min(4, 3) = 3, and 8/3 rounds up to 3 eighths, or 1500 x 1125. A target larger than
// the picture stays at 8, as do sizes that are not positive.
int DctScaleEighths(int width, int height, int targetWidth, int targetHeight) {
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) {
        return 8;
    }
    const double shrink = std::min(static_cast<double>(width) / targetWidth,
                                   static_cast<double>(height) / targetHeight);
    return std::clamp(static_cast<int>(std::ceil(8 / shrink)), 1, 8);
}

// Rounds up, so a partial pixel counts as one: 1001 at 3 eighths is 376.
int DctScaledSide(int side, int eighths) {
    return static_cast<int>(DivideRoundingUp(std::int64_t{side} * eighths, 8));
}

}  // namespace pictures::internal
