// The list of new images: the "*.jpg" files of one folder (letter case aside, hidden and system
// files left out), sorted by name, with extended selection. It reads its folder when the folder
// is set and when told to re-read, and does not follow the disk by itself.
#pragma once

#include <QListWidget>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class HeldKeys;

// What reading a folder gave: its entries, or why it could not be read.
struct FolderReading {
    QStringList names;
    std::optional<QString> failure;
};

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts on the current folder of the process, which it reads at the first Refresh.
    explicit FileListBox(QWidget* parent = nullptr);

    // The folder shown, without a closing separator unless it is a root.
    QString Path() const { return path_; }
    void setPath(const QString& folder, std::function<void()> then = {});
    // Reads the folder again through the reader, and shows its entries once they come;
    // `then` runs after that (or after a later reading that took its place).
    void Refresh(std::function<void()> then = {});
    // How the list reads its folder: elsewhere, handing the entries back on this thread later.
    // Until it has one, it reads nothing.
    using Reader =
        std::function<void(const QString& folder, std::function<void(FolderReading)> done)>;
    void setReader(Reader reader) { reader_ = std::move(reader); }
    // Whether a reading is under way.
    bool reading() const { return readsPending_ > 0; }

    int ListCount() const { return count(); }
    // The entry's file name exactly as the folder holds it (files::FromUtf8), which is what every
    // action takes; what the entry shows may differ (files::ForDisplay).
    QString List(int index) const;
    bool Selected(int index) const;
    void setSelected(int index, bool selected);
    // The entry last clicked or moved to; empty when there is none.
    QString FileName() const;
    // Shows what the entry's photo would do: a small icon beside its name, told in its tooltip
    // and to screen readers. The entry's text stays its file name.
    void setMark(int index, const QIcon& icon, const QString& text);
    // Many marks at once, the view told once for all of them.
    struct Mark {
        int index;
        QIcon icon;
        QString text;
    };
    void setMarks(const std::vector<Mark>& marks);

signals:
    // A click on an entry, or the current entry moved with the keyboard.
    void Click();
    // Every key pressed while the list has the focus, before the list's own handling; a held
    // key's repeats are not presses of their own.
    void KeyDown(int key, int modifiers);
    // The list was filled anew from its folder.
    void Refreshed();
    // The folder could not be read (it has gone, or may not be read); the list shows no entries.
    void ReadFailed(const QString& folder, const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill(const FolderReading& reading);

    HeldKeys* heldKeys_ = nullptr;
    QString path_;
    Reader reader_;
    std::uint64_t reads_ = 0;  // counts the readings asked for: only the last one is shown
    int readsPending_ = 0;
    std::vector<std::function<void()>> afterReading_;
};
