// Makes made-up portrait photos as JPEG files, for the demo, the end-to-end test and the
// start-up benchmark. Each portrait is painted with QPainter (background, shoulders, neck, face,
// hair, eyes, mouth, a name tag) in colours drawn from its name and a variant number, so that two
// photos of one person differ visibly and a person can tell them apart on the screen.
//
//   lunetra_demo_photos photo FILE WIDTH HEIGHT [ORIENTATION [VARIANT [GRAIN]]]
//       one portrait, WIDTH x HEIGHT as a person sees it. With an EXIF ORIENTATION other than 1
//       the pixels are stored turned (3: half a turn, 6 and 8: a quarter turn, 2/4/5/7 mirrored)
//       and the orientation is written into an APP1 segment, as cameras do. With a GRAIN from
//       1 to 255 the picture has a camera's sensor noise of about that strength: the file is then
//       as large as a camera's, and as slow to decode, and like a camera's it carries a 160 x 120
//       thumbnail in its EXIF data.
//   lunetra_demo_photos many FOLDER COUNT
//       COUNT small photos photo00001.jpg ... in FOLDER (copies of one file, for speed).
//   lunetra_demo_photos demo HEADSHOT_FOLDER NEW_FOLDER
//       the demo set: old headshots, and new photos of which some replace one, some are byte for
//       byte the same as theirs, and some are new.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "tools/jpeg_exif.h"

namespace {

struct Portrait {
    QString name;
    int width = 0;
    int height = 0;
    int orientation = 1;
    int variant = 0;
    int grain = 0;
};

// FNV-1a: the same number for the same text in every run (qHash is seeded per process).
uint32_t StableHash(const QString& text, uint32_t salt = 0) {
    uint32_t hash = 2166136261U ^ salt;
    for (const QChar c : text) {
        hash = (hash ^ c.unicode()) * 16777619U;
    }
    return hash;
}

// A colour from a name and a salt, always the same for the same text.
QColor ColourOf(const QString& text, int salt, int saturation, int value) {
    const uint32_t hash = StableHash(text, static_cast<uint32_t>(salt) * 7919U);
    return QColor::fromHsv(static_cast<int>(hash % 360U), saturation, value);
}

QImage PaintPortrait(const Portrait& p) {
    QImage image(p.width, p.height, QImage::Format_RGB32);
    const QString key = p.name + QString::number(p.variant);
    image.fill(ColourOf(key, 1, 90, 215));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = p.width;
    const double h = p.height;
    const double unit = std::min(w, h);
    const double cx = w / 2;

    // Shoulders: a wide rounded shape rising from the bottom edge.
    painter.setBrush(ColourOf(key, 2, 160, 150));
    painter.drawEllipse(QPointF(cx, h * 1.02), w * 0.48, h * 0.26);
    // Neck and face.
    const QColor skin = QColor::fromHsv(25, 70 + static_cast<int>(StableHash(p.name) % 60U),
                                        170 + static_cast<int>(StableHash(p.name, 3) % 70U));
    painter.setBrush(skin.darker(110));
    painter.drawRect(QRectF(cx - unit * 0.09, h * 0.55, unit * 0.18, h * 0.22));
    const double faceTop = h * 0.22;
    const double faceHeight = h * 0.42;
    const QRectF face(cx - unit * 0.22, faceTop, unit * 0.44, faceHeight);
    painter.setBrush(skin);
    painter.drawEllipse(face);
    // Hair: a cap over the top of the face; it marks which way is up.
    const QColor hair = ColourOf(p.name, 4, 200, 70);
    painter.setBrush(hair);
    QPainterPath cap;
    cap.moveTo(face.left() - unit * 0.03, faceTop + faceHeight * 0.45);
    cap.cubicTo(face.left() - unit * 0.05, faceTop - faceHeight * 0.30, face.right() + unit * 0.05,
                faceTop - faceHeight * 0.30, face.right() + unit * 0.03,
                faceTop + faceHeight * 0.45);
    cap.cubicTo(face.right() - unit * 0.02, faceTop + faceHeight * 0.12, face.left() + unit * 0.02,
                faceTop + faceHeight * 0.12, face.left() - unit * 0.03,
                faceTop + faceHeight * 0.45);
    painter.drawPath(cap);
    // Eyes and mouth.
    painter.setBrush(QColor(40, 40, 50));
    const double eyeY = faceTop + faceHeight * 0.50;
    const double eye = unit * 0.025;
    painter.drawEllipse(QPointF(cx - unit * 0.08, eyeY), eye, eye);
    painter.drawEllipse(QPointF(cx + unit * 0.08, eyeY), eye, eye);
    painter.setPen(
        QPen(QColor(150, 60, 60), std::max(1.0, unit * 0.012), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF mouth(cx - unit * 0.07, faceTop + faceHeight * 0.66, unit * 0.14, unit * 0.07);
    painter.drawArc(mouth, 200 * 16, 140 * 16);

    // The name and variant in the top left corner, and the size at the bottom.
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(std::max(8, static_cast<int>(unit * 0.06)));
    painter.setFont(font);
    const QString tag =
        p.variant == 0 ? p.name : QStringLiteral("%1 (%2)").arg(p.name).arg(p.variant);
    painter.drawText(QRectF(unit * 0.03, unit * 0.02, w, unit * 0.1), Qt::AlignLeft, tag);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, h - unit * 0.1, w - unit * 0.03, unit * 0.09), Qt::AlignRight,
                     QStringLiteral("%1 x %2").arg(p.width).arg(p.height));
    if (p.grain > 0) {
        // Grey noise laid over the picture in tiles, which Qt blends far faster than a loop over
        // every pixel would; a tile of a prime size repeats nowhere along the 8 x 8 blocks.
        constexpr int kTile = 509;
        QImage tile(kTile, kTile, QImage::Format_ARGB32_Premultiplied);
        quint32 noise = 2463534242U ^ StableHash(key);
        const int alpha = std::min(p.grain, 255);
        for (int y = 0; y < kTile; ++y) {
            auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
            for (int x = 0; x < kTile; ++x) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                const int grey = static_cast<int>(noise % 256U) * alpha / 255;
                row[x] = qRgba(grey, grey, grey, alpha);
            }
        }
        painter.fillRect(image.rect(), QBrush(tile));
    }
    painter.end();
    return image;
}

// The turn that undoes an EXIF orientation: stored pixels turned by it look upright.
QTransform StoredFromUpright(int orientation) {
    QTransform t;
    switch (orientation) {
        case 2:
            return t.scale(-1, 1);
        case 3:
            return t.rotate(180);
        case 4:
            return t.scale(1, -1);
        case 5:
            return t.rotate(-90).scale(-1, 1);  // transpose
        case 6:
            return t.rotate(-90);  // the viewer turns it a quarter clockwise
        case 7:
            return t.rotate(90).scale(-1, 1);  // transverse
        case 8:
            return t.rotate(90);
        default:
            return t;
    }
}

// The JPEG bytes of a portrait; orientation 1 without grain writes no EXIF at all.
QByteArray EncodePortrait(const Portrait& p) {
    QImage image = PaintPortrait(p);
    if (p.orientation != 1) {
        image = image.transformed(StoredFromUpright(p.orientation));
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 88)) {
            return {};
        }
    }
    if (p.grain > 0) {
        // A camera's photo carries the small picture a camera stores for its own screen.
        return jpeg_exif::WithThumbnail(jpeg, jpeg_exif::CameraThumbnail(image), p.orientation);
    }
    if (p.orientation != 1) {
        jpeg = jpeg_exif::WithOrientation(jpeg, p.orientation);
    }
    return jpeg;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool WritePortrait(const QString& path, const Portrait& p) {
    const QByteArray jpeg = EncodePortrait(p);
    return !jpeg.isEmpty() && WriteFile(path, jpeg);
}

std::optional<int> Number(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int MakeDemo(const QString& headshots, const QString& fresh) {
    if (!QDir().mkpath(headshots) || !QDir().mkpath(fresh)) {
        std::fprintf(stderr, "cannot create the demo folders\n");
        return 1;
    }
    struct Entry {
        const char* name;
        enum { Replace, Identical, New } kind;
        int width, height, orientation;  // of the new photo
    };
    // New photos of many sizes and shapes; a few stored turned, with an EXIF orientation.
    const Entry entries[] = {
        {"adams.jpg", Entry::Replace, 1200, 1600, 1},
        {"baker.jpg", Entry::Replace, 3000, 4000, 6},
        {"clarke.jpg", Entry::Identical, 600, 800, 1},
        {"dubois.jpg", Entry::Replace, 900, 1350, 8},
        {"evans.jpg", Entry::New, 800, 1000, 1},
        {"fischer.jpg", Entry::Identical, 480, 640, 3},
        {"garcia.jpg", Entry::Replace, 1000, 1000, 1},
        {"hughes.jpg", Entry::New, 2400, 3200, 6},
        {"ito.jpg", Entry::Replace, 640, 480, 1},
        {"jensen.jpg", Entry::Identical, 750, 1000, 1},
        {"kowalski.jpg", Entry::New, 1500, 2000, 3},
        {"larsen.jpg", Entry::Replace, 400, 600, 1},
    };
    for (const Entry& e : entries) {
        const QString name = QString::fromLatin1(e.name);
        const QString person = name.chopped(4);
        const Portrait fresh_photo{person, e.width, e.height, e.orientation, 2};
        const QByteArray jpeg = EncodePortrait(fresh_photo);
        if (jpeg.isEmpty() || !WriteFile(QDir(fresh).filePath(name), jpeg)) {
            return 1;
        }
        if (e.kind == Entry::Identical) {
            if (!WriteFile(QDir(headshots).filePath(name), jpeg)) {
                return 1;
            }
        } else if (e.kind == Entry::Replace) {
            // The old headshot: an earlier, smaller photo, upright as stored.
            const Portrait old{person, e.width * 3 / 5, e.height * 3 / 5, 1, 1};
            if (!WritePortrait(QDir(headshots).filePath(name), old)) {
                return 1;
            }
        }
    }
    // Headshots that no new photo replaces.
    for (const char* name : {"moreau", "nakamura", "olsen"}) {
        const Portrait old{QString::fromLatin1(name), 600, 800, 1, 1};
        if (!WritePortrait(QDir(headshots).filePath(QStringLiteral("%1.jpg").arg(name)), old)) {
            return 1;
        }
    }
    return 0;
}

int MakeMany(const QString& folder, int count) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const QByteArray jpeg = EncodePortrait({QStringLiteral("bench"), 120, 160, 1, 0});
    for (int i = 1; i <= count; ++i) {
        if (!WriteFile(
                QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 5, 10, QChar(u'0'))),
                jpeg)) {
            return 1;
        }
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: lunetra_demo_photos photo FILE WIDTH HEIGHT [ORIENTATION [VARIANT [GRAIN]]]\n"
                 "       lunetra_demo_photos many FOLDER COUNT\n"
                 "       lunetra_demo_photos demo HEADSHOT_FOLDER NEW_FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Text needs fonts, hence a GUI application; offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() >= 4 && args[0] == u"photo" && args.size() <= 7) {
        const auto width = Number(args[2]);
        const auto height = Number(args[3]);
        const auto orientation = args.size() > 4 ? Number(args[4]) : std::optional<int>(1);
        const auto variant = args.size() > 5 ? Number(args[5]) : std::optional<int>(0);
        const auto grain = args.size() > 6 ? Number(args[6]) : std::optional<int>(0);
        if (!width || !height || !orientation || !variant || !grain || *width < 8 ||
            *height < 8 || *orientation < 1 || *orientation > 8 || *grain < 0 || *grain > 255) {
            return Usage();
        }
        const QString person = QFileInfo(args[1]).completeBaseName();
        return WritePortrait(args[1],
                             {person, *width, *height, *orientation, *variant, *grain})
                   ? 0
                   : 1;
    }
    if (args.size() == 3 && args[0] == u"many") {
        const auto count = Number(args[2]);
        return count && *count >= 0 ? MakeMany(args[1], *count) : Usage();
    }
    if (args.size() == 3 && args[0] == u"demo") {
        return MakeDemo(args[1], args[2]);
    }
    return Usage();
}
