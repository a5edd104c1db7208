/*
 * Runs the window that compares a headshot with a new photo: keys, wheel and pointer change the
 * zoom, and refresh() brings the picture area and the texts into line with it. The renditions come
 * in steps. A screen-sized one is asked for first and tells the photo's size, and once that is
 * known a finer level is wanted if the zoom needs it; each arrival runs refresh() again. What is
 * known of each side's file is kept until the side gets another path or the view closes, while the
 * file's date and length come separately from a worker thread. Replacing, deleting, undoing and
 * stepping are only signalled here, and the answer is expected through showPair().
 */
#include "compare/compare_view.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "files/file_system.h"
#include "files/qt_text.h"

namespace compare {

namespace {

// One row of the key help, as UTF-8 text without markup: the tooltip takes it as it stands, and
// the overlay escapes it for its table.
struct KeyHelp {
    const char* keys;
    const char* what;
};

// The tooltip and the overlay are both built from this table, in this order. keyPressEvent() does
// not read it, so a key changed there has to be changed here too.
constexpr KeyHelp kKeys[] = {
    {"Z, 0, 1", "Fit both photos, or show them 1:1 (one photo pixel on one screen pixel)"},
    {"Wheel, + and -", "Zoom both about the pointer (the keys: about the middle)"},
    {"Drag, Ctrl+arrow keys", "Move both"},
    {"Shift with the wheel or a drag", "Zoom or move one side alone, to align two faces"},
    {"A", "Choose what the keys zoom and move: both, the headshot alone, the new photo alone"},
    {"R", "Reset the alignment"},
    {"W", "Wipe: one photo over the other, divided where the pointer is (or Left and Right)"},
    {"Up, Down, Page Up, Page Down",
     "The previous or next photo of the list (Down: on to the next without acting)"},
    {"Alt+R", "Replace the headshot with the new photo (or copy it), then on to the next photo"},
    {"Delete", "Delete the new photo, then on to the photo in its place"},
    {"Ctrl+Z", "Undo the last replace or deletion"},
    {"F11", "Full screen or maximised"},
    {"Esc, Enter, double-click", "Back to the list"},
    {"?, F1", "Show or hide these keys"},
};

// A picture's pixel count above which it is not decoded whole, but at the largest of the
// decoder's own scales (1/2, 1/4, 1/8) that stays below it: 128 MB of pixels, as much as Qt's
// image reader allocates at most.
constexpr std::int64_t kMaxDetailPixels = 32'000'000;
// Elsewhere kCoarsestLevel + 1 stands for "no level", which makes the loops over the levels end at
// once or stop at this one.
constexpr int kCoarsestLevel = 3;  // 1/8, the decoder's smallest scale
// A rendition this close to the zoom's needs counts as having all it needs.
constexpr double kEnough = 0.99;
// The keys move the view by this share of a pane, and the wipe's divider by this share of the
// area.
constexpr double kKeyPanShare = 0.1;
constexpr double kKeyDividerShare = 0.05;

// The photo at 1 / 2^level of its width: the decoder makes these without scaling afterwards.
QSize LevelSize(QSize photo, int level) {
    // Divides rounding up, and keeps at least one pixel: a width of 1001 gives 501 at level 1 and
    // (1001 + 7) / 8 = 126 at level 3.
    const int divisor = 1 << level;
    return {std::max(1, (photo.width() + divisor - 1) / divisor),
            std::max(1, (photo.height() + divisor - 1) / divisor)};
}

// The finest level whose pixels stay within kMaxDetailPixels. 6000 x 4000 is 24 million, so level
// 0; 8000 x 6000 is 48 million, so level 1 with 4000 x 3000. The coarsest level is returned
// without a test, as there is nothing smaller to turn to.
int FullLevel(QSize photo) {
    int level = 0;
    while (level < kCoarsestLevel) {
        const QSize size = LevelSize(photo, level);
        // Widened before multiplying: 50000 x 50000 is 2.5 billion, more than a 32-bit int holds.
        if (static_cast<std::int64_t>(size.width()) * size.height() <= kMaxDetailPixels) {
            break;
        }
        ++level;
    }
    return level;
}

// Level 0 goes out as a region request, the others as a fit to the level's width. Asking for a
// level and looking it up both build the request here, so that the two match.
pictures::PictureRequest LevelRequest(QSize photo, int level) {
    return level == 0 ? pictures::PictureRequest::Region({})
                      : pictures::PictureRequest::Fitted(LevelSize(photo, level).width());
}

// The coarsest level that still has the device pixels per photo pixel the zoom needs.
int LevelFor(double needed, int full) {
    // Starts at the finest level allowed and goes coarser while the next one still has enough. For
    // a need of 0.3 from level 0: 1/2 is at least 0.297, so level 1; 1/4 is not, so it stays
    // there. A need above what `full` has gives `full`.
    int level = full;
    while (level < kCoarsestLevel && 1.0 / (1 << (level + 1)) >= needed * kEnough) {
        ++level;
    }
    return level;
}

QString SizeText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// Wraps the bare code in an exception, so that a decoding error is worded by the same function as
// a failed look at a file.
QString Reason(std::error_code error) {
    return files::ReasonOf(std::system_error(error));
}

// Runs on a thread of the look pool, so it works on its argument alone and touches nothing of the
// view. A failure becomes the text itself and is shown where the length and date would be; an
// exception let out would come up again when the view reads the result.
QString FileFacts(const QString& path) {
    try {
        const std::filesystem::path file = files::ToCorePath(path);
        const QLocale locale;
        // fromMSecsSinceEpoch() counts milliseconds from 1970, so the file's time has to come from
        // a clock with that epoch.
        const auto written = std::chrono::duration_cast<std::chrono::milliseconds>(
            files::LastWriteTime(file).time_since_epoch());
        return QStringLiteral("%1 \u00b7 %2")
            .arg(locale.formattedDataSize(static_cast<qint64>(files::FileSize(file)), 1,
                                          QLocale::DataSizeSIFormat),
                 locale.toString(QDateTime::fromMSecsSinceEpoch(written.count()),
                                 QLocale::ShortFormat));
    } catch (const std::exception& failure) {
        return files::ReasonOf(failure);
    }
}

// Worded to stand in the middle of a sentence, as in "Moving the headshot alone".
QString SideName(Side side) {
    return side == Side::Headshot ? QStringLiteral("the headshot")
                                  : QStringLiteral("the new photo");
}

}  // namespace

// With Qt::Window the view is a window of its own although it has a parent, which still owns it.
// The child widgets belong to the view in the same way and need no deleting.
CompareView::CompareView(pictures::PictureCache& pictures, QWidget* parent)
    : QWidget(parent, Qt::Window), pictures_(pictures), renditions_(pictures) {
    setObjectName(QStringLiteral("frmCompare"));
    setAccessibleName(QStringLiteral("Compare view"));
    // Blocks input to the parent window while the view is open, so its list cannot be worked by
    // hand underneath.
    setWindowModality(Qt::WindowModal);
    setFocusPolicy(Qt::StrongFocus);
    // Dark around the photos, so that the eye judges them and not the frame. A palette, not a
    // style sheet: the labels change at every step and zoom, and style sheets slow their drawing.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xe4, 0xe4, 0xe4));
    setPalette(dark);
    setAutoFillBackground(true);

    labelCompareExisting = new QLabel(this);
    labelCompareExisting->setObjectName(QStringLiteral("labelCompareExisting"));
    labelCompareNew = new QLabel(this);
    labelCompareNew->setObjectName(QStringLiteral("labelCompareNew"));
    // File names and reasons go into these labels as they are. Under a label's automatic format, a
    // name that looks like markup would be rendered as rich text.
    for (QLabel* label : {labelCompareExisting, labelCompareNew}) {
        label->setTextFormat(Qt::PlainText);
    }
    cbCompareHelp = new QToolButton(this);
    cbCompareHelp->setObjectName(QStringLiteral("cbCompareHelp"));
    cbCompareHelp->setText(QStringLiteral("?"));
    cbCompareHelp->setAccessibleName(QStringLiteral("Keys of the compare view"));
    cbCompareHelp->setToolTip(KeysText());
    cbCompareHelp->setCheckable(true);
    // The view itself keeps the keyboard: every key is the view's (? shows this help too).
    cbCompareHelp->setFocusPolicy(Qt::NoFocus);

    // The area keeps a reference to zoom_ and reads it while painting. A change of zoom therefore
    // shows at the next repaint, which setShown() asks for in refresh().
    picCompare = new ComparePictures(zoom_, this);
    picCompare->setObjectName(QStringLiteral("picCompare"));
    picCompare->setAccessibleName(QStringLiteral("The headshot and the new photo"));

    labelCompareStatus = new QLabel(this);
    labelCompareStatus->setObjectName(QStringLiteral("labelCompareStatus"));

    // A child of the picture area, not of the view: it lies over the photos, and its position
    // counts from the area's corner.
    labelCompareHelp = new QLabel(picCompare);
    labelCompareHelp->setObjectName(QStringLiteral("labelCompareHelp"));
    // This label keeps the automatic text format, since the table is markup; the escaping stops a
    // character of a row from being read as a tag.
    QString table = QStringLiteral("<table cellspacing=4>");
    for (const KeyHelp& key : kKeys) {
        table += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                     .arg(QString::fromUtf8(key.keys).toHtmlEscaped(),
                          QString::fromUtf8(key.what).toHtmlEscaped());
    }
    labelCompareHelp->setText(table + QStringLiteral("</table>"));
    labelCompareHelp->setAccessibleName(QStringLiteral("Keys of the compare view"));
    // Only this overlay is drawn with a style sheet: it is shown seldom, over the photos.
    labelCompareHelp->setStyleSheet(QStringLiteral(
        "QLabel { color: #e4e4e4; background: rgba(16, 16, 16, 230); border: 1px solid #606060;"
        " padding: 12px; }"));
    labelCompareHelp->hide();

    // The button's checked state is the one record of whether the help is shown: the keys change
    // it through the button as well. The label is made visible before placing, because
    // placeControls() passes over a hidden one.
    connect(cbCompareHelp, &QToolButton::toggled, this, [this](bool on) {
        labelCompareHelp->setVisible(on);
        placeControls();
    });
    connect(&renditions_, &Renditions::arrived, this, &CompareView::refresh);
    connect(picCompare, &ComparePictures::resized, this, &CompareView::refresh);
    connect(picCompare, &ComparePictures::doubleClicked, this, &QWidget::close);
    connect(picCompare, &ComparePictures::wheelTurned, this,
            [this](double steps, QPointF at, Qt::KeyboardModifiers modifiers) {
                // Before sideUnderPointer() is asked below: it answers from the pointer and Shift
                // state that this call stores, which must be those of this event.
                const Point point = pointerAt(at, modifiers);
                // Steps multiply: two steps zoom by kZoomStep squared, half a step of a fine wheel
                // by its square root, and one step back undoes one step forward.
                zoom_.zoomBy(std::pow(kZoomStep, steps), point, sideUnderPointer());
                refresh();
            });
    connect(picCompare, &ComparePictures::dragged, this,
            [this](QPointF from, QPointF delta, Qt::KeyboardModifiers modifiers) {
                // The side is chosen from where this piece of the drag began. The pointer is moved
                // on to its end only after the pan, ready for the next question about the side.
                const Point point = pointerAt(from, modifiers);
                zoom_.panBy(point, {delta.x(), delta.y()}, sideUnderPointer());
                pointer_ = Point{from.x() + delta.x(), from.y() + delta.y()};
                refresh();
            });
    connect(picCompare, &ComparePictures::pointerMoved, this,
            [this](QPointF at, Qt::KeyboardModifiers modifiers) {
                const bool shift = modifiers.testFlag(Qt::ShiftModifier);
                // Without a wipe or Shift, a move changes nothing on the screen.
                const bool changes = zoom_.layout() == Layout::Wipe || shift || shiftHeld_;
                // Comes after `changes` is worked out, as it overwrites shiftHeld_. The first move
                // after Shift is let go must still redraw, to take the highlight away.
                pointerAt(at, modifiers);
                if (changes) {
                    if (zoom_.layout() == Layout::Wipe) {
                        zoom_.setDivider(at.x());
                    }
                    refresh();
                }
            });
}

// Takes Shift from the mouse event and not from the key events alone: a press or release that went
// to another window is put right at the next move.
Point CompareView::pointerAt(QPointF at, Qt::KeyboardModifiers modifiers) {
    pointer_ = Point{at.x(), at.y()};
    shiftHeld_ = modifiers.testFlag(Qt::ShiftModifier);
    return *pointer_;
}

QString CompareView::KeysText() {
    QStringList lines;
    for (const KeyHelp& key : kKeys) {
        lines << QStringLiteral("%1: %2").arg(QString::fromUtf8(key.keys),
                                              QString::fromUtf8(key.what));
    }
    return lines.join(u'\n');
}

// No refresh() is needed here: when the picture area gets another size, its resized() signal
// brings one.
void CompareView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

// Lays out three bands: the labels with the ? button, the photos, and the status line. The photos
// get the height left over, and sizes are held to at least 1 so that a tiny window gives no
// negative ones.
void CompareView::placeControls() {
    // Placed by hand and fixed in size: a label whose text changes at every step and zoom then
    // never lays the window out again.
    constexpr int kMargin = 8;
    const int line = fontMetrics().height() + kMargin;
    const QSize help = cbCompareHelp->sizeHint();
    // High enough for the text and the button alike: a line of 24 and a button of 26 make a band
    // of 30, with the button 2 pixels from the top.
    const int top = std::max(line, help.height() + 4);
    const int across = width();
    cbCompareHelp->setGeometry(across - help.width() - 4, (top - help.height()) / 2, help.width(),
                               help.height());
    picCompare->setGeometry(0, top, across, std::max(1, height() - top - line));
    // Each side's label over its own half.
    const int half = static_cast<int>((across - kPaneGap) / 2);
    labelCompareExisting->move(kMargin, 0);
    labelCompareExisting->setFixedSize(std::max(1, half - 2 * kMargin), top);
    labelCompareNew->move(across - half + kMargin, 0);
    // One margin and the button's width less than the left label. It ends 16 pixels plus the
    // button's width before the right edge, which leaves 12 pixels to the button.
    labelCompareNew->setFixedSize(std::max(1, half - 3 * kMargin - help.width()), top);
    labelCompareStatus->move(kMargin, height() - line);
    labelCompareStatus->setFixedSize(std::max(1, across - 2 * kMargin), line);
    if (labelCompareHelp->isVisible()) {
        // Over the photos, at the top right, below the ? that shows it.
        labelCompareHelp->adjustSize();
        labelCompareHelp->move(std::max(0, picCompare->width() - labelCompareHelp->width() - 16),
                               16);
        labelCompareHelp->raise();
    }
}

// Shows the view with a pair, or brings it to the front with a new one if it is already open. The
// geometry has to be set before showPair(), since the size of the first renditions is worked out
// from the picture area.
void CompareView::open(QWidget* over, const ComparePair& pair,
                       const QList<ComparePair>& neighbours) {
    // A view already on the screen stays where it is. `over` may be null, and the view then opens
    // without being moved to a screen first.
    if (!isVisible() && over != nullptr && over->screen() != nullptr) {
        setScreen(over->screen());
        setGeometry(over->screen()->geometry());
        placeControls();
    }
    // The first renditions are decoded for the size laid out here, while the window manager
    // puts the window up.
    showPair(pair, neighbours);
    // The last choice made with F11 outlasts closing, so the view opens again the way it was left.
    if (fullScreen_) {
        showFullScreen();
    } else {
        showMaximized();
    }
    // Laid out and refreshed again after showing, as the size or the screen's pixel ratio may
    // differ from the one assumed above. If neither does, the renditions asked for are the same.
    placeControls();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    refresh();
}

// A side whose path stays the same keeps its learnt size and errors, so stepping between pairs
// with a common file need not learn them anew. Its date and length are looked up again in either
// case.
void CompareView::showPair(const ComparePair& pair, const QList<ComparePair>& neighbours) {
    const std::array<QString, 2> paths = {pair.headshot, pair.newImage};
    for (const Side side : kSides) {
        SideFile& side_file = file(side);
        const QString& path = paths[static_cast<int>(side)];
        if (path != side_file.path || path.isEmpty()) {
            // Also destroys the watcher of a look still running for the old file, so its result is
            // not delivered.
            side_file = {};
            side_file.path = path;
        }
        if (!path.isEmpty()) {
            lookAtFile(side);
        }
    }
    pair_ = pair;
    neighbours_ = neighbours;
    setWindowTitle(
        QStringLiteral("Compare: %1").arg(files::SplitAtLastSeparator(pair.newImage).name));
    refresh();
}

void CompareView::lookAtFile(Side side) {
    // On a file share each look is a round trip or several: the view's thread never waits for
    // one. A look still under way for this side's file is let go unseen.
    const QString path = file(side).path;
    auto looking = std::make_shared<QFutureWatcher<QString>>();
    connect(looking.get(), &QFutureWatcherBase::finished, this, [this, side, path] {
        SideFile& side_file = file(side);
        // The side may have moved on to another file or been cleared; the facts would then stand
        // beside the wrong name.
        if (side_file.path != path || !side_file.looking) {
            return;
        }
        side_file.facts = side_file.looking->result();
        side_file.looking.reset();
        updateTexts();
    });
    // Set after connecting, so that a look that ends at once is still reported.
    looking->setFuture(QtConcurrent::run(&pictures_.lookPool(), FileFacts, path));
    file(side).looking = std::move(looking);
}

// Worked out afresh at each call from the area's present size. Within one refresh() the calls have
// to agree, or a rendition asked for would not be found; after a resize the request is a new one.
pictures::PictureRequest CompareView::screenRequest() const {
    // What a half of the area shows fitted, in device pixels: the first frame's rendition, the
    // same for the pair shown and the ones decoded ahead.
    const double ratio = picCompare->devicePixelRatioF();
    const double half = std::max(1.0, (picCompare->width() - kPaneGap) / 2);
    // Rounded up, so that the rendition is not a pixel short: half an area of 951 at a ratio of
    // 1.25 is 1188.75, which asks for 1189.
    return pictures::PictureRequest::FittedInto(
        QSize(static_cast<int>(std::ceil(half * ratio)),
              static_cast<int>(std::ceil(std::max(1, picCompare->height()) * ratio))));
}

// Reads what has arrived and passes both photos' sizes to the zoom. Nothing is decoded or waited
// for here: a side without a rendition yet is tried again at the next refresh().
void CompareView::learnSizes() {
    const pictures::PictureRequest screen = screenRequest();
    for (const Side side : kSides) {
        SideFile& side_file = file(side);
        if (side_file.path.isEmpty() || side_file.error) {
            continue;
        }
        if (!side_file.size.isValid()) {
            // No picture means it has not arrived; a picture with a null image means decoding
            // failed, and its error says why. The size taken is the photo's own, not that of the
            // rendition.
            if (const pictures::Picture* first = renditions_.find(side_file.path, screen)) {
                if (first->image.isNull()) {
                    side_file.error = first->error;
                } else {
                    side_file.size = first->size;
                }
            }
        }
        // With the size unknown the loop starts past the last level and does not run. A failed
        // level is kept apart from `error`: the photo is still shown from its first rendition, and
        // the label adds the reason.
        for (int level = side_file.size.isValid() ? FullLevel(side_file.size) : kCoarsestLevel + 1;
             level <= kCoarsestLevel && !side_file.detailError; ++level) {
            const pictures::Picture* detail =
                renditions_.find(side_file.path, LevelRequest(side_file.size, level));
            if (detail != nullptr && detail->image.isNull()) {
                side_file.detailError = detail->error;
            }
        }
    }
    // An empty size marks a side with no picture to place; the picture area then draws that side's
    // text, if it has one.
    const auto photo = [&](Side side) {
        const SideFile& side_file = file(side);
        return side_file.error || !side_file.size.isValid()
                   ? Size{}
                   : Size{double(side_file.size.width()), double(side_file.size.height())};
    };
    zoom_.setPhotos(photo(Side::Headshot), photo(Side::New));
}

// Builds the whole list anew at each refresh(): both first frames, then their detail, then the
// neighbours. What is to stay has to be listed again, as closeEvent() lets go of the renditions by
// passing an empty list.
std::vector<Renditions::Wanted> CompareView::wantedNow() const {
    const pictures::PictureRequest screen = screenRequest();
    std::vector<Renditions::Wanted> wanted;
    std::vector<Renditions::Wanted> detail;
    for (const Side side : kSides) {
        const SideFile& side_file = file(side);
        if (side_file.path.isEmpty()) {
            continue;
        }
        wanted.push_back({side_file.path, screen, Renditions::Urgency::Screen});
        const pictures::Picture* first = renditions_.find(side_file.path, screen);
        // Which level is needed cannot be told before the size is known. The first rendition's
        // arrival leads back here.
        if (first == nullptr || first->image.isNull() || !side_file.size.isValid()) {
            continue;
        }
        // More than the first frame's rendition only when the zoom needs more pixels than it
        // has: the level that has enough, and the finer ones already decoded, which are sharp
        // meanwhile. Fitted photos decode nothing more.
        const double needed = zoom_.devicePixelsPerPixel(side);
        // The first rendition's share of the photo's width: 960 of 6000 is 0.16. Fitted, the need
        // is about 0.16 too, below 0.16 / 0.99, so no level is asked for; a need of 0.3 asks for
        // level 1, and 1:1 for level 0.
        const double firstHas = double(first->image.width()) / side_file.size.width();
        const int full = FullLevel(side_file.size);
        const int level = needed > firstHas / kEnough ? LevelFor(needed, full) : kCoarsestLevel + 1;
        // From the finest level allowed to the one needed. The one needed is listed whether
        // decoded or not, a finer one only if it is there already. With "no level" the loop covers
        // them all and merely keeps what is decoded.
        for (int finer = full; finer <= std::min(level, kCoarsestLevel); ++finer) {
            const pictures::PictureRequest request = LevelRequest(side_file.size, finer);
            if (finer == level || renditions_.find(side_file.path, request) != nullptr) {
                detail.push_back({side_file.path, request, Renditions::Urgency::Detail});
            }
        }
    }
    // Gathered apart so that the first frame of the second side comes before the detail of the
    // first.
    wanted.insert(wanted.end(), detail.begin(), detail.end());
    // The same screen-sized request as for the pair shown, so that a step to a neighbour finds its
    // first frame under the request it will make.
    for (const ComparePair& neighbour : neighbours_) {
        for (const QString& path : {neighbour.newImage, neighbour.headshot}) {
            if (!path.isEmpty()) {
                wanted.push_back({path, screen, Renditions::Urgency::Screen});
            }
        }
    }
    return wanted;
}

ComparePictures::Shown CompareView::shownFor(Side side) const {
    ComparePictures::Shown shown;
    // The choice made with A goes before the side under the pointer, as in the status line. An
    // empty optional equals neither side, so nothing is highlighted while both move.
    const std::optional<Side> alone = keyboardAlone_ ? keyboardAlone_ : sideUnderPointer();
    shown.highlighted = alone == side && !file(side).path.isEmpty();
    const SideFile& side_file = file(side);
    if (side_file.path.isEmpty()) {
        if (side == Side::Headshot) {
            shown.text = QStringLiteral("No headshot");
        }
        return shown;
    }
    if (side_file.error) {
        // Both texts go in with one arg() call, which fills the places in a single pass: a "%2" in
        // a file name stays as it is.
        shown.text = QStringLiteral("Could not show \"%1\": %2")
                         .arg(side_file.path, Reason(side_file.error));
        return shown;
    }
    if (!side_file.size.isValid()) {
        return shown;  // the first rendition is on its way
    }
    // Entries may be null, for levels not decoded. The pointers are used within this call; what
    // goes out is the image with its share of the memory budget.
    std::vector<const pictures::Picture*> decoded;
    decoded.push_back(renditions_.find(side_file.path, screenRequest()));
    for (int level = FullLevel(side_file.size); level <= kCoarsestLevel; ++level) {
        decoded.push_back(renditions_.find(side_file.path, LevelRequest(side_file.size, level)));
    }
    // The smallest rendition that has all the pixels needed (beyond 1:1, all the photo has), or
    // else the largest there is.
    const double finest = 1.0 / (1 << FullLevel(side_file.size));
    // Capped at the finest level there can be. At 400 % a 6000 x 4000 photo needs min(4, 1) * 0.99
    // = 0.99, which level 0 meets; without the cap no rendition would ever count as full beyond
    // 1:1.
    const double needed = std::min(zoom_.devicePixelsPerPixel(side), finest) * kEnough;
    const pictures::Picture* best = nullptr;
    const auto has = [&](const pictures::Picture* picture) {
        return double(picture->image.width()) / side_file.size.width();
    };
    for (const pictures::Picture* picture : decoded) {
        if (picture == nullptr || picture->image.isNull()) {
            continue;
        }
        const bool enough = has(picture) >= needed;
        const bool bestEnough = best != nullptr && has(best) >= needed;
        // With a need of 0.297 and renditions of 0.16, 1 and 0.5, in that order: 0.16 is taken as
        // the first, 1 replaces it as it has enough, and 0.5 replaces that as the smaller with
        // enough. With 0.16 alone, that is shown meanwhile.
        if (best == nullptr || (enough && (!bestEnough || has(picture) < has(best))) ||
            (!enough && !bestEnough && has(picture) > has(best))) {
            best = picture;
        }
    }
    if (best != nullptr) {
        shown.image = best->image;
        shown.memory = best->memory;
        // False while a finer rendition is still to come, and the picture area then smooths the
        // image instead of showing squares.
        shown.full = has(best) >= needed;
    }
    return shown;
}

// The order matters: the zoom needs the area and the photos' sizes before it can say how many
// pixels each side needs, and both the list of wanted renditions and the choice of what to draw
// ask it that. The texts quote the resulting zoom, so they come last.
void CompareView::refresh() {
    zoom_.setArea({double(picCompare->width()), double(picCompare->height())},
                  picCompare->devicePixelRatioF());
    learnSizes();
    renditions_.want(wantedNow());
    for (const Side side : kSides) {
        picCompare->setShown(side, shownFor(side));
    }
    updateTexts();
}

QString CompareView::sideText(Side side) const {
    const SideFile& side_file = file(side);
    if (side_file.path.isEmpty()) {
        return side == Side::Headshot ? QStringLiteral("No headshot") : QString();
    }
    QStringList parts;
    // The name, and the folder it is in by its own name (the whole path is the tooltip).
    const auto split = files::SplitAtLastSeparator(side_file.path);
    // Reads "Headshot: a.jpg in Album" for a file a.jpg in a folder Album. All the texts go into
    // one arg() call, so a percent sign in a name is left alone.
    parts << QStringLiteral("%1: %2 in %3")
                 .arg(side == Side::Headshot ? QStringLiteral("Headshot")
                                             : QStringLiteral("New photo"),
                      split.name, files::SplitAtLastSeparator(split.folder).name);
    if (side_file.size.isValid()) {
        parts << SizeText(side_file.size);
    }
    parts << side_file.facts;
    // Device pixels per photo pixel as a percentage: 0.16 reads "16 %", and 1:1 reads "100 %".
    // Left out while the scale is 0.
    if (const double shown = zoom_.devicePixelsPerPixel(side); shown > 0) {
        parts << QStringLiteral("%1 %").arg(std::lround(shown * 100));
    }
    if (side_file.detailError) {
        parts << QStringLiteral("full resolution: %1").arg(Reason(side_file.detailError));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

// The text is kept as given until the next call, also while the view is closed, and leads the
// status line.
void CompareView::setPlace(const QString& place) {
    place_ = place;
    updateTexts();
}

QString CompareView::statusText() const {
    QStringList parts;
    if (!place_.isEmpty()) {
        parts << place_;
    }
    // Fit is tested first, so a photo that fits exactly at 1:1 reads "Fit".
    parts << (zoom_.isFitted()     ? QStringLiteral("Fit")
              : zoom_.isOneToOne() ? QStringLiteral("1:1")
                                   : QStringLiteral("Zoomed"));
    parts << (zoom_.layout() == Layout::Wipe ? QStringLiteral("Wipe")
                                             : QStringLiteral("Side by side"));
    if (keyboardAlone_) {
        parts << QStringLiteral("The keys move %1 alone (A)").arg(SideName(*keyboardAlone_));
    } else if (const std::optional<Side> side = sideUnderPointer()) {
        parts << QStringLiteral("Moving %1 alone").arg(SideName(*side));
    }
    if (zoom_.isAligned()) {
        parts << QStringLiteral("Aligned (R resets)");
    }
    parts << QStringLiteral("? for the keys");
    return parts.join(QStringLiteral(" \u00b7 "));
}

void CompareView::updateTexts() {
    labelCompareExisting->setText(sideText(Side::Headshot));
    labelCompareNew->setText(sideText(Side::New));
    labelCompareExisting->setToolTip(QDir::toNativeSeparators(file(Side::Headshot).path));
    labelCompareNew->setToolTip(QDir::toNativeSeparators(file(Side::New).path));
    const QString status = statusText();
    labelCompareStatus->setText(status);
    picCompare->setAccessibleDescription(
        QStringLiteral("%1. %2. %3")
            .arg(labelCompareExisting->text(), labelCompareNew->text(), status));
}

// The side that Shift singles out, or none, in which case both move together. A side without a
// file does not count, so Shift over an empty half moves both.
std::optional<Side> CompareView::sideUnderPointer() const {
    if (!shiftHeld_ || !pointer_) {
        return std::nullopt;
    }
    const std::optional<Side> side = zoom_.sideAt(*pointer_);
    return side && !file(*side).path.isEmpty() ? side : std::nullopt;
}

// Uses the choice made with A and disregards Shift and the pointer. When both sides move, the
// middle of the new photo's pane is the fixed point.
void CompareView::zoomWithKeys(double factor) {
    const Side about = keyboardAlone_.value_or(Side::New);
    zoom_.zoomBy(factor, zoom_.pane(about).centre(), keyboardAlone_);
    refresh();
}

// The shares are positive to the right and down, and count from the pane of the side that moves:
// Ctrl+Right on a pane 1000 wide gives 0.1 and shifts the photo by -100.
void CompareView::panWithKeys(double acrossShare, double downShare) {
    const Side side = keyboardAlone_.value_or(Side::New);
    const Rect pane = zoom_.pane(side);
    // The arrow tells where to look: the photo moves the other way.
    zoom_.panBy(pane.centre(), {-acrossShare * pane.width, -downShare * pane.height},
                keyboardAlone_);
    refresh();
}

// Goes by the window's real state and not by fullScreen_, since the state can also be changed from
// outside the view. The stored value then serves the next open().
void CompareView::toggleFullScreen() {
    fullScreen_ = !isFullScreen();
    if (fullScreen_) {
        showFullScreen();
    } else {
        showMaximized();
    }
}

// A key that breaks out of the switch gets the refresh() at the end; one that returns has had its
// own, or has left the zoom as it was. Alt+R is tested before the switch, where R alone would
// reset the alignment.
void CompareView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // The window's own actions, with the window's keys; the window answers with the next pair.
    if (event->key() == Qt::Key_R && event->modifiers().testFlag(Qt::AltModifier)) {
        emit actionRequested(Action::Replace);
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        emit actionRequested(Action::Delete);
        return;
    }
    // Also before the switch: Ctrl+Z has the key Z, which would otherwise toggle between fit and
    // 1:1.
    if (event->matches(QKeySequence::Undo)) {
        emit actionRequested(Action::Undo);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Escape:
            // The help first, as any overlay goes; then the view.
            if (cbCompareHelp->isChecked()) {
                cbCompareHelp->setChecked(false);
                return;
            }
            close();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            close();
            return;
        case Qt::Key_Z:
            zoom_.toggleFitOneToOne();
            break;
        case Qt::Key_0:
            zoom_.fit();
            break;
        case Qt::Key_1:
            zoom_.oneToOne();
            break;
        // On many keyboards + is Shift with =, so the bare = key zooms in as well.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomWithKeys(kZoomStep);
            return;
        case Qt::Key_Minus:
            zoomWithKeys(1 / kZoomStep);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (ctrl) {
                panWithKeys(0, event->key() == Qt::Key_Up ? -kKeyPanShare : kKeyPanShare);
                return;
            }
            emit stepRequested(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            emit stepRequested(event->key() == Qt::Key_PageUp ? -1 : 1);
            return;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const double direction = event->key() == Qt::Key_Left ? -1 : 1;
            if (ctrl) {
                panWithKeys(direction * kKeyPanShare, 0);
                return;
            }
            // Side by side there is no divider to move, and the key does nothing.
            if (zoom_.layout() != Layout::Wipe) {
                return;
            }
            // A twentieth of the area for each press: 96 pixels in an area 1920 wide.
            zoom_.setDivider(zoom_.divider() + direction * kKeyDividerShare * zoom_.area().width);
            break;
        }
        case Qt::Key_W:
            zoom_.setLayout(zoom_.layout() == Layout::Wipe ? Layout::SideBySide : Layout::Wipe);
            break;
        case Qt::Key_R:
            zoom_.resetAlignment();
            break;
        case Qt::Key_A:
            // Goes round from both to the headshot, then the new photo, then both again.
            keyboardAlone_ = !keyboardAlone_                     ? std::optional(Side::Headshot)
                             : *keyboardAlone_ == Side::Headshot ? std::optional(Side::New)
                                                                 : std::nullopt;
            break;
        case Qt::Key_F11:
            toggleFullScreen();
            return;
        case Qt::Key_Question:
        case Qt::Key_F1:
            cbCompareHelp->toggle();
            return;
        // Refreshes on the key itself, so the side under the resting pointer is highlighted before
        // the mouse moves.
        case Qt::Key_Shift:
            shiftHeld_ = true;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    refresh();
}

void CompareView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift) {
        shiftHeld_ = false;
        refresh();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Clears what belongs to the pair. The choice made with A, the place text and the full-screen
// choice outlast the closing.
void CompareView::closeEvent(QCloseEvent* event) {
    // Nothing is held once the view is closed: the photos may be large.
    renditions_.want({});
    pair_ = {};
    neighbours_.clear();
    // Drops the learnt sizes, the errors and the watchers of looks still running, so the next
    // open() starts anew even for the same pair.
    files_ = {};
    // The release of Shift may go to another window once this one is closed, and the key would
    // seem held at the next opening.
    shiftHeld_ = false;
    pointer_.reset();
    event->accept();
    // Sent last, when the state is cleared: a receiver that opens the view again at once does not
    // have its new pair wiped.
    emit closed();
}

}  // namespace compare
