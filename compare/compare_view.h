// The large compare view: a new photo beside its headshot at screen size, zoomed and panned
// together (one side alone while Shift is held, to align two faces), or one over the other as a
// wipe; stepping through the list of new photos without leaving it. Everything works by keyboard
// alone; the keys are in its help (? or F1) and the ? button's tooltip.
#pragma once

#include <QFutureWatcher>
#include <QLabel>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "compare/compare_pictures.h"
#include "compare/compare_zoom.h"
#include "compare/renditions.h"
#include "pictures/picture_cache.h"

namespace compare {

struct ComparePair {
    QString newImage;  // the new photo's file
    QString headshot;  // the headshot of the same name; empty when there is none
    bool operator==(const ComparePair& other) const = default;
};

class CompareView : public QWidget {
    Q_OBJECT
public:
    // A window of its own; while it is open, `parent` takes no input. Its pictures come from
    // the window's picture service, which must outlive the view.
    explicit CompareView(pictures::PictureCache& pictures, QWidget* parent = nullptr);

    // Shows the view on the pair, full screen (or maximised, as F11 chose last) on the screen of
    // `over`.
    void open(QWidget* over, const ComparePair& pair, const QList<ComparePair>& neighbours);
    // Shows the pair, keeping zoom, position and alignment. The neighbours' first frames are
    // decoded ahead, the one in the direction of travel first.
    void showPair(const ComparePair& pair, const QList<ComparePair>& neighbours);

    // Where the pair stands and what it would do, as the window tells it ("3 of 120 · Replaces
    // its headshot"); shown first in the status line.
    void setPlace(const QString& place);

    const ComparePair& pair() const { return pair_; }
    const CompareZoom& zoom() const { return zoom_; }
    const Renditions& renditions() const { return renditions_; }
    // The side that the keys move alone (A); nothing while both move together.
    std::optional<Side> keyboardAlone() const { return keyboardAlone_; }

    // The keys of the view and what they do, as the help lists them.
    static QString KeysText();

    // Controls, named as their objectName.
    QLabel* labelCompareExisting;
    QLabel* labelCompareNew;
    QToolButton* cbCompareHelp;
    ComparePictures* picCompare;
    QLabel* labelCompareStatus;
    QLabel* labelCompareHelp;

    // What the view's keys ask the window to do with the pair shown, as the window's own keys do.
    enum class Action {
        Replace,  // Alt+R: copy the new photo over its headshot, then on to the next photo
        Delete,   // Delete: delete the new photo, then on to the photo in its place
        Undo,     // Ctrl+Z: take back the last replace or deletion
    };

signals:
    // Up or Page Up (-1), Down or Page Down (+1): the previous or next photo of the list.
    void stepRequested(int delta);
    void actionRequested(compare::CompareView::Action action);
    // The view has closed (Escape, Enter, a double-click, or its window's close box).
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();
    struct SideFile {
        QString path;   // empty: nothing on this side
        QString facts;  // the file's size and date, or why they cannot be read
        // Looking at the file for its facts, on the picture service's threads.
        std::shared_ptr<QFutureWatcher<QString>> looking;
        QSize size;                   // the upright photo's pixels, once a rendition has told them
        std::error_code error;        // why the photo cannot be shown
        std::error_code detailError;  // why its full resolution cannot be shown
    };
    SideFile& file(Side side) { return files_[static_cast<int>(side)]; }
    const SideFile& file(Side side) const { return files_[static_cast<int>(side)]; }

    // Looks at the side's file for its facts, which follow once they are known.
    void lookAtFile(Side side);
    // After anything changed: the area, the photos' sizes, the renditions wanted, what each
    // side draws, and the texts.
    void refresh();
    void learnSizes();
    std::vector<Renditions::Wanted> wantedNow() const;
    pictures::PictureRequest screenRequest() const;
    ComparePictures::Shown shownFor(Side side) const;
    void updateTexts();
    QString sideText(Side side) const;
    QString statusText() const;
    // The side under the pointer while Shift is held, which the mouse moves alone.
    std::optional<Side> sideUnderPointer() const;
    // Notes where the pointer is and whether Shift is held, from a mouse event.
    Point pointerAt(QPointF at, Qt::KeyboardModifiers modifiers);

    void zoomWithKeys(double factor);
    void panWithKeys(double acrossShare, double downShare);
    void toggleFullScreen();

    CompareZoom zoom_;
    pictures::PictureCache& pictures_;
    Renditions renditions_;
    ComparePair pair_;
    QList<ComparePair> neighbours_;
    std::array<SideFile, 2> files_;
    std::optional<Side> keyboardAlone_;
    bool shiftHeld_ = false;
    std::optional<Point> pointer_;
    bool fullScreen_ = true;
    QString place_;
};

}  // namespace compare
