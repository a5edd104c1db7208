#include "file_list_box.h"

#include <QDir>
#include <QItemSelection>
#include <QKeyEvent>
#include <QSet>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>

#include "files/paths.h"
#include "files/qt_text.h"
#include "window/held_keys.h"

namespace {

// '/' everywhere, and '\\' where it is the separator; elsewhere a backslash is a letter of a
// name, and dropping it would show (and delete from) another folder.
bool IsSeparator(QChar c) {
    return c == u'/' || c == QChar(files::kSeparator);
}

QString WithoutClosingSeparator(const QString& folder) {
    QString path = folder;
    while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == u':')) {
        path.chop(1);
    }
    return path;
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    heldKeys_ = new HeldKeys(this);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    // The marks beside the names are small, so that the entries stay as close as plain text.
    setIconSize(QSize(12, 12));
    connect(this, &QAbstractItemView::clicked, this, [this] { emit Click(); });
    // The folder it starts on is read only when asked (Refresh), so that a start that moves the
    // list elsewhere at once does not read the current folder first.
    path_ = WithoutClosingSeparator(QDir::currentPath());
}

void FileListBox::setPath(const QString& folder, std::function<void()> then) {
    const QString path = WithoutClosingSeparator(folder);
    if (path != path_) {
        clear();  // entries of another folder are no current entry here
    }
    path_ = path;
    Refresh(std::move(then));
}

namespace {

// The entry's file name exactly: kept beside the text shown where the two differ (a name that
// is not text, shown with U+FFFD).
constexpr int kExactName = Qt::UserRole;

QString NameOf(const QListWidgetItem* entry) {
    if (entry == nullptr) {
        return {};
    }
    const QVariant exact = entry->data(kExactName);
    return exact.isValid() ? exact.toString() : entry->text();
}

}  // namespace

void FileListBox::Refresh(std::function<void()> then) {
    if (!reader_) {
        return;  // nothing reads for it yet
    }
    if (then) {
        afterReading_.push_back(std::move(then));
    }
    const std::uint64_t ticket = ++reads_;
    ++readsPending_;
    reader_(path_, [this, ticket, folder = path_](const FolderReading& reading) {
        --readsPending_;
        // A later reading, or another folder, took its place.
        if (ticket == reads_ && folder == path_) {
            Fill(reading);
        }
    });
}

void FileListBox::Fill(const FolderReading& reading) {
    if (reading.failure) {
        emit ReadFailed(path_, *reading.failure);
    }
    const QStringList& names = reading.names;
    // Re-reading keeps the current entry and the selection where their files are still there,
    // so that the keyboard goes on from where it was.
    const QString current = FileName();
    const int currentRowBefore = currentRow();
    QSet<QString> selected;
    for (const QListWidgetItem* entry : selectedItems()) {
        selected.insert(NameOf(entry));
    }
    clear();
    QStringList shown;
    shown.reserve(names.size());
    for (const QString& name : names) {
        shown << files::ForDisplay(name);
    }
    addItems(shown);
    for (int row = 0; row < count(); ++row) {
        if (shown[row] != names[row]) {
            item(row)->setData(kExactName, names[row]);
        }
    }
    // A current entry whose file has gone leaves the keyboard where it was, on the entry that
    // took its place (the last one, when it was at the end), so that Up, Down and End go on
    // from there rather than from the top.
    qsizetype row = current.isEmpty() ? -1 : names.indexOf(current);
    if (row < 0 && currentRowBefore >= 0 && !names.isEmpty()) {
        row = std::min<qsizetype>(currentRowBefore, names.size() - 1);
    }
    if (row >= 0) {
        setCurrentRow(static_cast<int>(row), QItemSelectionModel::NoUpdate);
    }
    if (!selected.isEmpty()) {
        QItemSelection kept;
        for (int row = 0; row < count(); ++row) {
            if (selected.contains(names[row])) {
                const QModelIndex index = model()->index(row, 0);
                kept.select(index, index);
            }
        }
        selectionModel()->select(kept, QItemSelectionModel::Select);
    }
    emit Refreshed();
    for (const std::function<void()>& then : std::exchange(afterReading_, {})) {
        then();
    }
}

void FileListBox::setMark(int index, const QIcon& icon, const QString& text) {
    if (QListWidgetItem* entry = item(index)) {
        entry->setIcon(icon);
        entry->setToolTip(QStringLiteral("%1: %2").arg(entry->text(), text));
        entry->setData(Qt::AccessibleDescriptionRole, text);
    }
}

void FileListBox::setMarks(const std::vector<Mark>& marks) {
    if (marks.empty()) {
        return;
    }
    // Each item would tell the view of each of its changes; thousands of marks come at once.
    int first = count();
    int last = -1;
    {
        const QSignalBlocker quiet(model());
        for (const Mark& mark : marks) {
            if (mark.index >= 0 && mark.index < count()) {
                setMark(mark.index, mark.icon, mark.text);
                first = std::min(first, mark.index);
                last = std::max(last, mark.index);
            }
        }
    }
    if (last >= first) {
        emit model()->dataChanged(model()->index(first, 0), model()->index(last, 0));
    }
}
QString FileListBox::List(int index) const {
    return NameOf(item(index));
}

bool FileListBox::Selected(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry != nullptr && entry->isSelected();
}

void FileListBox::setSelected(int index, bool selected) {
    if (QListWidgetItem* entry = item(index)) {
        entry->setSelected(selected);
    }
}

QString FileListBox::FileName() const {
    return NameOf(currentItem());
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    // A key held down is one press: its repeats move through the list but act on no file, or a
    // held Delete would delete each entry that comes up in turn.
    if (!heldKeys_->isRepeat(*event)) {
        emit KeyDown(event->key(), static_cast<int>(event->modifiers()));
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentRow() >= 0) {
        emit Click();
    }
}
