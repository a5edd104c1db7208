/*
 * Makes the pictures that tests feed to the program, whole ones and damaged ones. Whole JPEGs come
 * from Qt's encoder, or from libjpeg where a picture is large, CMYK or needs its own scan layout.
 * Special cases are then made by editing the bytes: the segment walkers find a header or the scan
 * data, and the callers patch, cut, repeat or insert there. BadPictureBytes builds each damaged
 * kind, and ReasonTold holds the message that belongs to it, so the two must be changed together.
 */
#include "test_images.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/jpeg_exif.h"

namespace testing_support {

namespace {

// Writes the lowest `width` bytes of the value, highest first: 0x1234 in two bytes gives 12 34.
// Higher bits that do not fit are dropped.
void AppendBigEndian(QByteArray& bytes, quint32 value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

// Lowest byte first, as GIF stores its numbers: 640 is 0x0280 and gives 80 02.
void AppendLittleEndian(QByteArray& bytes, quint32 value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

int BigEndianAt(const QByteArray& bytes, qsizetype at) {
    // The casts keep a byte of 0x80 or more from being widened as a negative number. The caller
    // makes sure that both bytes exist.
    return (static_cast<uchar>(bytes[at]) << 8) | static_cast<uchar>(bytes[at + 1]);
}

// Where the segment with this marker starts (its 0xFF), walking the segments from the start;
// -1 when there is none before the picture data.
qsizetype FindSegment(const QByteArray& jpeg, uchar marker) {
    // Skips the two-byte start marker, which has no length field.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uchar>(jpeg[at]) == 0xff) {
        const auto found = static_cast<uchar>(jpeg[at + 1]);
        if (found == marker) {
            return at;
        }
        // After the start-of-scan segment comes compressed data without length fields, so the walk
        // cannot go on.
        if (found == 0xda) {
            return -1;
        }
        // A segment's length counts its own two bytes but not the marker's two: a length of 16
        // moves on by 18.
        at += 2 + BigEndianAt(jpeg, at + 2);
    }
    return -1;
}

// Sets the height and width in the frame header (SOF0 or SOF2).
void SetFrameSize(QByteArray& jpeg, uchar sof, int width, int height) {
    const qsizetype at = FindSegment(jpeg, sof);
    if (at < 0) {
        throw std::runtime_error("no frame header in the JPEG");
    }
    // From the 0xFF come the marker (2 bytes), the length (2) and the sample precision (1), so the
    // height is at 5 and the width at 7. A side of 65500 is 0xFFDC and is stored as FF DC. Only
    // the declared size changes; the compressed data stays as it was.
    jpeg[at + 5] = static_cast<char>(height >> 8);
    jpeg[at + 6] = static_cast<char>(height & 0xff);
    jpeg[at + 7] = static_cast<char>(width >> 8);
    jpeg[at + 8] = static_cast<char>(width & 0xff);
}

// The picture data of the first scan: [begin, end) after its SOS segment, up to the next marker.
std::pair<qsizetype, qsizetype> FirstScanData(const QByteArray& jpeg) {
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uchar>(jpeg[at + 1]) != 0xda) {
        at += 2 + BigEndianAt(jpeg, at + 2);
    }
    // The loop above stopped at the start-of-scan segment; its own length leads to the first byte
    // of compressed data. The JPEG must have such a segment.
    const qsizetype begin = at + 2 + BigEndianAt(jpeg, at + 2);
    // A 0xFF followed by 0x00 is a data byte that was escaped, and D0 to D7 are restart markers
    // inside a scan, so neither ends the data.
    qsizetype end = begin;
    while (
        end + 1 < jpeg.size() &&
        !(static_cast<uchar>(jpeg[end]) == 0xff && static_cast<uchar>(jpeg[end + 1]) != 0 &&
          (static_cast<uchar>(jpeg[end + 1]) < 0xd0 || static_cast<uchar>(jpeg[end + 1]) > 0xd7))) {
        ++end;
    }
    return {begin, end};
}

// A GIF of width x height pixels; with picture data (one empty LZW stream) or its header alone.
QByteArray GifBytes(int width, int height, bool withPicture) {
    QByteArray gif("GIF89a");
    AppendLittleEndian(gif, static_cast<quint32>(width), 2);
    AppendLittleEndian(gif, static_cast<quint32>(height), 2);
    gif.append(QByteArray("\x80\x00\x00", 3));              // a table of two colours
    gif.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));  // black and white
    if (withPicture) {
        gif.append('\x2c');  // image descriptor
        AppendLittleEndian(gif, 0, 4);
        AppendLittleEndian(gif, static_cast<quint32>(width), 2);
        AppendLittleEndian(gif, static_cast<quint32>(height), 2);
        gif.append('\x00');
        // Code size 2, then one block of one byte: the codes "clear" (4) and "end" (5).
        gif.append(QByteArray("\x02\x01\x2c\x00", 4));
    }
    gif.append('\x3b');
    return gif;
}

// A small photo-like picture with detail everywhere, so that its JPEG has much picture data.
QImage Detailed(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed start gives the same picture on every run. It must not be zero, as the shifts and
    // XORs below would then yield zero for ever.
    quint32 noise = 2463534242u;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Red is a left-to-right ramp plus 0 to 39 of noise, and the mask makes it wrap: at x
            // = 300 of 320 the ramp is 239, and with 39 added the 278 becomes 22. Green is a plain
            // ramp downwards and blue is noise alone.
            line[x] = qRgb((x * 255 / width + static_cast<int>(noise % 40)) & 0xff,
                           (y * 255 / height) & 0xff, static_cast<int>(noise >> 24));
        }
    }
    return image;
}

quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<uchar>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is applied only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers the type and the data. The type must
// have at least four characters, as four are read.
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
    // Halves are rounded down, so an odd side leaves a gray line in the middle: a width of 5 gives
    // blocks of 2 and a gray column at x = 2. The minimum of 1 keeps a side of one pixel painted.
    const int w = std::max(1, width / 2);
    const int h = std::max(1, height / 2);
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(width - w, 0, w, h, Qt::green);
    painter.fillRect(0, height - h, w, h, Qt::blue);
    painter.fillRect(width - w, height - h, w, h, Qt::white);
    return image;
}

// Corners are numbered 0 top left, 1 top right, 2 bottom left and 3 bottom right. The sample is
// taken in the middle of the quarter, at x = 25 or 75 in a width of 100, away from the edges where
// JPEG compression mixes colours.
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
    // An orientation outside 1 to 8 leaves the encoder's bytes as they are, without an orientation
    // added.
    if (orientation >= 1 && orientation <= 8) {
        jpeg = jpeg_exif::WithOrientation(jpeg, orientation);
    }
    return jpeg;
}

QByteArray ProgressiveJpegBytes(const QImage& image, int quality) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // QImage::save offers no choice of progressive scans, so the writer is used directly.
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image)) {
        throw std::runtime_error("could not encode a progressive JPEG");
    }
    return jpeg;
}

void WriteJpeg(const std::filesystem::path& path, const QImage& image, int orientation,
               int quality) {
    const QByteArray jpeg = JpegBytes(image, orientation, quality);
    WriteBytes(path, std::string_view(jpeg.constData(), static_cast<size_t>(jpeg.size())));
}

void WriteJpeg(const std::filesystem::path& path, int width, int height, int orientation) {
    WriteJpeg(path, CornerImage(width, height), orientation);
}

namespace {

// A JPEG made with libjpeg itself, a line at a time, so that no whole picture need be held:
// `lineAt(y)` gives each line's samples. A CMYK picture gets Adobe's marker, which says that
// its samples are stored inverted. With `scans`, the picture data goes in those scans.
template <class LineAt>
QByteArray JpegLines(int width, int height, int components, J_COLOR_SPACE colourSpace, int quality,
                     LineAt lineAt, const std::vector<jpeg_scan_info>& scans = {}) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and replaces it as the data grows. The
    // pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = colourSpace;
    // Chooses its defaults from in_color_space and overwrites the other settings, so it must come
    // after the colour space and before the marker, quality and scans.
    jpeg_set_defaults(&info);
    info.write_Adobe_marker = colourSpace == JCS_CMYK ? TRUE : FALSE;
    jpeg_set_quality(&info, quality, TRUE);
    if (!scans.empty()) {
        // libjpeg keeps only this pointer, so the vector must live until compression is finished.
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines moves next_scanline on, which ends the loop. The row that lineAt
    // returns must hold width x components samples and stay valid during that call.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = lineAt(static_cast<int>(info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    // The buffer came from malloc inside libjpeg and belongs to the caller. The QByteArray above
    // has its own copy by now.
    std::free(buffer);
    return jpeg;
}

template <class LineAt>
void WriteJpegLines(const std::filesystem::path& path, int width, int height, int components,
                    J_COLOR_SPACE colourSpace, int quality, LineAt lineAt) {
    const QByteArray jpeg = JpegLines(width, height, components, colourSpace, quality, lineAt);
    WriteBytes(path, std::string_view(jpeg.constData(), static_cast<size_t>(jpeg.size())));
}

}  // namespace

// Only three lines of samples are built, and each line of the picture points at one of them. The
// samples thus take memory by the width alone, however tall the picture is.
void WriteLargeJpeg(const std::filesystem::path& path, int width, int height) {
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

    WriteJpegLines(path, width, height, 3, JCS_RGB, 75, [&](int y) {
        return y < halfHeight             ? top.data()
               : y >= height - halfHeight ? bottom.data()
                                          : middle.data();
    });
}

// The inks run from 0 (none) to 255 (full). They are stored inverted, as Adobe's marker announces,
// so full cyan is written as 0 and no cyan as 255. One line serves for every row.
void WriteCmykJpeg(const std::filesystem::path& path, int width, int height, int c, int m, int y,
                   int k) {
    std::vector<JSAMPLE> line(static_cast<std::size_t>(width) * 4);
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
        line[x * 4] = static_cast<JSAMPLE>(255 - c);
        line[x * 4 + 1] = static_cast<JSAMPLE>(255 - m);
        line[x * 4 + 2] = static_cast<JSAMPLE>(255 - y);
        line[x * 4 + 3] = static_cast<JSAMPLE>(255 - k);
    }
    WriteJpegLines(path, width, height, 4, JCS_CMYK, 95, [&](int) { return line.data(); });
}

QByteArray PaddedJpeg(const QByteArray& jpeg, int marker, qsizetype bytes) {
    QByteArray padding;
    // Each segment costs four bytes of marker and length. For 100000 bytes there are two segments,
    // of 65533 and 34467, and the reserve is 100000 + 4 + 4.
    padding.reserve(bytes + bytes / 65533 * 4 + 4);
    for (qsizetype left = bytes; left > 0;) {
        // The 16-bit length also counts its own two bytes, so 65535 leaves 65533 for the payload.
        const qsizetype payload = std::min<qsizetype>(left, 65533);
        padding.append('\xff');
        padding.append(static_cast<char>(marker));
        AppendBigEndian(padding, static_cast<quint32>(payload + 2), 2);
        padding.append(payload, 'x');
        left -= payload;
    }
    // The padding goes straight after the start marker, before every other segment. With no bytes
    // asked for, the JPEG comes back unchanged.
    return jpeg.left(2) + padding + jpeg.mid(2);
}

QByteArray ManyScanJpeg(const QImage& image, int repeats) {
    const QByteArray jpeg = ProgressiveJpegBytes(image);
    // The scans after the first (with their tables), over and over before the end.
    const qsizetype second = FirstScanData(jpeg).second;
    // Leaves out the two-byte end marker, which is put back once after the last repeat.
    const qsizetype last = jpeg.size() - 2;
    const QByteArray scans = jpeg.mid(second, last - second);
    // This already holds the later scans once, so `repeats` of 3 gives them four times in all.
    QByteArray many = jpeg.left(last);
    for (int i = 0; i < repeats; ++i) {
        many += scans;
    }
    return many + QByteArray("\xff\xd9", 2);
}

QByteArray HundredsOfScansJpeg(const QImage& image) {
    // The DC of all three components, then each AC coefficient of each component alone.
    std::vector<jpeg_scan_info> scans = {{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
    // In a progressive JPEG only the DC scan may hold several components, so each AC scan names
    // one. Three components with 63 coefficients each, and the DC scan, make 190 scans. The two
    // zeros at the end of each entry send the coefficients in full precision at once.
    for (int component = 0; component < 3; ++component) {
        for (int coefficient = 1; coefficient < 64; ++coefficient) {
            scans.push_back({1, {component, 0, 0, 0}, coefficient, coefficient, 0, 0});
        }
    }
    // This format has three bytes per pixel in the order red, green, blue, which is what JCS_RGB
    // expects of each line.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    return JpegLines(
        rgb.width(), rgb.height(), 3, JCS_RGB, 90,
        [&](int y) { return const_cast<JSAMPROW>(rgb.constScanLine(y)); }, scans);
}

QByteArray WithIccProfile(const QByteArray& jpeg, const QByteArray& profile) {
    QByteArray segment("\xff\xe2", 2);
    // The length counts its own two bytes, the 14 of the identifier and the profile. The profile
    // goes into a single segment, number 1 of 1, so it must be no longer than 65519 bytes.
    AppendBigEndian(segment, static_cast<quint32>(2 + 14 + profile.size()), 2);
    segment += QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile;
    const qsizetype app0 = FindSegment(jpeg, 0xe0);
    // JFIF wants its APP0 segment directly after the start marker, so the profile goes behind it
    // when there is one, and otherwise right after the start marker.
    const qsizetype at = app0 < 0 ? 2 : app0 + 2 + BigEndianAt(jpeg, app0 + 2);
    return jpeg.left(at) + segment + jpeg.mid(at);
}

QByteArray GrayIccProfile() {
    // The tags: the white point (D50) and the gray tone curve, an identity.
    QByteArray whitePoint("XYZ \0\0\0\0", 8);
    // Fixed-point numbers with 16 bits of fraction: 0xf6d6 / 65536 is about 0.9642, 0x00010000 is
    // 1 and 0xd32d / 65536 is about 0.8249.
    AppendBigEndian(whitePoint, 0x0000f6d6, 4);
    AppendBigEndian(whitePoint, 0x00010000, 4);
    AppendBigEndian(whitePoint, 0x0000d32d, 4);
    QByteArray curve("curv\0\0\0\0", 8);
    // A curve with no entries means the identity in an ICC profile.
    AppendBigEndian(curve, 0, 4);
    QByteArray description("desc\0\0\0\0", 8);
    // The count includes the terminating NUL: four letters and one.
    AppendBigEndian(description, 5, 4);
    description += QByteArray("Gray\0", 5);
    description.append(12 + 67, '\0');  // no Unicode or ScriptCode description
    // Tag data must start at a multiple of four. The description now has 8 + 4 + 5 + 79 = 96 bytes
    // and needs no filling, but another name could. The other two tags, of 20 and 12 bytes, fit
    // already.
    while (description.size() % 4 != 0) {
        description.append('\0');
    }
    const std::vector<std::pair<const char*, QByteArray>> tags = {
        {"desc", description}, {"wtpt", whitePoint}, {"kTRC", curve}};
    // Offsets count from the start of the profile: 128 bytes of header, 4 for the tag count and 12
    // per entry make 168 for three tags. The description is thus at 168, the white point at 264
    // and the curve at 284.
    const qsizetype tableEnd = 128 + 4 + 12 * static_cast<qsizetype>(tags.size());
    QByteArray table;
    QByteArray data;
    AppendBigEndian(table, static_cast<quint32>(tags.size()), 4);
    for (const auto& [signature, tag] : tags) {
        table.append(signature, 4);
        AppendBigEndian(table, static_cast<quint32>(tableEnd + data.size()), 4);
        AppendBigEndian(table, static_cast<quint32>(tag.size()), 4);
        data += tag;
    }
    QByteArray header(128, '\0');
    // Here 128 + 40 + 128 = 296. The size stands big-endian in the first four bytes of the header,
    // and must match the real length.
    const quint32 size = static_cast<quint32>(128 + table.size() + data.size());
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<char>((size >> (24 - 8 * i)) & 0xff);
    }
    // Each replacement is as long as what it replaces, so the header keeps its 128 bytes and the
    // offsets in the table hold.
    header.replace(8, 4, QByteArray("\x02\x10\0\0", 4));  // version 2.1
    header.replace(12, 4, "mntr");
    header.replace(16, 4, "GRAY");
    header.replace(20, 4, "XYZ ");
    header.replace(36, 4, "acsp");
    // Skips the tag's type and reserved bytes, eight in all, and takes the three numbers.
    header.replace(68, 12, whitePoint.mid(8));  // the illuminant, D50
    return header + table + data;
}

QByteArray BadPictureBytes(BadPicture kind) {
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // that is not handled.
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
            // 0xc0 marks the frame header of a baseline JPEG, 0xc2 that of a progressive one. The
            // data behind it still describes 64 x 64 pixels.
            SetFrameSize(jpeg, 0xc0, 65500, 65500);  // the largest side libjpeg takes
            return jpeg;
        }
        case BadPicture::TallJpeg: {
            QByteArray jpeg = JpegBytes(CornerImage(16, 16));
            // One pixel wide and very tall, so the picture has a great height but few pixels, and
            // the data of a 16 x 16 picture is far too little for it.
            SetFrameSize(jpeg, 0xc0, 1, 65500);
            return jpeg;
        }
        case BadPicture::TallGifHeader:
            return GifBytes(1, 40000, false);
        case BadPicture::TallGif:
            return GifBytes(1, 18651, true);
        case BadPicture::ProgressiveHuge:
        case BadPicture::ProgressiveNoData: {
            QByteArray jpeg = ProgressiveJpegBytes(CornerImage(64, 64));
            // The two kinds differ only in the size declared, 400 million pixels against 6
            // million. ReasonTold expects the first to be refused for its size and the second to
            // be judged by its data.
            if (kind == BadPicture::ProgressiveHuge) {
                SetFrameSize(jpeg, 0xc2, 20000, 20000);
            } else {
                SetFrameSize(jpeg, 0xc2, 3000, 2000);
            }
            // The first scan's header and a few bytes of its data, then the end.
            const qsizetype begin = FirstScanData(jpeg).first;
            return jpeg.left(begin + 8) + QByteArray("\xff\xd9", 2);
        }
        case BadPicture::CorruptData:
        case BadPicture::MissingData: {
            QByteArray jpeg = JpegBytes(Detailed(320, 240));
            const auto [begin, end] = FirstScanData(jpeg);
            // The damage covers the middle third: of 3000 bytes of data, those from 1000 up to
            // 2000. The start of the picture and the end marker stay intact.
            const qsizetype from = begin + (end - begin) / 3;
            const qsizetype to = begin + (end - begin) * 2 / 3;
            if (kind == BadPicture::MissingData) {
                return jpeg.remove(from, to - from);
            }
            // The same start each time, so the damage is the same on every run.
            quint32 noise = 88172645u;
            for (qsizetype i = from; i < to; ++i) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                jpeg[i] = static_cast<char>(noise % 255);  // never 0xFF, which would be a marker
            }
            return jpeg;
        }
        case BadPicture::ManyScans:
            return ManyScanJpeg(CornerImage(16, 16), 400);
        case BadPicture::PngNamedJpg: {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            CornerImage(300, 200).save(&buffer, "PNG");
            return png;
        }
        case BadPicture::HugePng: {
            QByteArray header;
            AppendBigEndian(header, 100000, 4);
            AppendBigEndian(header, 100000, 4);
            header.append(QByteArray("\x08\x02\x00\x00\x00", 5));  // 8-bit RGB
            // The chunks have correct lengths and checksums, so the size in the header can be
            // read. The IDAT chunk holds sixteen zero bytes in place of a compressed picture.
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
        case BadPicture::TallJpeg:
            return "TallJpeg";
        case BadPicture::TallGifHeader:
            return "TallGifHeader";
        case BadPicture::TallGif:
            return "TallGif";
        case BadPicture::ProgressiveHuge:
            return "ProgressiveHuge";
        case BadPicture::ProgressiveNoData:
            return "ProgressiveNoData";
        case BadPicture::CorruptData:
            return "CorruptData";
        case BadPicture::MissingData:
            return "MissingData";
        case BadPicture::ManyScans:
            return "ManyScans";
        case BadPicture::PngNamedJpg:
            return "PngNamedJpg";
    }
    // Reached only for a value that is none of the named kinds.
    return "";
}

// Gives the message expected for each kind, or null where none is expected. The texts are whole
// messages, so a change of wording in the program has to be made here too.
const char* ReasonTold(BadPicture kind) {
    // Damage inside JPEG data that reaches its end marker is found only where libjpeg is used
    // itself; Qt's reader alone shows such a picture as it decodes.
#ifdef LUNETRA_HAVE_LIBJPEG
    constexpr const char* kDamaged = "The picture data is incomplete or damaged";
#else
    constexpr const char* kDamaged = nullptr;
#endif
    switch (kind) {
        case BadPicture::Empty:
            return "The file is empty";
        case BadPicture::NotAPicture:
            return "The file holds no picture that can be read";
        case BadPicture::Truncated:
        case BadPicture::TallGifHeader:
        case BadPicture::ManyScans:
            return "The picture data is incomplete or damaged";
        case BadPicture::TallJpeg:
        case BadPicture::ProgressiveNoData:
        case BadPicture::CorruptData:
        case BadPicture::MissingData:
            return kDamaged;
        case BadPicture::HugeJpeg:
            // The numbers repeat the size that BadPictureBytes writes into the header, so they
            // must change with it.
            return "The picture is too large to show: 65500 x 65500 pixels";
        case BadPicture::HugePng:
            return "The picture is too large to show: 100000 x 100000 pixels";
        case BadPicture::ProgressiveHuge:
            return "The picture is too large to show: 20000 x 20000 pixels";
        case BadPicture::TallGif:
        case BadPicture::PngNamedJpg:
            // The PNG is whole and only its name misleads, and the GIF has a complete structure,
            // so no message is expected for either.
            return nullptr;
    }
    return nullptr;
}

// The list is kept by hand, and a kind missing from it gives no compile error, so a new kind must
// be added here as well. It is built on the first call, and the reference stays valid until the
// program ends.
const std::vector<BadPicture>& AllBadPictures() {
    static const std::vector<BadPicture> all = {
        BadPicture::Empty,           BadPicture::Truncated,
        BadPicture::NotAPicture,     BadPicture::HugeJpeg,
        BadPicture::HugePng,         BadPicture::TallJpeg,
        BadPicture::TallGifHeader,   BadPicture::TallGif,
        BadPicture::ProgressiveHuge, BadPicture::ProgressiveNoData,
        BadPicture::CorruptData,     BadPicture::MissingData,
        BadPicture::ManyScans,       BadPicture::PngNamedJpg};
    return all;
}

}  // namespace testing_support
