// Photos and folders dropped on the window: a .jpg file does what "Browse Image" does when that
// file is chosen, a folder is listed; anything else is refused while it is dragged.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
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
    const std::filesystem::path core = files::ToCorePath(path);
    if (files::FolderExists(core)) {
        return path;
    }
    if (files::FileExists(core) && path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) {
        return path;
    }
    return {};
}

// The window only looks at what is dropped, so it answers Copy (or Link where the source offers
// no Copy), whatever the source proposes: a Move answered would have a file manager delete the
// original. Returns false, the drop refused, when the source offers neither.
bool AnswerAsCopy(QDropEvent& event) {
    const Qt::DropActions offered = event.possibleActions();
    if (offered.testFlag(Qt::CopyAction)) {
        event.setDropAction(Qt::CopyAction);
    } else if (offered.testFlag(Qt::LinkAction)) {
        event.setDropAction(Qt::LinkAction);
    } else {
        event.ignore();
        return false;
    }
    event.accept();
    return true;
}

}  // namespace

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    dragTakesPath_ = !DroppedPath(event->mimeData()).isEmpty();
    if (!busy_ && dragTakesPath_) {
        AnswerAsCopy(*event);
    }
}

void frmMain::dragMoveEvent(QDragMoveEvent* event) {
    // Each move is answered anew, as the source proposes again when modifier keys change; what
    // the drag carries was looked at as it came in.
    if (!busy_ && dragTakesPath_) {
        AnswerAsCopy(*event);
    } else {
        event->ignore();
    }
}

void frmMain::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (busy_ || path.isEmpty() || !AnswerAsCopy(*event)) {
        event->ignore();
        return;
    }
    OpenPath(path);
    FileListImages->setFocus();
}
