// Decoding JPEG data with libjpeg-turbo itself rather than through Qt's reader, for what the
// reader keeps to itself: libjpeg's warnings that the data is corrupt, a bound on its working
// memory, and a way to stop a decode half-way.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <system_error>

namespace pictures::internal {

struct JpegRequest {
    // Valid: the whole stored picture scaled to this size. Otherwise `clip` of it (the whole
    // picture when empty) at full resolution.
    QSize scaledSize;
    QRect clip;
};

struct JpegOutcome {
    QImage image;  // in the stored orientation, Format_RGB32
    std::error_code error;
};

// Decodes the data. libjpeg's working memory and the decoded rows together stay within
// memoryLimit bytes (TooLarge beyond it). The first warning that the data is corrupt ends the
// decode as Incomplete, and a request to stop as Stopped, both without finishing it.
JpegOutcome DecodeJpeg(const unsigned char* data, std::size_t size, const JpegRequest& request,
                       std::int64_t memoryLimit, std::stop_token stop);

}  // namespace pictures::internal
