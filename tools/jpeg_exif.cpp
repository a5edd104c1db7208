/*
 * Builds an EXIF APP1 segment in memory and splices it into a copy of a JPEG's bytes, without
 * re-encoding the picture. Both tagging functions take the segment from ExifSegment and its place
 * from AfterApp0, which does not check that the bytes are a JPEG. CameraThumbnail makes bytes that
 * WithThumbnail can embed.
 */
#include "tools/jpeg_exif.h"

#include <QBuffer>
#include <QPainter>

namespace jpeg_exif {
namespace {

void AppendBigEndian(QByteArray& bytes, quint32 value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

void AppendEntry(QByteArray& tiff, quint32 tag, quint32 type, quint32 value) {
    AppendBigEndian(tiff, tag, 2);
    AppendBigEndian(tiff, type, 2);
    AppendBigEndian(tiff, 1, 4);  // one value
    if (type == 3) {              // SHORT, then the padding of the value field
        AppendBigEndian(tiff, value, 2);
        AppendBigEndian(tiff, 0, 2);
    } else {
        AppendBigEndian(tiff, value, 4);
    }
}

// IFD0 with the orientation; with a thumbnail, IFD1 pointing at it, and the thumbnail after it.
QByteArray ExifSegment(int orientation, const QByteArray& thumbnail = {}) {
    // The explicit length keeps the zero byte, which would otherwise end the string.
    QByteArray tiff("MM\0\x2a", 4);
    AppendBigEndian(tiff, 8, 4);  // offset of IFD0
    AppendBigEndian(tiff, 1, 2);  // one entry
    AppendEntry(tiff, 0x0112, 3, static_cast<quint32>(orientation));
    if (thumbnail.isEmpty()) {
        AppendBigEndian(tiff, 0, 4);  // no next IFD
    } else {
        // Offsets count from the MM header, not from the file. 22 bytes precede this 4-byte link,
        // so IFD1 starts at 26 and the thumbnail at 26 + 2 + 24 + 4 = 56.
        const quint32 ifd1 = static_cast<quint32>(tiff.size()) + 4;
        AppendBigEndian(tiff, ifd1, 4);
        AppendBigEndian(tiff, 2, 2);
        AppendEntry(tiff, 0x0201, 4, ifd1 + 2 + 2 * 12 + 4);  // JPEGInterchangeFormat
        AppendEntry(tiff, 0x0202, 4, static_cast<quint32>(thumbnail.size()));
        AppendBigEndian(tiff, 0, 4);
        tiff += thumbnail;
    }
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The length counts its own two bytes but not the marker: 32 payload bytes give 34. With 16
    // bits, it allows at most 65533 payload bytes.
    AppendBigEndian(segment, static_cast<quint32>(payload.size() + 2), 2);
    return segment + payload;
}

// The offset just after SOI and a JFIF APP0 segment, where an EXIF segment belongs.
qsizetype AfterApp0(const QByteArray& jpeg) {
    qsizetype at = 2;
    if (jpeg.size() > at + 4 && static_cast<uchar>(jpeg[at]) == 0xff &&
        static_cast<uchar>(jpeg[at + 1]) == 0xe0) {
        // The stored length includes its own two bytes, so only the marker's two are added: length
        // 16 gives 20.
        at += 2 + ((static_cast<uchar>(jpeg[at + 2]) << 8) | static_cast<uchar>(jpeg[at + 3]));
    }
    return at;
}

}  // namespace

QByteArray WithOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray tagged = jpeg;
    tagged.insert(AfterApp0(jpeg), ExifSegment(orientation));
    return tagged;
}

QByteArray WithThumbnail(const QByteArray& jpeg, const QByteArray& thumbnail, int orientation) {
    QByteArray tagged = jpeg;
    tagged.insert(AfterApp0(jpeg), ExifSegment(orientation, thumbnail));
    return tagged;
}

QByteArray CameraThumbnail(const QImage& stored) {
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    const QImage small =
        stored.scaled(thumbnail.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The temporary painter ends with this statement, before the image is saved.
    QPainter(&thumbnail)
        .drawImage((thumbnail.width() - small.width()) / 2,
                   (thumbnail.height() - small.height()) / 2, small);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "JPEG", 80);
    return jpeg;
}

}  // namespace jpeg_exif
