// What the segments of a JPEG stream tell before any of its picture data is decoded: the
// picture's size, where its EXIF data and colour profile are, whether the stream reaches its end,
// and how much working memory a decoder needs for it. Segments it does not need (comments, other
// applications' data) are skipped, never kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pictures::internal {

struct JpegComponent {
    int horizontal = 1;  // sampling factors, 1 to 4
    int vertical = 1;
};

// Where a segment's payload lies in the data.
struct JpegSpan {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// One part of an ICC profile: profiles longer than a segment are split over several APP2s.
struct IccChunk {
    int sequence = 0;  // 1 to count
    int count = 0;
    JpegSpan data;
};

struct JpegLayout {
    bool isJpeg = false;  // the data starts with a start-of-image marker
    // The header up to the first scan's is in the data: size, EXIF data and colour profile are
    // all known, however little of the picture data follows.
    bool headerComplete = false;
    // The end-of-image marker follows the last scan. libjpeg makes up the missing rest of a
    // cut-off file as gray and only warns, so without this a truncated photo would pass for whole.
    bool reachesItsEnd = false;
    bool progressive = false;
    int scans = 0;
    int firstScanComponents = 0;
    int width = 0;  // from the first frame header; 0 when there is none
    int height = 0;
    std::vector<JpegComponent> components;
    JpegSpan exif;  // the TIFF structure of the first EXIF segment (APP1); size 0 when none
    std::vector<IccChunk> icc;

    // The bytes libjpeg's working memory takes: for a picture decoded in several scans, the
    // coefficients of the whole picture (two bytes each, at whatever scale it is shown); for one
    // scan, a few rows of blocks.
    std::int64_t workingBytes() const;
};

// Walks the segments; never reads outside [data, data + size). The start of a file is enough
// for the header's facts (headerComplete tells whether it was).
JpegLayout ReadJpegLayout(const unsigned char* data, std::size_t size);

// A colour profile larger than this is no real one (they take a few kilobytes, at most a few
// hundred): it is ignored.
inline constexpr std::size_t kMaxIccProfileBytes = 4u << 20;
// The picture's colour profile put together from its chunks; empty when there is none, when its
// chunks do not make one whole, when it is larger than kMaxIccProfileBytes, or when it is for
// pixels of another kind than the picture's (a gray profile in a colour picture, or any profile
// in a CMYK one, whose pixels are converted to RGB without it).
std::string IccProfile(const unsigned char* data, const JpegLayout& layout);

// The scale, in eighths, at which libjpeg decodes a picture of width x height that is to be
// shown at targetWidth x targetHeight: the smallest that still covers it, at most 8/8. Qt's JPEG
// reader takes the same, so that either decoder does the same work.
int DctScaleEighths(int width, int height, int targetWidth, int targetHeight);
// A side of the picture decoded at that scale.
int DctScaledSide(int side, int eighths);

}  // namespace pictures::internal
