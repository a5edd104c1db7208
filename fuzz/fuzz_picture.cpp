// Fuzzes the picture loader: any bytes, in a file named like a photo, asked for fitted and
// unscaled as a picture box asks (at 100 and 200 % display scale). Nothing may crash or leak,
// and no decode may pass the memory bound: run.sh gives the fuzzer the bound as its allocation
// and memory limits. A picture that loads has the size asked for, never more pixels than itself.
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pictures/picture.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_picture: %s\n", what);
        std::abort();
    }
}

const std::string& FilePath() {
    // Memory-backed when possible.
    static const std::string path = [] {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/fuzz_picture-" + std::to_string(getpid()) + ".jpg";
    }();
    return path;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "cannot create the file");
    Check(size == 0 || std::fwrite(data, 1, size, file) == size, "cannot write the file");
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's JPEG reader tells every broken header on the standard error, millions of times here.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    // The application the program runs in, for the image plugins it finds.
    static QCoreApplication application(*argc, *argv);
    FilePath();
    std::atexit([] { std::remove(FilePath().c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FilePath();
    WriteFile(path, data, size);
    const QString file = QString::fromStdString(path);
    for (const pictures::PictureRequest& request :
         {pictures::PictureRequest::Fitted(265), pictures::PictureRequest::Fitted(530),
          pictures::PictureRequest::Region(QRect(0, 0, 265, 430))}) {
        const pictures::Picture picture = pictures::LoadPicture(file, request);
        if (picture.error) {
            Check(picture.image.isNull(), "a failure came with a picture");
            Check(!picture.reason().empty(), "a failure without a reason");
            continue;
        }
        Check(!picture.image.isNull(), "a success without a picture");
        Check(picture.bytes() <= pictures::kDecodeLimitBytes, "a rendition over the bound");
        if (request.width > 0) {
            Check(picture.image.width() == std::min(request.width, picture.size.width()),
                  "a fitted rendition of another width");
            Check(picture.image.height() <= picture.size.height(),
                  "a fitted rendition higher than the picture");
        } else {
            Check(picture.image.width() <= 265 && picture.image.height() <= 430,
                  "a region larger than asked for");
        }
    }
    return 0;
}
