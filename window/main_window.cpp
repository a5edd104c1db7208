#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "files/file_system.h"
#include "files/narrow_text.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "folder_picker/browse_folder.h"
#include "settings/settings_location.h"
#include "window/layout.h"
#include "window/window_icon.h"

using files::ToCorePath;

namespace {

const QString kTitle = QStringLiteral("Lunetra");

// Whether every caption fits its control in the face: buttons with room for their frame, check
// boxes beside their box. Hidden controls do not count.
struct Caption {
    const QWidget* control;
    QString text;
    int width;  // the room it has: the control's width, or less where a neighbour comes first
};

bool CaptionsFit(const QFont& face, const QList<Caption>& captions) {
    constexpr int kFrameAndAir = 8;
    const QFontMetrics metrics(face);
    for (const auto& [control, caption, width] : captions) {
        int room = width - kFrameAndAir;
        if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
            room = width - box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
                   box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        }
        if (!control->isHidden() && metrics.boundingRect(caption).right() + 1 > room) {
            return false;
        }
    }
    return true;
}

template <class Widget>
Widget* Place(QWidget* parent, std::vector<std::pair<QWidget*, TwipRect>>& layout, const char* name,
              const TwipRect& rect) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(ToPixels(rect));
    layout.emplace_back(widget, rect);
    return widget;
}

template <class Widget>
Widget* Place(QWidget* parent, std::vector<std::pair<QWidget*, TwipRect>>& layout, const char* name,
              const QString& caption, const TwipRect& rect) {
    auto* widget = Place<Widget>(parent, layout, name, rect);
    widget->setText(caption);
    return widget;
}

}  // namespace

frmMain::frmMain(Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      CMD(services.dialogs, this),
      services_(services),
      session_(std::make_unique<session::Session>([this](std::function<void()> call) {
          // Queued to the window's thread; dropped with the window.
          QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      })) {
    setObjectName(QStringLiteral("frmMain"));
    // Before anything reads a setting: the controls read the last folder as they are made.
    const settings::SettingsLocation location = settings::LocateSettings(
        ToCorePath(services.programFolder), ToCorePath(services.userSettingsFolder));
    settingsFile_ = files::FromCorePath(location.file);
    settingsMoved_ = location.moved;
    setWindowTitle(kTitle);
    // The face at once; every size once the window has painted (see paintEvent): decoding them
    // would hold up the first paint by several milliseconds.
    setWindowIcon(LunetraFace());
    setFixedSize(ToPixels(kClientArea));
    createControls();
    ScaleLayout(1);
    connectHandlers();
    setAcceptDrops(true);
    // Key preview: the window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

frmMain::~frmMain() {
    qApp->removeEventFilter(this);
    // The compare view draws from the window's picture service, which goes before the window's
    // children do.
    delete compareView_;
    // Its workers end (the file work under way whole) before the controls their outcomes are
    // for go.
    session_.reset();
}

void frmMain::createControls() {
    // The list first: it starts reading the last folder while the rest of the window is built.
    FileListImages = Place<FileListBox>(this, layout_, "FileListImages", kFileList);
    picExisting = Place<PictureBox>(this, layout_, "picExisting", kPicExisting);
    picNew = Place<PictureBox>(this, layout_, "picNew", kPicNew);
    cbBrowseImage =
        Place<QPushButton>(this, layout_, "cbBrowseImage", "Browse Image", kBrowseImage);
    cbCopyImage = Place<QPushButton>(this, layout_, "cbCopyImage", "<< Copy Image", kCopyImage);
    cbEditImage = Place<QPushButton>(this, layout_, "cbEditImage", "Edit Right Image", kEditImage);
    cbReload = Place<QPushButton>(this, layout_, "cbReload", "Reload Image", kReload);
    cbSetHeadshotFolder = Place<QPushButton>(this, layout_, "cbSetHeadshotFolder",
                                             "Set Headshot Folder", kSetHeadshotFolder);
    labelImageSizeExisting = Place<QLabel>(this, layout_, "labelImageSizeExisting", kSizeExisting);
    labelImageSizeNew = Place<QLabel>(this, layout_, "labelImageSizeNew", kSizeNew);
    checkNoResizeLeft =
        Place<CheckBox>(this, layout_, "checkNoResizeLeft", "Do not resize", kNoResizeLeft);
    checkAlsoCopyTo =
        Place<CheckBox>(this, layout_, "checkAlsoCopyTo", "also copy to...", kAlsoCopyTo);
    textCopyFolder = Place<QLineEdit>(this, layout_, "textCopyFolder", kCopyFolder);
    checkNoResizeRight = Place<CheckBox>(this, layout_, "checkNoResizeRight", kNoResizeRight);
    cbOpenImage = Place<QPushButton>(this, layout_, "cbOpenImage", "Open Right Image", kOpenImage);
    labelImageCount = Place<QLabel>(this, layout_, "labelImageCount", kImageCount);
    cbRemoveIdenticals = Place<QPushButton>(this, layout_, "cbRemoveIdenticals",
                                            "Remove Identical Files", kRemoveIdenticals);
    cbNoAvailableImage = Place<QPushButton>(this, layout_, "cbNoAvailableImage",
                                            "Highlight completely new images", kNoAvailableImage);
    labelMarkSummary = Place<QLabel>(this, layout_, "labelMarkSummary", kMarkSummary);
    labelMarkSummary->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelMarkSummary->setWordWrap(true);
    marks_ = new ListMarks(*FileListImages, session_->marksPool());
    // The list's folder is read on the session's workers, and shown once it comes.
    FileListImages->setReader(
        [this](const QString& folder, std::function<void(FolderReading)> done) {
            session().readFolder(files::ToCorePath(folder),
                                 [done = std::move(done)](const session::Listing& listing) {
                                     FolderReading reading;
                                     for (const std::filesystem::path& name : listing.names) {
                                         reading.names << files::FromCorePath(name);
                                     }
                                     if (listing.failure) {
                                         reading.failure = files::ReasonOf(listing.failure->error);
                                     }
                                     done(reading);
                                 });
        });

    // The folder box only shows the folder; a click on it chooses one.
    textCopyFolder->setReadOnly(true);
    textCopyFolder->setCursor(Qt::PointingHandCursor);
    textCopyFolder->setToolTip(QStringLiteral("Click to choose the folder"));
    textCopyFolder->installEventFilter(this);
    checkNoResizeRight->setToolTip(QStringLiteral("Do not resize the right picture"));
    checkNoResizeRight->setAccessibleName(QStringLiteral("Do not resize the right picture"));
    checkNoResizeLeft->setAccessibleName(QStringLiteral("Do not resize the left picture"));
    picExisting->setAccessibleName(QStringLiteral("Headshot"));
    picNew->setAccessibleName(QStringLiteral("New photo"));
    picExisting->setAccessibleDescription(QStringLiteral("No picture"));
    picNew->setAccessibleDescription(QStringLiteral("No picture"));
    FileListImages->setAccessibleName(QStringLiteral("New photos"));
    textCopyFolder->setAccessibleName(QStringLiteral("Folder the photos are also copied to"));
    cbNoAvailableImage->setVisible(false);
    // "Do not resize" stands between its own box and the right picture's box; a tight gap
    // keeps the caption clear of the second box.
    checkNoResizeLeft->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));

    // Tab order as the controls were laid out: pictures, buttons, list, check boxes.
    const QList<QWidget*> order = {picExisting,       picNew,
                                   cbBrowseImage,     cbCopyImage,
                                   FileListImages,    cbEditImage,
                                   cbReload,          cbSetHeadshotFolder,
                                   checkNoResizeLeft, checkAlsoCopyTo,
                                   textCopyFolder,    checkNoResizeRight,
                                   cbOpenImage,       cbRemoveIdenticals,
                                   cbNoAvailableImage};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
}

void frmMain::ScaleLayout(double scale) {
    layoutScale_ = scale;
    setFixedSize(QSize(TwipsToPixels(kClientArea.width(), scale),
                       TwipsToPixels(kClientArea.height(), scale)));
    for (const auto& [control, rect] : layout_) {
        control->setGeometry(ToPixels(rect, scale));
    }
    // One face for every control: the desktop's own, at the largest size up to the desktop's
    // where every caption fits the fixed layout ("<< Replace Image" being the longest caption
    // of its button).
    const auto own = [](const QWidget* control) {
        return Caption{control, control->property("text").toString(), control->width()};
    };
    const QList<Caption> captions = {
        own(cbBrowseImage),
        {cbCopyImage, QStringLiteral("<< Replace Image"), cbCopyImage->width()},
        own(cbEditImage),
        own(cbReload),
        own(cbSetHeadshotFolder),
        own(cbOpenImage),
        own(cbRemoveIdenticals),
        // Its rectangle reaches into the right picture's box, which stands just before its end.
        {checkNoResizeLeft, checkNoResizeLeft->text(),
         checkNoResizeRight->x() - checkNoResizeLeft->x()},
        own(checkAlsoCopyTo)};
    QFont face = QApplication::font();
    face.setPixelSize(
        std::max(1, static_cast<int>(std::lround(QFontInfo(face).pixelSize() * scale))));
    while (face.pixelSize() > 6 && !CaptionsFit(face, captions)) {
        face.setPixelSize(face.pixelSize() - 1);
    }
    setFont(face);
    // Given to each control too: one with a style sheet of its own keeps the face it had
    // when the sheet was set rather than follow its window's.
    for (const auto& placed : layout_) {
        placed.first->setFont(face);
    }
}

void frmMain::PlaceOn(const QRect& available) {
    // Before the window first shows, the window manager has not told its frame yet: allow for
    // a title bar and a thin border.
    QMargins frame(frameGeometry().left() - geometry().left(),
                   geometry().top() - frameGeometry().top(),
                   frameGeometry().right() - geometry().right(),
                   frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border,
                         border);
    }
    const WindowPlacement placement = PlaceWindow(ToPixels(kClientArea), frame, available);
    if (placement.scale < 1) {
        ScaleLayout(placement.scale);
    }
    move(placement.client.topLeft() - QPoint(frame.left(), frame.top()));
}

void frmMain::connectHandlers() {
    connect(cbBrowseImage, &QPushButton::clicked, this, &frmMain::cbBrowseImage_Click);
    connect(cbCopyImage, &QPushButton::clicked, this, &frmMain::cbCopyImage_Click);
    connect(cbEditImage, &QPushButton::clicked, this, &frmMain::cbEditImage_Click);
    connect(cbReload, &QPushButton::clicked, this, &frmMain::cbReload_Click);
    connect(cbSetHeadshotFolder, &QPushButton::clicked, this, &frmMain::cbSetHeadshotFolder_Click);
    connect(cbOpenImage, &QPushButton::clicked, this, &frmMain::cbOpenImage_Click);
    connect(cbRemoveIdenticals, &QPushButton::clicked, this, &frmMain::cbRemoveIdenticals_Click);
    connect(cbNoAvailableImage, &QPushButton::clicked, this, &frmMain::cbNoAvailableImage_Click);
    // A change of state, by the user or by start-up, is what runs the box's handling.
    connect(checkAlsoCopyTo, &QCheckBox::stateChanged, this, &frmMain::checkAlsoCopyTo_Click);
    connect(FileListImages, &FileListBox::Click, this, &frmMain::FileListImages_Click);
    connect(FileListImages, &FileListBox::KeyDown, this, &frmMain::FileListImages_KeyDown);
    FileListImages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileListImages, &QWidget::customContextMenuRequested, this, &frmMain::ShowListMenu);
    connect(picExisting, &PictureBox::DblClick, this, &frmMain::picExisting_DblClick);
    connect(picNew, &PictureBox::DblClick, this, &frmMain::picNew_DblClick);
    connect(FileListImages, &QAbstractItemView::doubleClicked, this,
            &frmMain::FileListImages_DblClick);
    for (PictureBox* box : {picExisting, picNew}) {
        box->setPictureCache(&pictures());
        connect(box, &PictureBox::ScrollFailed, this,
                [this](const QString& path, const pictures::Picture& picture) {
                    ReportFailure(ShowingReportOf(
                        pictures::PictureFailure(picture, files::ToCorePath(path))));
                });
    }
    connect(FileListImages, &FileListBox::Refreshed, this, &frmMain::MarkEntries);
    connect(FileListImages, &FileListBox::Refreshed, this, &frmMain::ShowPairAsOnDisk);
    connect(marks_, &ListMarks::summaryChanged, labelMarkSummary, [this](const QString& full) {
        // The longest wording that fits the label whole; the tooltip always has all of it.
        labelMarkSummary->setText(ListMarks::Fitting(marks_->summaryForms(),
                                                     labelMarkSummary->fontMetrics(),
                                                     labelMarkSummary->contentsRect()));
        labelMarkSummary->setToolTip(full);
    });
    connect(FileListImages, &FileListBox::ReadFailed, this,
            [this](const QString& folder, const QString& reason) {
                ReportFailure(
                    {QStringLiteral("Could not read the folder \"%1\"").arg(folder), reason, {}});
            });
    // A key for every button, told in its tooltip so that the caption stays as it is.
    const QList<std::pair<QPushButton*, QKeySequence>> keys = {
        {cbBrowseImage, QKeySequence(Qt::ALT | Qt::Key_B)},
        {cbCopyImage, QKeySequence(Qt::ALT | Qt::Key_R)},
        {cbEditImage, QKeySequence(Qt::ALT | Qt::Key_E)},
        {cbOpenImage, QKeySequence(Qt::ALT | Qt::Key_O)},
        {cbReload, QKeySequence(Qt::ALT | Qt::Key_L)},
        {cbSetHeadshotFolder, QKeySequence(Qt::ALT | Qt::Key_H)},
        {cbRemoveIdenticals, QKeySequence(Qt::ALT | Qt::Key_I)}};
    for (const auto& [button, key] : keys) {
        button->setShortcut(key);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(
            button == cbCopyImage ? QStringLiteral("Copy or replace the headshot") : button->text(),
            key.toString(QKeySequence::NativeText)));
    }
}

void frmMain::MarkEntries() {
    if (!painted_) {
        marksWanted_ = true;
        return;
    }
    marks_->start(headshotFolder);
}

void frmMain::WaitForMarks() {
    // A window that is shown paints soon; one that never is gets its marks all the same.
    QDeadlineTimer deadline(isVisible() ? 10000 : 0);
    while (marksWanted_ && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (marksWanted_) {
        marksWanted_ = false;
        marks_->start(headshotFolder);
    }
    marks_->waitForDone();
}

void frmMain::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] {
            setWindowIcon(LunetraIcon());
            if (marksWanted_) {
                marksWanted_ = false;
                MarkEntries();
            }
        });
    }
}

QString frmMain::CurrentImagePath() const {
    return files::JoinPath(newImageFolder, newImageName);
}

void frmMain::Form_Load(std::function<void()> then) {
    const StoredSettings stored = settings();

    // Said once, the first time: from then on the settings are simply read from there.
    if (settingsMoved_) {
        settingsMoved_ = false;
        services_.dialogs.showInformation(
            nullptr, kTitle,
            QStringLiteral("Settings cannot be saved beside the program in \"%1\". They are kept "
                           "in \"%2\" from now on.")
                .arg(QDir::toNativeSeparators(services_.programFolder),
                     QDir::toNativeSeparators(settingsFile_)));
    }

    // 1. The title carries the version.
    setWindowTitle(QStringLiteral("%1 v%2").arg(kTitle, QStringLiteral(LUNETRA_VERSION)));

    // 2. The headshot folder; whether it is still there is looked at below.
    headshotFolder = stored.text("HeadshotFolder");

    // 4. The shell is the one the window was given.

    // 5. The additional copy folder.
    additionalCopyFolder = stored.text("AdditionalCopyFolder");
    textCopyFolder->setText(files::ForDisplay(additionalCopyFolder));

    // 6, 7. The check boxes; "also copy to..." below, once the headshot folder is settled.
    checkNoResizeLeft->setValue(stored.number("NoResizeImageLeft", 0));
    checkNoResizeRight->setValue(stored.number("NoResizeImageRight", 0));
    const auto alsoCopy = stored.number("CheckAlsoCopy", 0);

    // 10. Whether to ask before deleting. A number counts as true unless it is 0; anything
    // else is the default, true.
    askOnDelete = stored.number("AskOnDelete", -1) != 0;
    // Read only: a key the user sets, never written, so that the file stays as it was without it.
    deleteToTrash = stored.number("DeleteToRecycleBin", 0) != 0;

    // Either stored folder may be on a share that answers slowly or not at all: they are looked
    // at on a worker, and the window shows meanwhile.
    const QString lastFolder = stored.text("LastFolder");
    session().foldersExist(
        {ToCorePath(headshotFolder), ToCorePath(lastFolder)},
        [this, lastFolder, alsoCopy, then = std::move(then)](const std::vector<bool>& there) mutable {
            // 3. Asked for when the stored one is gone.
            if (!there[0]) {
                SetHeadshotFolder();
            }
            // 8. Restoring "also copy to..." runs its handling, which may ask for its folder.
            checkAlsoCopyTo->setValue(alsoCopy);
            // 11. Stored back at once, after the folder a first run asks for.
            settings().write("AskOnDelete", askOnDelete ? -1LL : 0LL);
            // 9. The list shows the last folder, when it still exists.
            if (there[1]) {
                newImageFolder = lastFolder;
                CMD.FileName = files::JoinPath(newImageFolder, QStringLiteral("*.jpg"));
                ListFolder(newImageFolder);
            } else {
                newImageFolder.clear();
                FileListImages->Refresh();  // the folder the list started on: the current one
            }
            OfferLeftovers(std::move(then));
            // The headshot folder made ready for the copies into it, after the leftovers are
            // looked for: on a share, the first Replace then waits for none of that. One chosen
            // above was made ready as it was set.
            if (there[0]) {
                session().prepareFor(ToCorePath(headshotFolder));
            }
        });
}

void frmMain::OfferLeftovers(std::function<void()> then) {
    session().findLeftovers(
        {ToCorePath(headshotFolder), ToCorePath(listedFolder_), ToCorePath(additionalCopyFolder)},
        [this, then = std::move(then)](std::vector<file_actions::UndoEntry> leftovers) mutable {
            if (leftovers.empty()) {
                if (then) {
                    then();
                }
                return;
            }
            const bool putBack = services_.dialogs.askYesNo(
                isVisible() ? this : nullptr, kTitle,
                QStringLiteral("Lunetra was not closed properly last time. %1 photo(s) it "
                               "replaced or deleted are still kept aside. Put them back where "
                               "they were?")
                    .arg(leftovers.size()),
                desktop::MessageIcon::Question,
                QStringLiteral("Yes puts them back under their names; No deletes them for good."),
                desktop::DefaultAnswer::Yes);
            session().settleLeftovers(
                std::move(leftovers), putBack,
                [this, then = std::move(then)](const file_actions::UndoOutcome& outcome) {
                    for (const file_actions::Failure& failure : outcome.failures) {
                        ReportFailure(ReportOf(failure));
                    }
                    if (!listedFolder_.isEmpty()) {
                        RefreshList(then);
                    } else if (then) {
                        then();
                    }
                });
        });
}

void frmMain::Form_Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    const auto number = [](long long value) { return QString::number(value); };
    std::vector<std::pair<std::string_view, QString>> values;
    // A Settings.ini deleted while the window was open is written anew with all the window
    // knows, in the order a first run writes its keys, not with the keys of shut-down alone.
    if (!files::FileExists(ToCorePath(settingsFile_))) {
        if (!headshotFolder.isEmpty()) {
            values.emplace_back("HeadshotFolder", StorablePath(headshotFolder));
        }
        values.emplace_back("AskOnDelete", number(askOnDelete ? -1 : 0));
        if (!additionalCopyFolder.isEmpty()) {
            values.emplace_back("AdditionalCopyFolder", StorablePath(additionalCopyFolder));
        }
        if (!imageEditor.isEmpty()) {
            values.emplace_back("ImageEditor", StorablePath(imageEditor));
        }
    }
    values.emplace_back("NoResizeImageLeft", number(checkNoResizeLeft->Value()));
    values.emplace_back("NoResizeImageRight", number(checkNoResizeRight->Value()));
    // The folder the list showed, also one opened by a drop or on the command line.
    values.emplace_back("LastFolder", StorablePath(listedFolder_));
    values.emplace_back("CheckAlsoCopy", number(checkAlsoCopyTo->Value()));
    try {
        settings().store(values);
    } catch (const std::exception& failure) {
        // The last chance to say so: what was changed this session is lost with the window.
        ReportFailure(ReportOf(QStringLiteral("Could not store the settings in \"%1\"")
                                   .arg(QDir::toNativeSeparators(settingsFile_)),
                               failure));
    }
    // What the session set aside for undoing is deleted for good, once the actions under way
    // have ended; the window does not wait for it (the session does, as it ends).
    session_->discardJournal();
}

void frmMain::SetHeadshotFolder() {
    const QString chosen = PickFolder(services_.dialogs, nullptr,
                                      QStringLiteral("Set folder for existing headshots:"));
    // A cancel changes nothing, stored or not: forgetting the folder would refuse every copy
    // until it is chosen again.
    if (chosen.isEmpty()) {
        return;
    }
    headshotFolder = chosen;
    StorePath("HeadshotFolder", headshotFolder);
    session().prepareFor(ToCorePath(headshotFolder));
    MarkEntries();
}

void frmMain::StorePath(std::string_view key, const QString& path) {
    settings().write(key, StorablePath(path));
}

QString frmMain::StorablePath(const QString& path) {
    if (const auto stored = files::NarrowPathOf(ToCorePath(path))) {
        return files::FromCorePath(files::PathFromUtf8(*stored));
    }
    if (!toldUnstorable_.contains(path)) {
        TellUnstorable(path);
    }
    return {};
}

void frmMain::TellUnstorable(const QString& path) {
    toldUnstorable_.append(path);
    services_.dialogs.showInformation(
        isVisible() ? this : nullptr, kTitle,
        QStringLiteral("\"%1\" cannot be remembered in Settings.ini: its name cannot be written in "
                       "the system's code page, and its drive keeps no short name for it. Lunetra "
                       "uses it until it is closed; the next start will not know it.")
            .arg(files::ForDisplay(QDir::toNativeSeparators(path))));
}

void frmMain::ListFolder(const QString& folder, std::function<void()> then) {
    listedFolder_ = folder;
    FileListImages->setPath(folder, [this, then = std::move(then)] {
        ShowImageCount();
        if (then) {
            then();
        }
    });
}

void frmMain::cbSetHeadshotFolder_Click() {
    SetHeadshotFolder();
}

void frmMain::RefreshList(std::function<void()> then) {
    FileListImages->Refresh([this, then = std::move(then)] {
        ShowImageCount();
        if (then) {
            then();
        }
    });
}

void frmMain::ShowImageCount() {
    labelImageCount->setText(QStringLiteral("%1 Images").arg(FileListImages->ListCount()));
}

void frmMain::ReportFailure(const FailureReport& report) {
    services_.dialogs.showError(DialogOwner(), kTitle, MessageText(report));
}

QWidget* frmMain::DialogOwner() {
    // Over the compare view while it is open, where the person is looking.
    if (compareView_ != nullptr && compareView_->isVisible()) {
        return compareView_;
    }
    return this;
}

session::Observer frmMain::BeginAction(const QString& title) {
    busy_ = true;
    // What was being decoded ahead for steps not taken yet waits: on a share it would take the
    // link from the action the person asked for.
    std::vector<pictures::PictureKey> shown;
    for (const PendingPicture& picture : pair_.pictures) {
        shown.push_back(picture.key);
    }
    pictures().cancelAllBut(shown);
    StopNeighbourLooks();
    progress_ = services_.dialogs.showProgress(this, title);
    return [progress = progress_.get()](std::size_t done, std::size_t total) {
        return progress->report(done, total);
    };
}

void frmMain::EndAction() {
    progress_.reset();
    busy_ = false;
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Files are being deleted: closing now would leave the work without its window.
    if (busy_) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && !busy_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
            const auto* key = static_cast<QKeyEvent*>(event);
            Form_KeyDown(key->key(), static_cast<int>(key->modifiers()));
            // Enter and Space in the list are the keyboard's double-click; with Ctrl, Space
            // keeps the list's own meaning (one entry in or out of the selection).
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (watched == FileListImages && plain &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                 key->key() == Qt::Key_Space)) {
                FileListImages_DblClick();
                return true;
            }
            // F5 and Ctrl+Z belong to the window; every other key goes on to the control. (A key
            // that a control leaves unaccepted travels up to its parents and comes by here
            // again, which Form_KeyDown, acting on these alone, must not see twice.)
            if (key->key() == Qt::Key_F5 || key->matches(QKeySequence::Undo) ||
                IsMarkKey(key->key(), static_cast<int>(key->modifiers()))) {
                return true;
            }
        }
    }
    if (watched == textCopyFolder) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            textCopyFolder_Click();
            return true;
        }
        // Keyboard users choose the folder with Space or Enter.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                textCopyFolder_Click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
