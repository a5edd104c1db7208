// Writing the EXIF orientation into a JPEG, for the photos that the tests, the benchmarks and the
// demo make: the program itself only ever reads it.
#pragma once

#include <QByteArray>

namespace jpeg_exif {

// The JPEG with an APP1 segment holding only the orientation tag (a minimal big-endian TIFF
// structure: one IFD with one entry), placed after the JFIF APP0 segment, which must come first.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation);

}  // namespace jpeg_exif
