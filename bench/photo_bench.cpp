#include "bench/photo_bench.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/support/test_images.h"

namespace bench {

void NoDialogs::showError(QWidget*, const QString&, const QString& text) {
    ++errors;
    if (!quiet) {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
}

void NoDialogs::showInformation(QWidget*, const QString&, const QString& text) {
    std::fprintf(stderr, "information: %s\n", qPrintable(text));
}

double Milliseconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QImage PhotoLike(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    std::vector<double> column(width), row(height);
    for (int x = 0; x < width; ++x)
        column[x] = std::sin((x + seed * 31) / 53.0) * 50;
    for (int y = 0; y < height; ++y)
        row[y] = std::cos((y + seed * 17) / 71.0) * 50;
    quint32 noise = 2463534242u + seed;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = static_cast<int>(noise % 21) - 10;
            const int base = 128 + static_cast<int>(column[x] + row[y]);
            line[x] =
                qRgb(std::clamp(base + grain, 0, 255), std::clamp(base / 2 + 60 + grain, 0, 255),
                     std::clamp(200 - base / 2 + grain, 0, 255));
        }
    }
    return image;
}

QByteArray PhotoBytes(int width, int height, int seed, int orientation) {
    return testing_support::JpegBytes(PhotoLike(width, height, seed), orientation, 90);
}

QByteArray WithComment(const QByteArray& jpeg, const QByteArray& comment) {
    QByteArray segment("\xff\xfe", 2);
    const qsizetype length = comment.size() + 2;
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
    return jpeg.left(2) + segment + comment + jpeg.mid(2);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        std::exit(1);
    }
}

void Pause(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

}  // namespace bench
