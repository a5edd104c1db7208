// Photos and folders dropped on the window: a .jpg file does what "Browse Image" does when that
// file is chosen, a folder is listed; anything else is refused while it is dragged.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "files/file_system.h"
#include "files/qt_text.h"
#include "main_window.h"

namespace {

// The one local photo or folder the drag carries, or nothing.
QString DroppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QString path = files::LocalPathOf(data->urls().front());
    if (path.isEmpty()) {
        return {};
    }
    const std::string core = files::ToCorePath(path);
    if (files::FolderExists(core)) {
        return path;
    }
    if (files::FileExists(core) && path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) {
        return path;
    }
    return {};
}

}  // namespace

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy_ && !DroppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void frmMain::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (busy_ || path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    OpenPath(path);
    FileListImages->setFocus();
}
