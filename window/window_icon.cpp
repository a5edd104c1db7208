/*
 * Builds the window's icon from two sources: a picture written out as XPM text in the array below,
 * and PNG files in the program's Qt resources. The face comes from the array alone and needs no
 * file. The full icon starts as that face and gains the other sizes one by one, so a change to the
 * array shows in both.
 */
#include "window_icon.h"

#include <QPixmap>

namespace {

// 32 x 32 pixels in colours of the 16-colour palette: a portrait beneath a crescent moon.
const char* const kIcon[] = {"32 32 7 1",
                             ". c None",
                             "f c #000080",
                             "b c #00FFFF",
                             "s c #C0C0C0",
                             "h c #800000",
                             "c c #008080",
                             "m c #FFFF00",
                             "................................",
                             "................................",
                             ".ffffffffffffffffffffffffffffff.",
                             ".ffffffffffffffffffffffffffffff.",
                             ".ffbbbbbbbbbbbbbbbbbbbbbbbbbbff.",
                             ".ffbbbbbbbbbbbbbbbbbbbbbbbbbbff.",
                             ".ffbbbbbbbbbbbhhhhbbbbmbbbbbbff.",
                             ".ffbbbbbbbbbhhhhhhhhbbmbbbbbbff.",
                             ".ffbbbbbbbbhhhhhhhhhhmmbbbbbbff.",
                             ".ffbbbbbbbbhhhhhhhhhhbmmbbbbbff.",
                             ".ffbbbbbbbbssssssssssbmmmmmbbff.",
                             ".ffbbbbbbbbssssssssssbbbmbbbbff.",
                             ".ffbbbbbbbbssssssssssbbbbbbbbff.",
                             ".ffbbbbbbbbssssssssssbbbbbbbbff.",
                             ".ffbbbbbbbbssssssssssbbbbbbbbff.",
                             ".ffbbbbbbbbssssssssssbbbbbbbbff.",
                             ".ffbbbbbbbbbssssssssbbbbbbbbbff.",
                             ".ffbbbbbbbbbssssssssbbbbbbbbbff.",
                             ".ffbbbbbbbbbbbssssbbbbbbbbbbbff.",
                             ".ffbbbbbbbbbbbbbbbbbbbbbbbbbbff.",
                             ".ffbbbbbbbbbbbbbbbbbbbbbbbbbbff.",
                             ".ffbbbbbbbbccccccccccbbbbbbbbff.",
                             ".ffbbbbbbccccccccccccccbbbbbbff.",
                             ".ffbbbbbccccccccccccccccbbbbbff.",
                             ".ffbbbbccccccccccccccccccbbbbff.",
                             ".ffbbbccccccccccccccccccccbbbff.",
                             ".ffbbbccccccccccccccccccccbbbff.",
                             ".ffbbccccccccccccccccccccccbbff.",
                             ".ffffffffffffffffffffffffffffff.",
                             ".ffffffffffffffffffffffffffffff.",
                             "................................",
                             "................................"};

}  // namespace

QIcon LunetraFace() {
    // QPixmap reads the array as XPM, so a QGuiApplication must exist before this runs. The first
    // string gives width, height, number of colours and characters per pixel: 32, 32, 7 and 1.
    // Seven colour lines and then 32 rows of 32 characters must follow; adding a colour means a
    // new line and a higher count. The dots are transparent.
    return QIcon{QPixmap(kIcon)};
}

QIcon LunetraIcon() {
    // The 32 x 32 face is drawn by hand in 16 colours; the other sizes come from the icon's
    // drawing, which the desktop's menus and task switchers show larger.
    QIcon icon = LunetraFace();
    // 32 is left out because the face already fills it. Each size names its own file, so 48 adds
    // ":/icons/48.png", and a new size here needs a picture of that name in the resources.
    for (const int size : {16, 24, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
