/*
 * Hands the file to Qt's trash and turns a false result into the exception FailToTrash throws.
 */
#include <QFile>

#include "desktop/trash.h"
#include "files/qt_text.h"

namespace desktop {

QString TrashName() {
    return QStringLiteral("the trash");
}

void MoveToTrash(const std::filesystem::path& file) {
    if (!QFile::moveToTrash(files::FromCorePath(file))) {
        FailToTrash(file);
    }
}

}  // namespace desktop
