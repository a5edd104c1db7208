#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "folder_picker/browse_folder.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "window/layout.h"
#include "window/window_icon.h"

using files::ToCorePath;

namespace {

const QString kTitle = QStringLiteral("Lunetra");

// The buttons keep the layout's fixed sizes. Where the longest caption a button carries is wider
// than the button in the window's face, that button alone gets a smaller face, so that no caption
// is cut off whichever face the desktop gives.
void FitCaption(QPushButton* button, const QString& longest) {
    constexpr int kFrameAndAir = 8;
    QFont face = button->font();
    while (face.pixelSize() > 8 &&
           QFontMetrics(face).horizontalAdvance(longest) > button->width() - kFrameAndAir) {
        face.setPixelSize(face.pixelSize() - 1);
    }
    button->setFont(face);
}

template <class Widget>
Widget* Place(QWidget* parent, const char* name, const TwipRect& rect) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(ToPixels(rect));
    return widget;
}

template <class Widget>
Widget* Place(QWidget* parent, const char* name, const QString& caption, const TwipRect& rect) {
    auto* widget = Place<Widget>(parent, name, rect);
    widget->setText(caption);
    return widget;
}

}  // namespace

frmMain::frmMain(Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      CMD(services.dialogs, this),
      services_(services) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kTitle);
    setWindowIcon(LunetraIcon());
    setFixedSize(ToPixels(kClientArea));
    // The layout is fixed in place and size, made for a compact 8-point face: a desktop's larger
    // default would cut captions off. Pixel sizes follow the display scale, so 200 % stays right.
    QFont compact = font();
    compact.setPixelSize(11);
    setFont(compact);
    createControls();
    connectHandlers();
    // Key preview: the window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

frmMain::~frmMain() {
    qApp->removeEventFilter(this);
}

void frmMain::createControls() {
    // The list first: it starts reading the last folder while the rest of the window is built.
    FileListImages = Place<FileListBox>(this, "FileListImages", kFileList);
    const QString lastFolder = settings().text("LastFolder");
    if (files::FolderExists(ToCorePath(lastFolder))) {
        FileListImages->prefetch(lastFolder);
    }
    picExisting = Place<PictureBox>(this, "picExisting", kPicExisting);
    picNew = Place<PictureBox>(this, "picNew", kPicNew);
    cbBrowseImage = Place<QPushButton>(this, "cbBrowseImage", "Browse Image", kBrowseImage);
    cbCopyImage = Place<QPushButton>(this, "cbCopyImage", "<< Copy Image", kCopyImage);
    cbEditImage = Place<QPushButton>(this, "cbEditImage", "Edit Right Image", kEditImage);
    cbReload = Place<QPushButton>(this, "cbReload", "Reload Image", kReload);
    cbSetHeadshotFolder =
        Place<QPushButton>(this, "cbSetHeadshotFolder", "Set Headshot Folder", kSetHeadshotFolder);
    labelImageSizeExisting = Place<QLabel>(this, "labelImageSizeExisting", kSizeExisting);
    labelImageSizeNew = Place<QLabel>(this, "labelImageSizeNew", kSizeNew);
    checkNoResizeLeft = Place<CheckBox>(this, "checkNoResizeLeft", "Do not resize", kNoResizeLeft);
    checkAlsoCopyTo = Place<CheckBox>(this, "checkAlsoCopyTo", "also copy to...", kAlsoCopyTo);
    textCopyFolder = Place<QLineEdit>(this, "textCopyFolder", kCopyFolder);
    checkNoResizeRight = Place<CheckBox>(this, "checkNoResizeRight", kNoResizeRight);
    cbOpenImage = Place<QPushButton>(this, "cbOpenImage", "Open Right Image", kOpenImage);
    labelImageCount = Place<QLabel>(this, "labelImageCount", kImageCount);
    cbRemoveIdenticals =
        Place<QPushButton>(this, "cbRemoveIdenticals", "Remove Identical Files", kRemoveIdenticals);
    cbNoAvailableImage = Place<QPushButton>(this, "cbNoAvailableImage",
                                            "Highlight completely new images", kNoAvailableImage);

    // The folder box only shows the folder; a click on it chooses one.
    textCopyFolder->setReadOnly(true);
    textCopyFolder->setCursor(Qt::PointingHandCursor);
    textCopyFolder->setToolTip(QStringLiteral("Click to choose the folder"));
    textCopyFolder->installEventFilter(this);
    checkNoResizeRight->setToolTip(QStringLiteral("Do not resize the right picture"));
    checkNoResizeRight->setAccessibleName(QStringLiteral("Do not resize the right picture"));
    checkNoResizeLeft->setAccessibleName(QStringLiteral("Do not resize the left picture"));
    cbNoAvailableImage->setVisible(false);
    // "Do not resize" stands between its own box and the right picture's box; a tight gap
    // keeps the caption clear of the second box.
    checkNoResizeLeft->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
    for (QPushButton* button : {cbBrowseImage, cbEditImage, cbReload, cbSetHeadshotFolder,
                                cbOpenImage, cbRemoveIdenticals}) {
        FitCaption(button, button->text());
    }
    FitCaption(cbCopyImage, QStringLiteral("<< Replace Image"));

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
    connect(picExisting, &PictureBox::DblClick, this, &frmMain::picExisting_DblClick);
    connect(picNew, &PictureBox::DblClick, this, &frmMain::picNew_DblClick);
    connect(FileListImages, &QAbstractItemView::doubleClicked, this,
            &frmMain::FileListImages_DblClick);
    for (PictureBox* box : {picExisting, picNew}) {
        box->setPictureCache(&pictures());
        connect(box, &PictureBox::ScrollFailed, this,
                [this](const QString& path, const pictures::Picture& picture) {
                    try {
                        pictures::ThrowIfFailed(picture, path);
                    } catch (const std::exception& failure) {
                        ReportFailure(ShowingReportOf(failure));
                    }
                });
    }
    connect(FileListImages, &FileListBox::ReadFailed, this,
            [this](const QString& folder, const QString& reason) {
                ReportFailure(
                    {QStringLiteral("Could not read the folder \"%1\"").arg(folder), reason, {}});
            });
}

QString frmMain::settingsFile() const {
    return files::JoinPath(services_.programFolder, QStringLiteral("Settings.ini"));
}

QString frmMain::CurrentImagePath() const {
    return files::JoinPath(newImageFolder, newImageName);
}

void frmMain::Form_Load() {
    const StoredSettings stored = settings();

    // 1. The title carries the version.
    setWindowTitle(QStringLiteral("%1 v%2").arg(kTitle, QStringLiteral(LUNETRA_VERSION)));

    // 2, 3. The headshot folder, asked for when the stored one is gone.
    headshotFolder = stored.text("HeadshotFolder");
    if (!files::FolderExists(ToCorePath(headshotFolder))) {
        SetHeadshotFolder();
    }

    // 4. The shell is the one the window was given.

    // 5. The additional copy folder.
    additionalCopyFolder = stored.text("AdditionalCopyFolder");
    textCopyFolder->setText(additionalCopyFolder);

    // 6 to 8. The check boxes; restoring "also copy to..." runs its handling right here.
    checkNoResizeLeft->setValue(stored.number("NoResizeImageLeft", 0));
    checkNoResizeRight->setValue(stored.number("NoResizeImageRight", 0));
    checkAlsoCopyTo->setValue(stored.number("CheckAlsoCopy", 0));

    // 9. The list shows the last folder, when it still exists.
    newImageFolder = stored.text("LastFolder");
    if (files::FolderExists(ToCorePath(newImageFolder))) {
        CMD.FileName = files::JoinPath(newImageFolder, QStringLiteral("*.jpg"));
        FileListImages->setPath(newImageFolder);
        ShowImageCount();
    } else {
        newImageFolder.clear();
        FileListImages->Refresh();  // the folder the list started on: the current one
    }

    // 10, 11. Whether to ask before deleting, stored back at once.
    // A number counts as true unless it is 0; anything else is the default, true.
    askOnDelete = stored.number("AskOnDelete", -1) != 0;
    stored.write("AskOnDelete", askOnDelete ? -1LL : 0LL);
}

void frmMain::Form_Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    const StoredSettings stored = settings();
    stored.write("NoResizeImageLeft", checkNoResizeLeft->Value());
    stored.write("NoResizeImageRight", checkNoResizeRight->Value());
    stored.write("LastFolder", newImageFolder);
    stored.write("CheckAlsoCopy", checkAlsoCopyTo->Value());
}

void frmMain::SetHeadshotFolder() {
    headshotFolder = PickFolder(services_.dialogs, nullptr,
                                QStringLiteral("Set folder for existing headshots:"));
    settings().write("HeadshotFolder", headshotFolder);
}

void frmMain::cbSetHeadshotFolder_Click() {
    SetHeadshotFolder();
}

void frmMain::ShowImageCount() {
    labelImageCount->setText(QStringLiteral("%1 Images").arg(FileListImages->ListCount()));
}

void frmMain::ReportFailure(const FailureReport& report) {
    services_.dialogs.showError(this, kTitle, MessageText(report));
}

void frmMain::RunWithProgress(const QString& title,
                              const std::function<void(const desktop::ProgressReport&)>& work) {
    busy_ = true;
    try {
        services_.dialogs.runWithProgress(this, title, work);
    } catch (...) {
        busy_ = false;
        throw;
    }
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
            // F5 belongs to the window; every other key goes on to the control. (A key that a
            // control leaves unaccepted travels up to its parents and comes by here again,
            // which Form_KeyDown, acting on F5 alone, does not mind.)
            if (key->key() == Qt::Key_F5) {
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
