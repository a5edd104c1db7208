#include "test_images.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <stdexcept>

#include "tests/support/temp_folder.h"
#include "tools/jpeg_exif.h"

namespace testing_support {

namespace {

void AppendBigEndian(QByteArray& bytes, quint32 value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<uchar>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    AppendBigEndian(chunk, static_cast<quint32>(data.size()), 4);
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    AppendBigEndian(chunk, Crc32(body), 4);
    return chunk;
}

}  // namespace

QImage CornerImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    const int w = std::max(1, width / 2);
    const int h = std::max(1, height / 2);
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(width - w, 0, w, h, Qt::green);
    painter.fillRect(0, height - h, w, h, Qt::blue);
    painter.fillRect(width - w, height - h, w, h, Qt::white);
    return image;
}

QColor CornerColour(const QImage& image, int corner) {
    const int x = (corner % 2 == 0) ? image.width() / 4 : image.width() * 3 / 4;
    const int y = (corner / 2 == 0) ? image.height() / 4 : image.height() * 3 / 4;
    return image.pixelColor(x, y);
}

QByteArray JpegBytes(const QImage& image, int orientation, int quality) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality)) {
        throw std::runtime_error("could not encode a JPEG");
    }
    if (orientation >= 1 && orientation <= 8) {
        jpeg = jpeg_exif::WithOrientation(jpeg, orientation);
    }
    return jpeg;
}

void WriteJpeg(const std::string& path, const QImage& image, int orientation, int quality) {
    const QByteArray jpeg = JpegBytes(image, orientation, quality);
    WriteBytes(path, std::string_view(jpeg.constData(), static_cast<size_t>(jpeg.size())));
}

void WriteJpeg(const std::string& path, int width, int height, int orientation) {
    WriteJpeg(path, CornerImage(width, height), orientation);
}

QByteArray BadPictureBytes(BadPicture kind) {
    switch (kind) {
        case BadPicture::Empty:
            return {};
        case BadPicture::Truncated: {
            const QByteArray whole = JpegBytes(CornerImage(640, 480));
            return whole.left(whole.size() / 2);
        }
        case BadPicture::NotAPicture:
            return QByteArrayLiteral("These are not the pixels you are looking for.\n");
        case BadPicture::HugeJpeg: {
            QByteArray jpeg = JpegBytes(CornerImage(64, 64));
            // SOF0: FF C0, length (2), precision (1), height (2), width (2).
            const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
            // 65500, the largest side libjpeg takes.
            for (qsizetype i = sof + 5; i < sof + 9; i += 2) {
                jpeg[i] = static_cast<char>(0xff);
                jpeg[i + 1] = static_cast<char>(0xdc);
            }
            return jpeg;
        }
        case BadPicture::HugePng: {
            QByteArray header;
            AppendBigEndian(header, 100000, 4);
            AppendBigEndian(header, 100000, 4);
            header.append(QByteArray("\x08\x02\x00\x00\x00", 5));  // 8-bit RGB
            return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
                   PngChunk("IDAT", QByteArray(16, '\0')) + PngChunk("IEND", {});
        }
    }
    return {};
}

const char* Name(BadPicture kind) {
    switch (kind) {
        case BadPicture::Empty:
            return "Empty";
        case BadPicture::Truncated:
            return "Truncated";
        case BadPicture::NotAPicture:
            return "NotAPicture";
        case BadPicture::HugeJpeg:
            return "HugeJpeg";
        case BadPicture::HugePng:
            return "HugePng";
    }
    return "";
}

}  // namespace testing_support
