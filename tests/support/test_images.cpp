#include "test_images.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <stdexcept>
#include <vector>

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

void WriteLargeJpeg(const std::string& path, int width, int height) {
    // The lines of a CornerImage: red and green above, gray between (an odd height), blue and
    // white below.
    const int halfWidth = std::max(1, width / 2);
    const int halfHeight = std::max(1, height / 2);
    const auto line = [&](QColor left, QColor right) {
        std::vector<JSAMPLE> pixels(static_cast<std::size_t>(width) * 3);
        for (int x = 0; x < width; ++x) {
            const QColor colour = x < halfWidth            ? left
                                  : x >= width - halfWidth ? right
                                                           : QColor(128, 128, 128);
            pixels[std::size_t(x) * 3] = static_cast<JSAMPLE>(colour.red());
            pixels[std::size_t(x) * 3 + 1] = static_cast<JSAMPLE>(colour.green());
            pixels[std::size_t(x) * 3 + 2] = static_cast<JSAMPLE>(colour.blue());
        }
        return pixels;
    };
    std::vector<JSAMPLE> top = line(Qt::red, Qt::green);
    std::vector<JSAMPLE> middle = line(QColor(128, 128, 128), QColor(128, 128, 128));
    std::vector<JSAMPLE> bottom = line(Qt::blue, Qt::white);

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        JSAMPROW row = y < halfHeight             ? top.data()
                       : y >= height - halfHeight ? bottom.data()
                                                  : middle.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    WriteBytes(path, std::string_view(reinterpret_cast<const char*>(buffer), size));
    std::free(buffer);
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
