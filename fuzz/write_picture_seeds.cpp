// Writes the picture fuzzer's first corpus into a folder: the kinds of bad file the tests use
// (tiny headers claiming huge or extreme sizes, GIF and PNG data named .jpg, progressive JPEGs
// without data, corrupt and missing picture data, thousands of scans, a truncated file) and a
// few whole pictures in each form a camera or an editor writes.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "tests/support/test_images.h"

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_picture_seeds FOLDER\n");
        return 2;
    }
    // No screen is needed to paint the pictures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    using namespace testing_support;
    bool written = true;
    for (const BadPicture kind : AllBadPictures()) {
        written = Write(folder + "/" + Name(kind) + ".jpg", BadPictureBytes(kind)) && written;
    }
    const QImage corners = CornerImage(48, 32);
    written = Write(folder + "/Baseline.jpg", JpegBytes(corners)) && written;
    written = Write(folder + "/Turned.jpg", JpegBytes(corners, 6)) && written;
    written = Write(folder + "/Mirrored.jpg", JpegBytes(corners, 5)) && written;
    written = Write(folder + "/Progressive.jpg", ProgressiveJpegBytes(corners)) && written;
    written = Write(folder + "/Gray.jpg",
                    JpegBytes(corners.convertToFormat(QImage::Format_Grayscale8))) &&
              written;
    written = Write(folder + "/Gif.jpg", Encoded(corners, "GIF")) && written;
    written = Write(folder + "/Bmp.jpg", Encoded(corners, "BMP")) && written;
    return written ? 0 : 1;
}
