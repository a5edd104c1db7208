#include "tools/jpeg_exif.h"

namespace jpeg_exif {
namespace {

void AppendBigEndian(QByteArray& bytes, quint32 value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

QByteArray OrientationSegment(int orientation) {
    QByteArray tiff("MM\0\x2a", 4);
    AppendBigEndian(tiff, 8, 4);       // offset of IFD0
    AppendBigEndian(tiff, 1, 2);       // one entry
    AppendBigEndian(tiff, 0x0112, 2);  // Orientation
    AppendBigEndian(tiff, 3, 2);       // SHORT
    AppendBigEndian(tiff, 1, 4);       // one value
    AppendBigEndian(tiff, static_cast<quint32>(orientation), 2);
    AppendBigEndian(tiff, 0, 2);  // padding of the value field
    AppendBigEndian(tiff, 0, 4);  // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    AppendBigEndian(segment, static_cast<quint32>(payload.size() + 2), 2);
    return segment + payload;
}

// The offset just after SOI and a JFIF APP0 segment, where an EXIF segment belongs.
qsizetype AfterApp0(const QByteArray& jpeg) {
    qsizetype at = 2;
    if (jpeg.size() > at + 4 && static_cast<uchar>(jpeg[at]) == 0xff &&
        static_cast<uchar>(jpeg[at + 1]) == 0xe0) {
        at += 2 + ((static_cast<uchar>(jpeg[at + 2]) << 8) | static_cast<uchar>(jpeg[at + 3]));
    }
    return at;
}

}  // namespace

QByteArray WithOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray tagged = jpeg;
    tagged.insert(AfterApp0(jpeg), OrientationSegment(orientation));
    return tagged;
}

}  // namespace jpeg_exif
