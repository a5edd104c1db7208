// Loading pictures for display: the upright size from the file's header, and a rendition decoded
// for the size shown (a whole picture at a width, or a region at full resolution) within a
// memory bound, with the file it was decoded from. The views get them through the one picture
// service, pictures/picture_cache.h.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <system_error>

#include "files/file_system.h"
#include "pictures/memory_budget.h"

namespace pictures {

// Why a picture cannot be shown, beyond what the operating system reports for the file.
enum class PictureError {
    EmptyFile = 1,
    NotAPicture,
    Incomplete,  // the picture data stops before its end: a truncated or damaged file
    TooLarge,    // showing it would take more memory than one decode may have
    NoSize,      // a width or height of 0
    Stopped,     // no one wanted it any more: nothing to show, nothing to read again
    Changed,     // the file changed while it was read: read it again as it now is
};
const std::error_category& PictureErrorCategory();
std::error_code make_error_code(PictureError error);

// Pictures with more pixels than this are refused before anything is decoded: no camera makes
// them, and a header that claims them would otherwise make the decoder take gigabytes.
inline constexpr std::int64_t kMaxPicturePixels = 400'000'000;

// The bound of one decode. It never holds more than this at once: the file's bytes, the
// decoder's working memory (for a progressive JPEG, libjpeg's coefficients of the whole picture,
// whatever the size shown) and the renditions on the way. A picture that would need more is
// refused before it is decoded (TooLarge). 256 MB shows a progressive photo of 40 megapixels in
// full colour or 80 with the usual halved colour; a sequential one needs a few megabytes at most.
// All decodes together, and every rendition kept, draw from the process's MemoryBudget.
inline constexpr std::int64_t kDecodeLimitBytes = 256ll << 20;
// A file larger than this is no photo: it is refused before it is read.
inline constexpr std::int64_t kMaxPictureFileBytes = 96ll << 20;

// What a picture box asks for, in pixels of the upright picture.
struct PictureRequest {
    // Above 0: the whole picture scaled to this width, its height in proportion.
    int width = 0;
    // With width 0: this part of the picture at full resolution (cut to the picture; an empty
    // rectangle means the whole picture).
    QRect region;
    // Above 0, with width: the whole picture scaled to fit within width x height, and never
    // wider than the picture itself.
    int height = 0;

    // The small picture a camera embeds in the photo's EXIF data, upright and cut to the photo's
    // proportions: something to show at once while the photo itself decodes.
    bool thumbnail = false;

    static PictureRequest Fitted(int width) { return {width, {}, 0}; }
    static PictureRequest Region(const QRect& region) { return {0, region, 0}; }
    static PictureRequest FittedInto(QSize box) { return {box.width(), {}, box.height()}; }
    static PictureRequest Thumbnail() { return {0, {}, 0, true}; }
    bool operator==(const PictureRequest& other) const = default;
};

struct Picture {
    QSize size;              // the upright picture's size in pixels, from the header
    QImage image;            // the rendition asked for, upright
    QRect region;            // the part of the upright picture that `image` shows
    PictureRequest request;  // what was asked for
    std::error_code error;   // set when the picture could not be loaded; `image` is then null
    // The file as it was when it was read (looked at just before), also for a picture that
    // could not be decoded; empty when the file could not be looked at. What was shown is this
    // file: an action on "the photo shown" checks that it still is.
    files::FileIdentity file;
    // The rendition's share of the memory budget, given back once no copy of the picture is left.
    std::shared_ptr<MemoryBudget::Reservation> memory;
    std::int64_t bytes() const { return image.sizeInBytes(); }
    // Why it could not be loaded, as the user reads it: the error's message, and for a picture
    // too large to show its size ("The picture is too large to show: 20000 x 20000 pixels").
    std::string reason() const;
};

// Loads the picture of `path` as asked. Never throws: a failure is in `error`. A fitted request
// is answered at the requested width, or at the picture's own width when that is smaller (the
// painter scales it up to the box), so that a rendition never has more pixels than the stored
// picture; no full-size decode happens for it. A region request decodes only that region.
// JPEG data that libjpeg finds corrupt is Incomplete. What the decode will hold is reserved from
// `budget` before the file is read whole (a JPEG's header read by the project's own scanner from
// the start of the file), and the rendition keeps its share; one that can never fit is TooLarge.
// Once `stop` is requested the decode ends at its next look, as Stopped: libjpeg looks before
// every row of blocks, and a decode waiting for its share stops waiting. (Qt's reader, for the
// other formats, cannot be stopped.) The file is looked at before it is read and again once its
// bytes are in: a file that changed meanwhile is Changed.
Picture LoadPicture(const QString& path, const PictureRequest& request, std::stop_token stop = {},
                    MemoryBudget& budget = MemoryBudget::Process());

// The photo's embedded thumbnail (PictureRequest::Thumbnail): `size` is the photo's own upright
// size, from its header, and `image` the thumbnail turned upright as the photo is, without the
// bands a camera adds to fit it to 4:3. Reads only the start of the file. NotAPicture when there
// is none, or one that cannot be decoded, is larger than a thumbnail can be or than the photo
// itself, or has more scans than a thumbnail has. Stops as LoadPicture does.
Picture LoadThumbnail(const QString& path, std::stop_token stop = {},
                      MemoryBudget& budget = MemoryBudget::Process());

// A picture that could not be loaded, naming the file; reason() is Picture::reason().
class PictureFailure : public std::filesystem::filesystem_error {
public:
    PictureFailure(const Picture& picture, const std::filesystem::path& path);
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

}  // namespace pictures

template <>
struct std::is_error_code_enum<pictures::PictureError> : std::true_type {};
