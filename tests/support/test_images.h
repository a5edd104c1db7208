// Pictures made by the tests: real JPEG files from a QImage, with an optional EXIF orientation,
// and files that cannot be shown (empty, truncated, not a picture, an absurd size in the header).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A picture whose corners tell its orientation: red top left, green top right, blue bottom
// left, white bottom right, on gray.
QImage CornerImage(int width, int height);

// The colour at the centre of the corner area of `image` that CornerImage painted top left,
// top right, bottom left or bottom right (0 to 3), for checking what a picture box shows.
QColor CornerColour(const QImage& image, int corner);

// JPEG bytes of the image. An orientation from 1 to 8 adds an EXIF block (APP1) carrying it;
// 0 writes none. The pixels are stored as given: for orientation 6 (turned 90 degrees clockwise
// to show upright) pass the picture as the camera stored it, lying on its side.
QByteArray JpegBytes(const QImage& image, int orientation = 0, int quality = 90);
// The same as a progressive JPEG: several scans, each over the whole picture.
QByteArray ProgressiveJpegBytes(const QImage& image, int quality = 90);

// Writes JpegBytes of the image to the path.
void WriteJpeg(const std::filesystem::path& path, const QImage& image, int orientation = 0,
               int quality = 90);
// Writes a CornerImage of that size.
void WriteJpeg(const std::filesystem::path& path, int width, int height, int orientation = 0);
// Writes the JPEG of a CornerImage of that size line by line, never holding its pixels whole: a
// photo of 50 megapixels and more, made in a moment and a few megabytes.
void WriteLargeJpeg(const std::filesystem::path& path, int width, int height);
// A JPEG of one colour in CMYK (0 to 255 each, 255 the full ink), stored inverted as Adobe's
// programs write it, with Adobe's marker that says so.
void WriteCmykJpeg(const std::filesystem::path& path, int width, int height, int c, int m, int y,
                   int k);

// The JPEG with segments of `marker` (0xFE for comments, 0xE0 to 0xEF for applications' data)
// of `bytes` in all right after its start, before its frame header: a photo small on screen and
// large on disk, which a reader that keeps such segments pays for several times over.
QByteArray PaddedJpeg(const QByteArray& jpeg, int marker, qsizetype bytes);
// The progressive JPEG of the image with its scans after the first repeated `repeats` times: a
// picture of hundreds or thousands of scans, each a pass over the whole picture.
QByteArray ManyScanJpeg(const QImage& image, int repeats);
// A valid progressive JPEG of the image in 190 scans, each coefficient of each colour alone: a
// picture the decoder passes over 190 times.
QByteArray HundredsOfScansJpeg(const QImage& image);
// The JPEG carrying the ICC colour profile in an APP2 segment, after its JFIF segment.
QByteArray WithIccProfile(const QByteArray& jpeg, const QByteArray& profile);
// A gray ICC profile with a linear tone curve: applied to a colour picture, it would make every
// colour much lighter.
QByteArray GrayIccProfile();

// Files that cannot be shown, or only in part: what a broken transfer, a broken program or an
// attacker leaves in a folder of photos.
enum class BadPicture {
    Empty,              // zero bytes
    Truncated,          // a JPEG cut off in the middle of its picture data
    NotAPicture,        // text
    HugeJpeg,           // a JPEG whose header claims 65500 x 65500 pixels (libjpeg's largest)
    HugePng,            // a PNG whose header claims 100000 x 100000 pixels
    TallJpeg,           // a JPEG header of 1 x 65500 pixels before the data of a small picture
    TallGifHeader,      // 35 bytes: a GIF header of 1 x 40000 pixels and nothing more
    TallGif,            // a GIF of 1 x 18651 pixels with (empty) picture data
    ProgressiveHuge,    // a progressive JPEG header of 20000 x 20000 pixels, no data behind it
    ProgressiveNoData,  // the same at 3000 x 2000, which could be decoded
    CorruptData,        // a JPEG whose picture data is overwritten in the middle, end kept
    MissingData,        // a JPEG with a stretch of picture data cut out, end kept
    ManyScans,          // a progressive JPEG of thousands of scans
    PngNamedJpg,        // a whole PNG photo, saved under a .jpg name: not bad, shown
};
QByteArray BadPictureBytes(BadPicture kind);
const char* Name(BadPicture kind);
// Every kind, for tables of cases.
const std::vector<BadPicture>& AllBadPictures();
// The reason the window's message gives for a file of that kind ("The file is empty"); nothing
// when the picture is shown after all.
const char* ReasonTold(BadPicture kind);

}  // namespace testing_support
