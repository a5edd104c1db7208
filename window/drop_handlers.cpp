// Photos and folders dropped on the window: a .jpg file does what "Browse Image" does when that
// file is chosen, a folder is listed; anything else is refused while it is dragged.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <chrono>

#include "files/file_system.h"
#include "files/qt_text.h"
#include "main_window.h"

namespace {

// The one local path the drag carries, or nothing.
QString DraggedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    return files::LocalPathOf(data->urls().front());
}

// How long a drag coming in waits for the look at what it carries: well within the time the
// window must answer the desktop in.
constexpr std::chrono::milliseconds kDragPatience{50};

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

std::optional<bool> frmMain::DragTakesPath(const QString& path, std::chrono::milliseconds wait) {
    if (path.isEmpty()) {
        return false;
    }
    // Not the path looked at as the drag came in: not known.
    if (path != drag_.path || drag_.look.wait_for(wait) != std::future_status::ready) {
        return std::nullopt;
    }
    const files::PathLook& look = drag_.look.get();
    return look.kind == files::PathKind::Folder ||
           (look.kind == files::PathKind::File &&
            path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive));
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    // Whether it is a photo or a folder is looked at on a worker, as it may be on a share.
    const QString path = DraggedPath(event->mimeData());
    drag_ = {path, path.isEmpty() ? std::shared_future<files::PathLook>()
                                  : session().lookAtPathNow(files::ToCorePath(path))};
    // A look that has not come by then leaves the drag taken; the moves that follow answer as
    // the look says, and a drop before it comes is told what it is, as any path opened.
    if (!busy_ && DragTakesPath(path, kDragPatience).value_or(true)) {
        AnswerAsCopy(*event);
    }
}

void frmMain::dragMoveEvent(QDragMoveEvent* event) {
    // Each move is answered anew, as the source proposes again when modifier keys change.
    if (!busy_ && DragTakesPath(DraggedPath(event->mimeData()), {}).value_or(true)) {
        AnswerAsCopy(*event);
    } else {
        event->ignore();
    }
}

void frmMain::dropEvent(QDropEvent* event) {
    const QString path = DraggedPath(event->mimeData());
    if (busy_ || !DragTakesPath(path, {}).value_or(true) || !AnswerAsCopy(*event)) {
        event->ignore();
        return;
    }
    drag_ = {};
    OpenPath(path);
    FileListImages->setFocus();
}
