// What the segments of a JPEG stream tell before any of its picture data is decoded: whether the
// stream reaches its end, and how much working memory a decoder needs for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictures::internal {

struct JpegComponent {
    int horizontal = 1;  // sampling factors, 1 to 4
    int vertical = 1;
};

struct JpegLayout {
    bool isJpeg = false;  // the data starts with a start-of-image marker
    // The end-of-image marker follows the last scan. libjpeg makes up the missing rest of a
    // cut-off file as gray and only warns, so without this a truncated photo would pass for whole.
    bool reachesItsEnd = false;
    bool progressive = false;
    int scans = 0;
    int firstScanComponents = 0;
    int width = 0;  // from the first frame header; 0 when there is none
    int height = 0;
    std::vector<JpegComponent> components;

    // The bytes libjpeg's working memory takes: for a picture decoded in several scans, the
    // coefficients of the whole picture (two bytes each, at whatever scale it is shown); for one
    // scan, a few rows of blocks.
    std::int64_t workingBytes() const;
};

// Walks the segments; never reads outside [data, data + size).
JpegLayout ReadJpegLayout(const unsigned char* data, std::size_t size);

// The scale, in eighths, at which libjpeg decodes a picture of width x height that is to be
// shown at targetWidth x targetHeight: the smallest that still covers it, at most 8/8. Qt's JPEG
// reader takes the same, so that either decoder does the same work.
int DctScaleEighths(int width, int height, int targetWidth, int targetHeight);
// A side of the picture decoded at that scale.
int DctScaledSide(int side, int eighths);

}  // namespace pictures::internal
