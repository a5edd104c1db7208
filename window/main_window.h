// frmMain, the program's one window: its controls, the fields its handlers share, start-up and
// shut-down. Handlers are named by control and event; each room's handlers live in a file of
// their own beside this one.
#pragma once

#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "compare/compare_view.h"
#include "desktop/dialogs.h"
#include "files/file_system.h"
#include "files/qt_text.h"
#include "session/session.h"
#include "window/check_box.h"
#include "window/failure_report.h"
#include "window/file_list_box.h"
#include "window/layout.h"
#include "window/list_marks.h"
#include "window/picture_box.h"
#include "window/services.h"
#include "window/stored_settings.h"

class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(Services& services, QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: restores the last run from the settings. Runs before the window first shows;
    // what it looks at on the disk it finishes once the window runs its events, then `then`.
    void Form_Load(std::function<void()> then = {});
    // Shut-down: stores the check boxes and the last folder. Runs when the window closes.
    void Form_Unload();
    // Every key pressed in the window comes here first, whichever control has the focus.
    void Form_KeyDown(int keyCode, int shift);

    // Window procedures.
    void SetHeadshotFolder();
    // How LoadImage tells a picture that cannot be shown: in its box and size label only, so that
    // stepping through the list goes on; or also in a message the user answers, when the user
    // asked for that very photo (Browse Image, Reload Image).
    // HeadshotAlsoToldAlone: only the headshot's failure is also told (after a copy made it).
    enum class PairFailures { InBoxes, AlsoToldAlone, HeadshotAlsoToldAlone };
    // Shows the new image and its counterpart. The names, the caption of cbCopyImage and the
    // fields are set at once; the pictures and their size labels follow when they are decoded
    // (at once when they are ready already), never a picture of an entry passed since.
    void LoadImage(const QString& FilePath, PairFailures failures = PairFailures::InBoxes);
    void picStretch(PictureBox& PictureBox);
    void setAdditionalCopyFolder();
    bool CompareFileSize(const QString& File1, const QString& File2);
    void ImageNotAvailable();
    // Whether one was chosen.
    bool SetImageEditor();

    // Centres the window in the screen's free area and, where it would not fit there, scales the
    // whole layout down in proportion until it does.
    void PlaceOn(const QRect& available);
    // The layout's scale: 1 unless the window had to be made smaller to fit its screen.
    double layoutScale() const { return layoutScale_; }

    // Opens the window on a photo or a folder named when the program was started: a photo as
    // "Browse Image" shows a chosen one, a folder listed. A path that does not exist is told.
    void OpenPath(const QString& path);

    // Handlers.
    void FileListImages_Click();
    void FileListImages_KeyDown(int keyCode, int shift);
    void cbBrowseImage_Click();
    void cbReload_Click();
    void cbSetHeadshotFolder_Click();
    void cbCopyImage_Click();
    void checkAlsoCopyTo_Click();
    void textCopyFolder_Click();
    void cbRemoveIdenticals_Click();
    void cbNoAvailableImage_Click();
    void cbEditImage_Click();
    void cbOpenImage_Click();
    // A double-click on either picture, or on a list entry (Enter and Space in the list too),
    // opens the compare view for the pair.
    void picExisting_DblClick();
    void picNew_DblClick();
    void FileListImages_DblClick();

    // The compare view of the current pair, full screen over the window; the list follows as it
    // steps through the photos, and the window shows the pair it closes on.
    void ShowCompareView();
    // The compare view, once it has been opened; nothing before.
    compare::CompareView* compareView() const { return compareView_; }

    // The settings file: the program folder + "Settings.ini", or where that cannot be written,
    // the one in the user's settings folder (settings::LocateSettings), found once.
    QString settingsFile() const { return settingsFile_; }
    // The window's settings in that file.
    StoredSettings settings() const { return StoredSettings(settingsFile()); }
    // The file of the image shown on the right: newImageFolder + separator + newImageName.
    QString CurrentImagePath() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Whether the window takes the dragged path (a folder, or a .jpg file); none while the look
    // at it has not come within `wait`.
    std::optional<bool> DragTakesPath(const QString& path, std::chrono::milliseconds wait);
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls, named as their objectName; tests and benchmarks find them by that name too.
    PictureBox* picExisting;
    PictureBox* picNew;
    QPushButton* cbBrowseImage;
    QPushButton* cbCopyImage;
    FileListBox* FileListImages;
    QPushButton* cbEditImage;
    QPushButton* cbReload;
    QPushButton* cbSetHeadshotFolder;
    QLabel* labelImageSizeExisting;
    QLabel* labelImageSizeNew;
    CheckBox* checkNoResizeLeft;
    CheckBox* checkAlsoCopyTo;
    QLineEdit* textCopyFolder;
    CheckBox* checkNoResizeRight;
    QPushButton* cbOpenImage;
    QLabel* labelImageCount;
    QPushButton* cbRemoveIdenticals;
    QPushButton* cbNoAvailableImage;
    QLabel* labelMarkSummary;
    desktop::CommonDialog CMD;

    // Fields.
    QString headshotFolder;
    QString newImageName;
    QString newImageFolder;
    QString imageEditor;
    QString additionalCopyFolder;
    bool askOnDelete = false;
    // Delete and Remove Identical Files send the photos to the desktop's trash rather than
    // deleting them for good (DeleteToRecycleBin, off unless set).
    bool deleteToTrash = false;
    // Why the current new image could not be shown (damaged, too large, not a picture); empty
    // when it was. A copy of it over an existing headshot asks first.
    QString newImageProblem;
    // The new image's file as it was when it was shown: a copy takes exactly that file, so that
    // what the user looked at (and any question about it) is what replaces a headshot. Empty
    // when no file was there.
    files::FileIdentity newImageSeen;

    // Stores a path under the key. Where Settings.ini cannot keep it so that it names that very
    // folder (StoredSettings::write), the user is told so once for that path; it stays in use
    // until the program ends.
    void StorePath(std::string_view key, const QString& path);
    // The path as Settings.ini can keep it (its short form where it must be), or empty text,
    // with the user told once, where it cannot be kept so that it names that very folder.
    QString StorablePath(const QString& path);
    void TellUnstorable(const QString& path);
    // Points the list at a folder, which shut-down stores as the last folder; `then` runs once
    // its entries are shown.
    void ListFolder(const QString& folder, std::function<void()> then = {});

    void createControls();
    // Places every control at the scale and gives them all the one face that fits.
    void ScaleLayout(double scale);
    void connectHandlers();
    // Lists the folder of a chosen photo with the photo current, and shows its pair.
    // What OpenPath found at the path: a folder listed, a photo shown, anything else told.
    void OpenLookedAt(const QString& path, const files::PathLook& look);
    // `then` runs once the list shows the folder.
    void ShowChosenImage(const QString& path, std::function<void()> then = {});
    // Shows the list's entry count, "N Images", in labelImageCount.
    void ShowImageCount();
    // Reads the list's folder again and shows its count; `then` runs after that.
    void RefreshList(std::function<void()> then = {});
    // Ctrl+Z: takes back the last copy, deletion or removal of the session, and shows the list,
    // its marks and the pair as they now are.
    void Undo(std::function<void()> then = {});
    // Delete in the list: deletes the selected photos after the question, if it is asked;
    // `then` runs once the list shows what is left.
    void DeleteImages(std::function<void()> then = {});
    void DeleteEntries(std::vector<file_actions::ListEntry> entries, int selected,
                       std::function<void()> then);
    // What a session that ended without closing left set aside: put back or deleted, as the
    // user answers; then `then`.
    void OfferLeftovers(std::function<void()> then);
    // Remove Identical Files once its folders are found fit for it: the question, then the job.
    void RemoveIdenticals();
    // What Remove Identical Files did, and what it could not do, told.
    void RemovalDone(const file_actions::RemovalOutcome& outcome);
    // The line the removal's question adds: how many photos it will delete.
    QString RemovalCount();
    // The list by its marks (mark_handlers.cpp): Ctrl+1, 2, 3 select every entry that replaces,
    // is identical or is new; Alt+1, 2, 3 show the next such entry; Ctrl+Shift+R replaces every
    // headshot a new photo replaces, after one question, as one step for Ctrl+Z. IsMarkKey: whether
    // the key is one of these.
    void MarkKey(int keyCode, int shift);
    static bool IsMarkKey(int keyCode, int shift);
    void SelectByMark(file_actions::PairMark mark);
    void NextByMark(file_actions::PairMark mark);
    void ReplaceAllThatReplace();
    void ReplacedAll(const file_actions::BatchOutcome& batch, std::size_t asked);
    // The list's context menu: the same, with their keys.
    void ShowListMenu(const QPoint& at);
    // A picture's size as the size labels show it: "900 x 1350".
    static QString SizeText(QSize size);
    // Tells the user what failed, naming the file, and why: "Could not copy "a.jpg": No space
    // left on device".
    void ReportFailure(const FailureReport& report);
    // The window that questions and messages belong to: the compare view while it is open.
    QWidget* DialogOwner();
    // Copies the new photo shown, as "<< Replace Image" does, once its pair is known; `then` is
    // told afterwards whether the headshot copy was made.
    void CopyShownImage(std::function<void(bool copied)> then = {});
    void CopyDone(const QString& source, std::uint64_t generation,
                  const file_actions::CopyOutcome& outcome, const std::function<void(bool)>& then);
    // The compare view's keys for the window's actions (compare_handlers.cpp), and the place and
    // mark of its pair in its status line.
    void CompareView_Act(compare::CompareView::Action action);
    void ShowComparePlace();
    // An action's job runs on the session's workers between these: meanwhile the window shows
    // its progress with a Cancel button, takes no input, and cannot be closed. BeginAction's
    // observer tells the progress how far the job has come.
    session::Observer BeginAction(const QString& title);
    void EndAction();

    // A rendition asked for a box, and its decode.
    struct PendingPicture {
        pictures::PictureKey key;
        QFuture<pictures::Picture> picture;
    };
    // Starts decoding what the box will show of the file.
    PendingPicture PreparePicture(const PictureBox& box, const QString& path,
                                  const CheckBox& noResize);
    // Has the pair of a neighbour in the list decoded ahead, once its headshot is looked up.
    void PreparePair(const QString& newImagePath);
    // Stops the looks at the neighbours' pairs: the user moved on, or an action needs the link.
    void StopNeighbourLooks();
    // The headshot the list's marks know for the photo, before it is looked up: empty text
    // where they know it has none; nothing where they do not know.
    std::optional<QString> KnownHeadshotOf(const QString& newImagePath) const;
    // The look at the pair asked for last has come: the file shown, and its headshot.
    void PairLooked(std::uint64_t generation, const session::PairLook& look);
    // Waits for the pair's decodes to show it, from the event loop.
    // From the pair's side `from` on (0 the new image, 1 its headshot).
    void AwaitPictures(std::uint64_t generation, std::size_t from);
    // Shows the picture, which was loaded, in the box, fitted unless the box's check box says
    // otherwise. Returns its upright size.
    QSize ShowPicture(PictureBox& box, const QString& path, const pictures::Picture& picture,
                      const CheckBox& noResize);
    // Shows the current pair once all of its decodes are done, unless the user has moved on
    // since `generation`.
    void ShowPair(std::uint64_t generation);
    // Shows the embedded thumbnail of the current pair's picture on `side` (0 the new image, 1
    // its counterpart) while the picture itself is still decoding.
    void ShowThumbnail(std::uint64_t generation, std::size_t side,
                       const pictures::Picture& thumbnail);
    // Keeps the boxes of the pair and their size labels from being drawn until a picture of
    // the pair asked for at `generation` comes, or a moment has passed; ReleasePairBox lets the
    // box of a side (0 the new image, 1 its counterpart) and its label be drawn again.
    void HoldPairBoxes(std::uint64_t generation);
    void ReleasePairBox(std::size_t side);
    // "<< Replace Image" while the photo shown has a headshot, "<< Copy Image" otherwise.
    void ShowCopyCaption(bool replaces);
    // After the folders may have changed (a re-read of the list, a deletion): a photo shown
    // that has gone is shown no more, with its headshot and their sizes; a headshot that has
    // come or gone since its pair was shown is shown as it now is. Looked at on a worker.
    void ShowPairAsOnDisk();
    void ClearPair();
    // Gives the box the height of its picture fitted to the box's width.
    void FitBoxHeight(PictureBox& PictureBox);
    // The compare view's pairs for the list's row and the rows either side of it that exist
    // (the one `direction` points to first), looked up on a worker and then shown.
    void ShowComparePairs(int row, int direction);
    // The pair as far as the window knows it without looking: the pair shown, or the marks'.
    compare::ComparePair KnownPairOf(const QString& newImagePath) const;
    void CompareView_Step(int delta);
    void CompareView_Closed();

    // Marks the list's entries anew; after every re-read of the list and every copy.
    void MarkEntries();

public:
    // Waits until the list's entries are marked (for tests and benchmarks).
    void WaitForMarks();
    // Waits until every job the window started has ended and been shown, and with it the pair
    // (for tests and benchmarks); WaitForJobs leaves the pair's decodes out.
    void WaitForIdle();
    void WaitForJobs();
    // The session the window is a view of, its folders as the window's.
    session::Session& session() {
        session_->headshotFolder = files::ToCorePath(headshotFolder);
        session_->additionalFolder = files::ToCorePath(additionalCopyFolder);
        return *session_;
    }
    // Waits for the decodes of the current pair and shows it, when it is not shown yet (for the
    // actions that need to know the pictures, tests and benchmarks).
    void WaitForPair();
    // Whether the current pair's pictures are still being decoded.
    bool pairPending() const { return pair_.pending; }
    // How long the boxes are not drawn after a step while the new pair's pictures may still come
    // from the cache (HoldPairBoxes): long enough for a look at a file on a share, too short for
    // the old pair to seem to stay.
    static constexpr int kPairHoldMilliseconds = 100;
    // The window's picture service, shared by the pair shown, the neighbours made ready
    // beforehand and the compare view.
    pictures::PictureCache& pictures();

private:
    Services& services_;
    QString settingsFile_;
    // The settings have just moved to the user's folder; start-up says where they now are.
    bool settingsMoved_ = false;
    ListMarks* marks_ = nullptr;
    // The marks wait until the window has shown itself once: they are worth less than the
    // window appearing at once.
    bool painted_ = false;
    bool marksWanted_ = false;
    std::vector<std::pair<QWidget*, TwipRect>> layout_;  // every control and where it stands
    double layoutScale_ = 1;
    bool unloaded_ = false;
    // The folder the list was last pointed at, however it was opened; empty until it is.
    QString listedFolder_;
    // Paths the user has been told Settings.ini cannot keep.
    QStringList toldUnstorable_;
    bool busy_ = false;
    std::unique_ptr<desktop::Progress> progress_;
    std::unique_ptr<session::Session> session_;
    // Looks at the neighbours' pairs, stopped when the user moves on.
    std::vector<session::JobHandle> neighbourLooks_;
    // The compare view's pairs being looked up.
    session::JobHandle compareLook_;
    // A copy asked for before its pair was known, done once it is.
    std::function<void()> copyWhenKnown_;
    // The drag over the window carries a photo or a folder it would open.
    // What the drag over the window carries, and the look at it.
    struct DragLook {
        QString path;
        std::shared_future<files::PathLook> look;
    };
    DragLook drag_;
    std::unique_ptr<pictures::PictureCache> pictures_;
    compare::CompareView* compareView_ = nullptr;
    // The list's row the compare view shows; -1 when its photo is not listed.
    int compareRow_ = -1;
    // The pair LoadImage asked for last.
    struct PairShown {
        std::uint64_t generation = 0;  // counts the pairs asked for
        bool pending = false;          // its pictures are not shown yet
        PairFailures failures = PairFailures::InBoxes;
        QString newPath;
        QString counterpart;  // empty: none, the left box stays empty
        std::vector<PendingPicture> pictures;
        session::JobHandle look;
        bool looked = false;      // the look at the files has come: counterpart is as on the disk
        bool predicted = false;   // counterpart is the marks' word, shown before the look comes
        QString headshotUnknown;  // why whether it has a headshot cannot be told; empty if it can
    } pair_;
    // The list's row shown last, for the direction of travel.
    int lastRow_ = -1;
};
