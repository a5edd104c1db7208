#include "pictures/internal/jpeg_decoder.h"

#include <QtEndian>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared before it, and jerror.h the configuration that
// jpeglib.h brings.
#include <jpeglib.h>
// (after jpeglib.h)
#include <jerror.h>

#include "pictures/internal/jpeg_stream.h"
#include "pictures/picture.h"

namespace pictures::internal {
namespace {

// One decode's libjpeg state and what its callbacks found. It lives in the frame that calls
// Run(), outside the one that setjmp returns to, so nothing in it is lost to the longjmp.
struct Session {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    std::stop_token stop;
    // Once the picture data is being read: stray bytes before a marker are then corrupt data,
    // where between the header's segments they are only padding.
    bool readingData = false;
    std::error_code failure;
};

Session& SessionOf(j_common_ptr info) {
    return *static_cast<Session*>(info->client_data);
}

[[noreturn]] void Stop(Session& session, std::error_code failure) {
    session.failure = failure;
    std::longjmp(session.jump, 1);
}

void OnError(j_common_ptr info) {
    Session& session = SessionOf(info);
    switch (info->err->msg_code) {
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:  // what is left of memoryLimit cannot hold the coefficients
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
            Stop(session, make_error_code(PictureError::TooLarge));
        default:
            Stop(session, make_error_code(PictureError::Incomplete));
    }
}

// libjpeg goes on after a warning, making up what it could not decode; a picture shown that way
// would pass for whole. Warnings about the header alone (an unknown JFIF revision, an odd Adobe
// transform, a bad colour profile, stray bytes between segments) leave the pixels as they are.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;  // trace messages
    }
    Session& session = SessionOf(info);
    switch (info->err->msg_code) {
        case JWRN_EXTRANEOUS_DATA:
            if (!session.readingData) {
                break;
            }
            [[fallthrough]];
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_BOGUS_PROGRESSION:
            Stop(session, make_error_code(PictureError::Incomplete));
        default:
            break;
    }
    ++info->err->num_warnings;
}

void OnProgress(j_common_ptr info) {
    Session& session = SessionOf(info);
    if (session.stop.stop_requested()) {
        Stop(session, make_error_code(PictureError::Stopped));
    }
}

// Four bytes a pixel in the order of Format_RGB32, the fourth set to 0xFF.
constexpr J_COLOR_SPACE kRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Inverted CMYK, as Adobe's programs write it and as Qt's reader takes it.
void CmykToRgb32(const JSAMPLE* in, QRgb* out, int count) {
    for (int i = 0; i < count; ++i, in += 4) {
        const int k = in[3];
        out[i] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

// Everything that libjpeg may leave by longjmp: no object with a destructor lives in this frame
// across a libjpeg call. False with session.failure set when the decode did not finish.
bool Run(Session& session, const unsigned char* data, std::size_t size, const JpegRequest& request,
         std::int64_t memoryLimit, QImage& image) {
    if (setjmp(session.jump) != 0) {
        return false;
    }
    jpeg_decompress_struct& info = session.info;
    jpeg_create_decompress(&info);
    info.progress = &session.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // No segment is kept (the colour profile is read from the data itself): a file padded with
    // them would make libjpeg hold all of them.
    jpeg_read_header(&info, TRUE);

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : kRgb32;
    if (request.scaledSize.isValid()) {
        info.scale_num = static_cast<unsigned int>(
            DctScaleEighths(static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                            request.scaledSize.width(), request.scaledSize.height()));
        info.scale_denom = 8;
    }
    jpeg_calc_output_dimensions(&info);
    const QRect decoded(0, 0, static_cast<int>(info.output_width),
                        static_cast<int>(info.output_height));
    const QRect clip =
        request.scaledSize.isValid() || request.clip.isEmpty() ? decoded : request.clip & decoded;
    if (clip.isEmpty()) {
        Stop(session, make_error_code(PictureError::NoSize));
    }
    const std::int64_t imageBytes = std::int64_t{clip.width()} * clip.height() * 4;
    if (imageBytes >= memoryLimit) {
        Stop(session, make_error_code(PictureError::TooLarge));
    }
    info.mem->max_memory_to_use = static_cast<long>(memoryLimit - imageBytes);
    image = QImage(clip.size(), QImage::Format_RGB32);
    if (image.isNull()) {
        Stop(session, std::make_error_code(std::errc::not_enough_memory));
    }
    // Rows go straight into the picture when they are its whole width and of its pixel format;
    // the others, and those above the region, go through one row of libjpeg's own.
    const bool direct = !cmyk && clip.x() == 0 && clip.width() == decoded.width();
    JSAMPARRAY scratch = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                   JPOOL_IMAGE, info.output_width * 4, 1);

    session.readingData = true;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline) - clip.y();
        if (y >= clip.height()) {
            break;  // the rows below the region are not needed
        }
        if (direct && y >= 0) {
            JSAMPROW rows[16];
            const int count = std::min(16, clip.height() - y);
            for (int i = 0; i < count; ++i) {
                rows[i] = image.scanLine(y + i);
            }
            jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count));
            continue;
        }
        jpeg_read_scanlines(&info, scratch, 1);
        if (y < 0) {
            continue;
        }
        const JSAMPLE* row = scratch[0] + std::size_t{4} * clip.x();
        if (cmyk) {
            CmykToRgb32(row, reinterpret_cast<QRgb*>(image.scanLine(y)), clip.width());
        } else {
            std::memcpy(image.scanLine(y), row, std::size_t{4} * clip.width());
        }
    }
    // Reading on to the end marker is what finds corrupt data after the last row.
    if (info.output_scanline == info.output_height) {
        jpeg_finish_decompress(&info);
    }
    return true;
}

}  // namespace

JpegOutcome DecodeJpeg(const unsigned char* data, std::size_t size, const JpegRequest& request,
                       std::int64_t memoryLimit, std::stop_token stop) {
    Session session;
    session.stop = std::move(stop);
    session.info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = OnError;
    session.errors.emit_message = OnMessage;
    session.progress.progress_monitor = OnProgress;
    session.info.client_data = &session;

    JpegOutcome outcome;
    const bool finished = Run(session, data, size, request, memoryLimit, outcome.image);
    jpeg_destroy_decompress(&session.info);
    if (!finished) {
        outcome.image = QImage();
        outcome.error = session.failure;
    }
    return outcome;
}

}  // namespace pictures::internal
