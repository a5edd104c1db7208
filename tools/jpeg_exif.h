// Writing the EXIF orientation and a thumbnail into a JPEG, for the photos that the tests, the
// benchmarks and the demo make: the program itself only ever reads them.
#pragma once

#include <QByteArray>
#include <QImage>

namespace jpeg_exif {

// The JPEG with an APP1 segment holding only the orientation tag (a minimal big-endian TIFF
// structure: one IFD with one entry), placed after the JFIF APP0 segment, which must come first.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation);
// The same with a thumbnail as cameras store it: IFD1 giving the offset and length of the
// thumbnail's JPEG bytes, which follow it in the segment (at most about 64 KB in all).
QByteArray WithThumbnail(const QByteArray& jpeg, const QByteArray& thumbnail, int orientation = 1);
// The JPEG bytes of the thumbnail a camera stores for a picture (as stored, not yet turned by its
// orientation): 160 x 120, the picture fitted into it between black bands.
QByteArray CameraThumbnail(const QImage& stored);

}  // namespace jpeg_exif
