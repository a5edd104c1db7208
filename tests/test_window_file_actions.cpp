// The window's copy, delete and remove-identicals handling, on the real widgets and real files.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>

#include "desktop/trash.h"
#include "file_actions/file_actions.h"
#include "file_actions/undo_journal.h"
#include "files/claim.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "tests/support/failing_files.h"
#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"

namespace {

namespace fs = std::filesystem;
using files::FromCorePath;
using testing_support::additionalFolder;
using testing_support::headshotFolder;
using testing_support::ReadBytes;
using testing_support::Setting;
using testing_support::shownFolder;
using testing_support::shownName;
using testing_support::ui;
using testing_support::WriteBytes;

// The words the user reads for a change refused to a locked file: on Windows the lock is the
// file's read-only attribute; elsewhere the immutable flag, which its permissions do not show.
QString RefusalText() {
#ifdef _WIN32
    return QStringLiteral("The file is read-only");
#else
    return QStringLiteral("Access is denied");
#endif
}

// A window started on a headshot folder and a listed folder of new images.
class ActionsWindowTest : public testing_support::WindowTest {
protected:
    // The folders are made as the fixture is built, after the base class whose `data` they come
    // from, so a test body can put files in them before the window starts. data.folder() makes the
    // folder, where data.file() gives a path alone; ChoosingTheFolder relies on that difference.
    std::filesystem::path heads = data.folder("heads");
    std::filesystem::path fresh = data.folder("new");
    // startOn() does not name this folder in the settings. A test that wants it as the additional
    // copy folder passes Setting("AdditionalCopyFolder", extra) in `more`.
    std::filesystem::path extra = data.folder("extra");

    // The settings must be written before start(), because start-up reads them. Files meant to be
    // in the list from the beginning should also be on the disk before this call:
    // NoDeletesNothingAndDoesNotReRead counts on a file added later staying out of the list.
    frmMain& startOn(const std::vector<std::string>& more = {}) {
        std::vector<std::string> lines = {Setting("HeadshotFolder", heads),
                                          Setting("LastFolder", fresh)};
        lines.insert(lines.end(), more.begin(), more.end());
        writeSettings(lines);
        return start();
    }
    // Shows the image as the list or Browse Image does, and waits until it is shown.
    void shown(const std::string& name, const std::filesystem::path& folder) const {
        // Showing an image this way does not select its row.
        // EntriesTwoAndFiveOfEightGoAndEntryTwoIsSelected has p0.jpg shown and still expects only
        // rows 2 and 5 to be deleted.
        window->LoadImage(FromCorePath(files::JoinPath(folder, testing_support::Utf8Path(name))));
        window->WaitForIdle();
    }
    // Tests that check QApplication::focusWidget() need this first, since Qt reports no focus
    // widget while the application has no active window. The ASSERT leaves only this helper, which
    // is why it returns void; the calling test runs on after a failure here.
    void showAndActivate() const {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(testing_support::WaitUntilActive(*window));
    }
    static std::filesystem::path In(const std::filesystem::path& folder,
                                    const std::filesystem::path& name) {
        return files::JoinPath(folder, name);
    }
    // Gives the names as the list holds them for acting on files, not the text painted in the
    // rows. The two differ for a name that is not UTF-8, as
    // ANameThatIsNotUtf8IsShownCopiedAndDeletedAsItself shows.
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < ui(*window).FileListImages->ListCount(); ++i) {
            names << ui(*window).FileListImages->List(i);
        }
        return names;
    }
    // The rows come out in ascending order whatever order they were selected in, so tests can
    // compare the result with a plain literal such as {1, 3}.
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (int i = 0; i < ui(*window).FileListImages->ListCount(); ++i) {
            if (ui(*window).FileListImages->Selected(i)) {
                rows.push_back(i);
            }
        }
        return rows;
    }
};

// Copying ------------------------------------------------------------------------------------

TEST_F(ActionsWindowTest, CopyWithNoImageShownDoesNothingAndKeepsTheFocus) {
    frmMain& w = startOn();
    // The listed folder holds a photo that could be copied, so an empty headshot folder at the end
    // comes from no image being shown and not from there being nothing to copy.
    WriteBytes(In(fresh, "a.jpg"), "photo");
    showAndActivate();
    // A copy that succeeds moves the focus to the list, as the next test checks. Starting with the
    // focus on the button makes its staying there a sign that the click did nothing.
    ui(w).cbCopyImage->setFocus();
    QTest::mouseClick(ui(w).cbCopyImage, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_EQ(data.list("heads"), std::vector<std::string>{});
    EXPECT_EQ(QApplication::focusWidget(), ui(w).cbCopyImage);
}

TEST_F(ActionsWindowTest, CopyReplacesTheCounterpartShowsItAndFocusesTheList) {
    // The two pictures differ in size, 120 x 80 against 60 x 40, so the label and the left box
    // tell which file they were read from.
    testing_support::WriteJpeg(In(fresh, "smith.jpg"), 120, 80);
    testing_support::WriteJpeg(In(heads, "smith.jpg"), 60, 40);
    frmMain& w = startOn();
    shown("smith.jpg", fresh);
    ASSERT_EQ(ui(w).labelImageSizeExisting->text(), "60 x 40");
    showAndActivate();
    QTest::mouseClick(ui(w).cbCopyImage, Qt::LeftButton);
    w.WaitForIdle();
    // Comparing the bytes and not just the picture size means the headshot must be an exact copy
    // of the photo, not one encoded again.
    EXPECT_EQ(ReadBytes(In(heads, "smith.jpg")), ReadBytes(In(fresh, "smith.jpg")));
    EXPECT_TRUE(ui(w).picExisting->hasPicture());
    EXPECT_EQ(ui(w).picExisting->pictureSize(), QSize(120, 80));
    // The label tells the size of what is now on the disk, not of the headshot replaced.
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "120 x 80");
    EXPECT_EQ(QApplication::focusWidget(), ui(w).FileListImages);
}

// The state of "also copy to..." and of its folder when the copy runs.
struct SecondCopyCase {
    const char* label;
    // 0 is unchecked, 1 checked and 2 grayed. The table expects a second copy for 1 alone, so code
    // that treats every value but 0 as checked fails the grayed case.
    int boxValue;
    bool folderRemovedMeanwhile;
    bool secondCopy;
};

// GoogleTest finds this overload through the argument's namespace and prints the label for a
// failing case; without it the report would show the raw bytes of the struct. The other PrintTo
// functions below do the same for their tables.
void PrintTo(const SecondCopyCase& c, std::ostream* out) {
    *out << c.label;
}

class SecondCopy : public ActionsWindowTest,
                   public ::testing::WithParamInterface<SecondCopyCase> {};

TEST_P(SecondCopy, IsMadeOnlyWhileTheBoxIsCheckedAndTheFolderExists) {
    testing_support::WriteJpeg(In(fresh, "a.jpg"), 16, 12);
    frmMain& w = startOn({Setting("AdditionalCopyFolder", extra)});
    ui(w).checkAlsoCopyTo->setValue(GetParam().boxValue);
    w.WaitForIdle();
    // The folder goes only after the box has been set. Checking the box while the folder is
    // missing brings up the folder picker, as BoxCheckedFolderMissingChosen shows, and no picker
    // is scripted here.
    if (GetParam().folderRemovedMeanwhile) {
        // fs::remove takes away a directory only when it is empty. That holds here because nothing
        // has been copied into `extra` yet.
        fs::remove(fs::path(extra));
    }
    shown("a.jpg", fresh);
    w.cbCopyImage_Click();
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(heads, "a.jpg")), ReadBytes(In(fresh, "a.jpg")));
    EXPECT_EQ(files::FileExists(In(extra, "a.jpg")), GetParam().secondCopy);
    // A folder that has gone is no failure of the copy: the headshot is still replaced and the
    // second copy is left out without a message.
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// The last argument names each test after its label, so labels must be unique and made of letters,
// digits or underscores; GoogleTest refuses other names. The same holds for the other tables.
INSTANTIATE_TEST_SUITE_P(Box, SecondCopy,
                         ::testing::Values(SecondCopyCase{"Checked", 1, false, true},
                                           SecondCopyCase{"CheckedFolderRemoved", 1, true, false},
                                           SecondCopyCase{"Grayed", 2, false, false},
                                           SecondCopyCase{"Unchecked", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ActionsWindowTest, CopyWithoutAHeadshotFolderAsksTheUserToSetIt) {
    // Start-up itself asks for the headshot folder when the settings name none, so the answer has
    // to be scripted before start(). The empty answer cancels the picker and leaves the window
    // without a headshot folder.
    dialogs.expectPickFolder("Set folder for existing headshots:", "");
    writeSettings({Setting("LastFolder", fresh)});
    frmMain& w = start();
    ASSERT_TRUE(headshotFolder(w).isEmpty());
    WriteBytes(In(fresh, "lunetra-no-headshot-folder.jpg"), "photo");
    shown("lunetra-no-headshot-folder.jpg", fresh);
    dialogs.expectError({"lunetra-no-headshot-folder.jpg", "Set Headshot Folder"});
    w.cbCopyImage_Click();
    w.WaitForIdle();
    // Looks where a copy would land if the unset folder were joined with the name regardless. The
    // long, unusual file name keeps an unrelated file in that place from being taken for such a
    // copy.
    EXPECT_FALSE(
        files::FileExists(files::JoinPath(std::string(), "lunetra-no-headshot-folder.jpg")));
}

TEST_F(ActionsWindowTest, AFailingCopyIsToldAndLeavesTheOldHeadshotAndTheFocus) {
    testing_support::WriteJpeg(In(fresh, "a.jpg"), 8, 8);
    // These bytes are not a picture, so the left box has nothing to show before or after the
    // failed copy, and the last check on picExisting holds only if the new photo was not shown
    // there by mistake.
    WriteBytes(In(heads, "a.jpg"), "old photo");
    LOCK_OR_SKIP(locked, In(heads, "a.jpg"));
    frmMain& w = startOn();
    shown("a.jpg", fresh);
    showAndActivate();
    // The button is given the focus because a failed copy must leave it there, in contrast to a
    // successful one, which moves it to the list.
    ui(w).cbCopyImage->setFocus();
    dialogs.expectError(
        {QStringLiteral("Could not copy \"a.jpg\" to \"%1\": ").arg(FromCorePath(heads)),
         RefusalText()});
    QTest::mouseClick(ui(w).cbCopyImage, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(heads, "a.jpg")), "old photo");
    EXPECT_FALSE(ui(w).picExisting->hasPicture());
    EXPECT_EQ(QApplication::focusWidget(), ui(w).cbCopyImage);
}

// The second copy fails after the headshot was replaced: the message says both, and the left box
// and its label show the headshot as it now is on the disk.
TEST_F(ActionsWindowTest, AFailedSecondCopySaysTheHeadshotWasReplacedAndShowsIt) {
    testing_support::WriteJpeg(In(fresh, "smith.jpg"), 90, 135);
    testing_support::WriteJpeg(In(heads, "smith.jpg"), 54, 81);
    WriteBytes(In(extra, "smith.jpg"), "a copy no one may change");
    // The write permission is taken from the file and not from its folder. This kind of lock shows
    // in the permissions, so the message expected below is "The file is read-only" on each
    // platform, where RefusalText() would give other words outside Windows.
    fs::permissions(fs::path(In(extra, "smith.jpg")),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    frmMain& w = startOn({Setting("AdditionalCopyFolder", extra), "CheckAlsoCopy=1"});
    shown("smith.jpg", fresh);
    // Makes sure the old headshot was on show before the copy; otherwise the 90 x 135 checked at
    // the end would not prove that the label was brought up to date.
    ASSERT_EQ(ui(w).labelImageSizeExisting->text(), "54 x 81");
    // One message has to carry all three parts: that the headshot was replaced, which folder the
    // second copy could not reach, and why. A user told only of the failure would believe the old
    // headshot was still there.
    dialogs.expectError(
        {QStringLiteral("Replaced the headshot \"smith.jpg\" in \"%1\"").arg(FromCorePath(heads)),
         QStringLiteral("could not copy it to \"%1\"").arg(FromCorePath(extra)),
         "The file is read-only"});
    w.cbCopyImage_Click();
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(heads, "smith.jpg")), ReadBytes(In(fresh, "smith.jpg")));
    EXPECT_EQ(ReadBytes(In(extra, "smith.jpg")), "a copy no one may change");
    EXPECT_EQ(ui(w).picExisting->pictureSize(), QSize(90, 135));
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "90 x 135");
    // Gives the owner's write permission back, because a read-only file can hinder clearing away
    // the test's folder on Windows.
    fs::permissions(fs::path(In(extra, "smith.jpg")), fs::perms::owner_write,
                    fs::perm_options::add);
}

#ifndef _WIN32
// A name that is not UTF-8 beside its twin, the name it looks like (U+FFFD in its place): the
// entry shows, copies and deletes its own file and never the twin.
TEST_F(ActionsWindowTest, ANameThatIsNotUtf8IsShownCopiedAndDeletedAsItself) {
    // The byte E9 alone is not valid UTF-8: it opens a sequence of three bytes, and a full stop
    // follows. The twin's bytes EF BF BD are the proper UTF-8 form of U+FFFD, so both names look
    // the same once decoded with a replacement character.
    const std::string odd = "caf\xE9.jpg";
    const std::string twin = "caf\xEF\xBF\xBD.jpg";
    // Each picture has a size of its own: 40 x 30 for the odd photo, 20 x 10 for its twin and 22 x
    // 11 for the twin's headshot. Wherever the window mixes up two files, the size label gives it
    // away.
    testing_support::WriteJpeg(In(fresh, odd), 40, 30);
    testing_support::WriteJpeg(In(fresh, twin), 20, 10);
    testing_support::WriteJpeg(In(heads, twin), 22, 11);
    const std::string twinHeadshot = ReadBytes(In(heads, twin));
    frmMain& w = startOn({"AskOnDelete=0"});
    showAndActivate();
    ASSERT_EQ(ui(w).FileListImages->ListCount(), 2);
    // The test does not assume which of the two names is listed first. If row 0 is not the odd
    // name it takes row 1, and the ASSERT that follows catches the case where neither row holds
    // it.
    const int row = ui(w).FileListImages->List(0) == files::FromCorePath(odd) ? 0 : 1;
    ASSERT_EQ(ui(w).FileListImages->List(row), files::FromCorePath(odd));
    // Shown as a person can read it, acted on as it is.
    EXPECT_EQ(ui(w).FileListImages->item(row)->text(), QStringLiteral("caf\uFFFD.jpg"));

    // The click goes to the viewport, since an item view receives its mouse events there and not
    // on the list widget itself. It takes the route of a user's click through selection and
    // showing.
    QTest::mouseClick(
        ui(w).FileListImages->viewport(), Qt::LeftButton, Qt::NoModifier,
        ui(w).FileListImages->visualItemRect(ui(w).FileListImages->item(row)).center());
    w.WaitForIdle();
    EXPECT_EQ(shownName(w), files::FromCorePath(odd));
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "40 x 30");
    EXPECT_FALSE(ui(w).picExisting->hasPicture()) << "the twin's headshot was taken for its own";
    // "Copy Image" and not "Replace Image" says that no counterpart was found. With the twin's
    // headshot in the folder, a comparison of the decoded names would have found one.
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Copy Image");

    QTest::mouseClick(ui(w).cbCopyImage, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_EQ(ReadBytes(In(heads, odd)), ReadBytes(In(fresh, odd)));
    EXPECT_EQ(ReadBytes(In(heads, twin)), twinHeadshot);

    // No question is scripted for this key press, which is why the window was started with
    // AskOnDelete=0.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_FALSE(files::FileExists(In(fresh, odd)));
    EXPECT_TRUE(files::FileExists(In(fresh, twin)));
    EXPECT_EQ(listed(), QStringList{files::FromCorePath(twin)});
}

// The file dialog hands a name that is not UTF-8 back with U+FFFD in its place: the file it
// stands for is shown when only one listed name looks like it, and none when two do.
TEST_F(ActionsWindowTest, BrowsingToANameThatIsNotUtf8ShowsItsFileOrNoneThatLooksAlike) {
    const std::string odd = "caf\xE9.jpg";
    testing_support::WriteJpeg(In(fresh, odd), 40, 30);
    frmMain& w = startOn();
    // This is the path as the dialog returns it, with U+FFFD where the byte E9 was. No file of
    // exactly this name exists yet, so the window has to find the one file that looks like it.
    const QString fromDialog =
        files::JoinPath(FromCorePath(fresh), QStringLiteral("caf\uFFFD.jpg"));
    dialogs.expectOpenFile("Select New Image", fromDialog);
    QTest::mouseClick(ui(w).cbBrowseImage, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_EQ(shownName(w), files::FromCorePath(odd));
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "40 x 30");

    // The new file's name matches the dialog's path exactly, yet it must not win, because the user
    // may have picked the other. It is written after the window started, and the message must
    // still count it among the 2 files.
    testing_support::WriteJpeg(In(fresh, "caf\xEF\xBF\xBD.jpg"), 20, 10);
    dialogs.expectOpenFile("Select New Image", fromDialog);
    dialogs.expectError({"Could not show", "2 files in its folder look like it"});
    QTest::mouseClick(ui(w).cbBrowseImage, Qt::LeftButton);
    w.WaitForIdle();
    // A refused choice leaves the image shown before in place.
    EXPECT_EQ(shownName(w), files::FromCorePath(odd));
}
#endif

TEST_F(ActionsWindowTest, ACopyWhoseNewPhotoWentNamesThatFile) {
    testing_support::WriteJpeg(In(fresh, "a.jpg"), 8, 8);
    WriteBytes(In(heads, "a.jpg"), "old photo");
    frmMain& w = startOn();
    shown("a.jpg", fresh);
    fs::remove(In(fresh, "a.jpg"));  // by another program
    // A copy involves two files, and "No such file or directory" alone does not say which one is
    // missing, so the message must hold the full path of the new photo.
    dialogs.expectError({"Could not copy \"a.jpg\"", "No such file or directory",
                         FromCorePath(In(fresh, "a.jpg"))});
    w.cbCopyImage_Click();
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(heads, "a.jpg")), "old photo");
}

// A new photo that could not be shown replaces a good headshot only when the user says so: the
// question names both files and why the new one may be damaged, and No is its default. Where
// there is no headshot to lose, the copy goes ahead without a question.
struct DamagedCopyCase {
    const char* name;
    testing_support::BadPicture kind;
    // The same reason is looked for in three places: in the new photo's box, in the question's
    // details, and in the error for the copied headshot.
    const char* reason;
    bool headshotExists;
    // The answer to the question. It has no effect when headshotExists is false, since no question
    // comes then and the copy is made anyway.
    bool yes;
};

void PrintTo(const DamagedCopyCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedCopy : public ActionsWindowTest,
                    public ::testing::WithParamInterface<DamagedCopyCase> {};

TEST_P(DamagedCopy, AsksBeforeReplacingAHeadshot) {
    const DamagedCopyCase& c = GetParam();
    const QByteArray bad = testing_support::BadPictureBytes(c.kind);
    // The length is passed along because picture data may hold zero bytes, at which a plain C
    // string would end.
    WriteBytes(In(fresh, "b.jpg"), std::string_view(bad.constData(), size_t(bad.size())));
    if (c.headshotExists) {
        testing_support::WriteJpeg(In(heads, "b.jpg"), 60, 40);
    }
    // Kept for the case answered No, where the headshot must still hold these bytes. Without a
    // headshot it stays empty and is not compared, because a copy is expected then.
    const std::string before = c.headshotExists ? ReadBytes(In(heads, "b.jpg")) : std::string();
    frmMain& w = startOn();
    showAndActivate();
    ui(w).FileListImages->setCurrentRow(0);
    const QString newPath = FromCorePath(In(fresh, "b.jpg"));
    const QString headshot = FromCorePath(In(heads, "b.jpg"));
    // Clicked at once, before the photo has been decoded: the copy finds out by then whether it
    // can be shown. Stepping onto it tells nothing in a message, only in its box.
    w.FileListImages_Click();
    w.WaitForIdle();
    ASSERT_EQ(ui(w).cbCopyImage->text(), c.headshotExists ? "<< Replace Image" : "<< Copy Image");

    if (c.headshotExists) {
        // Besides the title and the text, the script checks that No is the default, so that
        // pressing Enter without reading does not lose a good headshot.
        dialogs.expectQuestion(
            "Replace Headshot",
            QStringLiteral("Replace the headshot \"%1\" with the new photo \"%2\"?")
                .arg(headshot, newPath),
            c.yes, desktop::DefaultAnswer::No);
    }
    // TruncatedWithoutAHeadshot has yes set to false and still copies, because headshotExists is
    // false. TruncatedOverAHeadshotAnsweredNo has a headshot and the answer No, so both sides are
    // false and the old bytes must remain.
    const bool copies = !c.headshotExists || c.yes;
    if (copies) {
        // The copy is made; showing it fails as showing the new photo did.
        dialogs.expectError({QStringLiteral("Could not show \"%1\": %2").arg(headshot, c.reason)});
    }
    QTest::mouseClick(ui(w).cbCopyImage, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).picNew->problem(),
              QStringLiteral("Could not show \"%1\": %2").arg(newPath, c.reason));
    EXPECT_EQ(ReadBytes(In(heads, "b.jpg")), copies ? ReadBytes(In(fresh, "b.jpg")) : before);
    if (c.headshotExists) {
        // An ASSERT and not an EXPECT, because front() on an empty list is undefined behaviour.
        ASSERT_EQ(dialogs.questionDetails.size(), 1);
        EXPECT_EQ(dialogs.questionDetails.front(),
                  QStringLiteral("The new photo may be damaged: it could not be shown (%1).")
                      .arg(c.reason));
    }
}

// Damaged data and a picture that is merely too large go down the same road: both count as "could
// not be shown" and bring the question, with only the reason differing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCopy,
    ::testing::Values(
        DamagedCopyCase{"TruncatedOverAHeadshotAnsweredNo", testing_support::BadPicture::Truncated,
                        "The picture data is incomplete or damaged", true, false},
        DamagedCopyCase{"CorruptOverAHeadshotAnsweredYes", testing_support::BadPicture::CorruptData,
                        "The picture data is incomplete or damaged", true, true},
        DamagedCopyCase{"TooLargeOverAHeadshotAnsweredNo",
                        testing_support::BadPicture::ProgressiveHuge,
                        "The picture is too large to show: 20000 x 20000 pixels", true, false},
        DamagedCopyCase{"TruncatedWithoutAHeadshot", testing_support::BadPicture::Truncated,
                        "The picture data is incomplete or damaged", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsWindowTest, OnlyALeftClickOnTheFolderBoxChoosesTheFolder) {
    frmMain& w = startOn();
    showAndActivate();
    // A right click is for the box's menu; the picker must not come (the script fails if it does).
    QTest::mouseClick(ui(w).textCopyFolder, Qt::RightButton);
    w.WaitForIdle();
    QTest::mouseClick(ui(w).textCopyFolder, Qt::MiddleButton);
    w.WaitForIdle();
    dialogs.expectPickFolder("Also copy images to following folder", FromCorePath(extra));
    QTest::mouseClick(ui(w).textCopyFolder, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).textCopyFolder->text(), FromCorePath(extra));
}

// Choosing the additional copy folder: what each way leaves behind.
enum class Way { CheckBox, TextBox };
// FolderMissing means that the settings name a folder which is not on the disk; NoFolder means
// that they name none.
enum class Start { FolderExists, FolderMissing, NoFolder };

struct ChoosingCase {
    const char* label;
    Way way;
    Start start;
    const char* picked;  // nullptr: no picker expected; "": cancelled; "chosen": another folder
    const char* folderAfter;  // "old", "chosen" or ""
    // Whether Settings.ini holds the key for folderAfter once the action is over. It is separate
    // from folderAfter, as the folder can change in the window without being stored.
    bool keyWritten;
    int boxAfter;
};

void PrintTo(const ChoosingCase& c, std::ostream* out) {
    *out << c.label;
}

class ChoosingTheFolder : public ActionsWindowTest,
                          public ::testing::WithParamInterface<ChoosingCase> {};

TEST_P(ChoosingTheFolder, LeavesTheFolderKeyAndBoxAsTheTableSays) {
    const ChoosingCase& c = GetParam();
    // data.file() gives the path without making anything, so FolderMissing starts with a setting
    // that points nowhere. For FolderExists the folder is then made under that same path.
    const std::filesystem::path old = c.start == Start::NoFolder ? "" : data.file("old");
    if (c.start == Start::FolderExists) {
        data.folder("old");
    }
    const std::filesystem::path chosen = data.folder("chosen");
    // The box is left unchecked in the settings. A checked box with a missing folder would bring
    // the picker during start-up, before the action under test; see
    // ARestoredBoxWithAGoneFolderAsksDuringStartUpAndACancelUnchecksIt.
    frmMain& w = old.empty() ? startOn() : startOn({Setting("AdditionalCopyFolder", old)});
    ASSERT_EQ(ui(w).textCopyFolder->text(), FromCorePath(old));
    // Read by start-up, then gone from Settings.ini, so that a write shows.
    writeSettings({Setting("HeadshotFolder", heads), Setting("LastFolder", fresh)});
    if (c.picked != nullptr) {
        dialogs.expectPickFolder("Also copy images to following folder",
                                 *c.picked != '\0' ? FromCorePath(chosen) : QString());
    }
    if (c.way == Way::CheckBox) {
        QTest::mouseClick(ui(w).checkAlsoCopyTo, Qt::LeftButton);
        w.WaitForIdle();
    } else {
        QTest::mouseClick(ui(w).textCopyFolder, Qt::LeftButton);
        w.WaitForIdle();
    }
    // The field is turned into a std::string so that == compares the characters; on two const
    // char* it would compare addresses. An empty folderAfter falls through to the empty path.
    const std::filesystem::path after = std::string(c.folderAfter) == "old" ? old
                                        : std::string(c.folderAfter) == "chosen"
                                            ? chosen
                                            : std::filesystem::path();
    EXPECT_EQ(additionalFolder(w), FromCorePath(after));
    EXPECT_EQ(ui(w).textCopyFolder->text(), FromCorePath(after));
    // The line must be followed by a line end or stand last in the text. A plain search for the
    // line would also accept a longer path that begins with the expected one, such as "older" when
    // "old" is looked for.
    EXPECT_EQ(
        settingsText().find(Setting("AdditionalCopyFolder", after) + "\r\n") != std::string::npos ||
            settingsText().ends_with(Setting("AdditionalCopyFolder", after)),
        c.keyWritten)
        << settingsText();
    EXPECT_EQ(ui(w).checkAlsoCopyTo->Value(), c.boxAfter);
}

// In this table only checking the box stores the folder. TextBoxChosen changes the folder used by
// the window and the text in the box, but expects neither the key in Settings.ini nor a checked
// box.
INSTANTIATE_TEST_SUITE_P(
    Ways, ChoosingTheFolder,
    ::testing::Values(ChoosingCase{"BoxCheckedFolderExists", Way::CheckBox, Start::FolderExists,
                                   nullptr, "old", true, 1},
                      ChoosingCase{"BoxCheckedFolderMissingChosen", Way::CheckBox,
                                   Start::FolderMissing, "chosen", "chosen", true, 1},
                      ChoosingCase{"BoxCheckedNoFolderCancelled", Way::CheckBox, Start::NoFolder,
                                   "", "", false, 0},
                      ChoosingCase{"TextBoxChosen", Way::TextBox, Start::FolderExists, "chosen",
                                   "chosen", false, 0},
                      ChoosingCase{"TextBoxCancelled", Way::TextBox, Start::FolderExists, "", "old",
                                   false, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ActionsWindowTest, UncheckingTheBoxStoresNothing) {
    frmMain& w = startOn({Setting("AdditionalCopyFolder", extra), "CheckAlsoCopy=1"});
    // Taken after start-up, so that whatever start-up may write to the settings does not count as
    // a change made by the click.
    const std::string before = settingsText();
    QTest::mouseClick(ui(w).checkAlsoCopyTo, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).checkAlsoCopyTo->Value(), 0);
    EXPECT_EQ(additionalFolder(w), FromCorePath(extra));
    EXPECT_EQ(settingsText(), before);
}

TEST_F(ActionsWindowTest, ARestoredBoxWithAGoneFolderAsksDuringStartUpAndACancelUnchecksIt) {
    // The picker opens inside startOn(), so it has to be scripted before that call.
    dialogs.expectPickFolder("Also copy images to following folder", "");
    frmMain& w = startOn({Setting("AdditionalCopyFolder", data.file("gone")), "CheckAlsoCopy=1"});
    EXPECT_EQ(ui(w).checkAlsoCopyTo->Value(), 0);
    // Cancelling unchecks the box but forgets nothing: the missing folder stays in the text box
    // and in the settings, so it can serve again once it is back.
    EXPECT_EQ(ui(w).textCopyFolder->text(), FromCorePath(data.file("gone")));
    EXPECT_NE(settingsText().find(Setting("AdditionalCopyFolder", data.file("gone"))),
              std::string::npos);
}

// Deleting -----------------------------------------------------------------------------------

class DeleteWindowTest : public ActionsWindowTest {
protected:
    // Eight listed images p0.jpg to p7.jpg, of which `shownName` is shown.
    frmMain& startOnEight(const std::vector<std::string>& more = {}) {
        // The files are written before the window starts, so that row n of the list is p<n>.jpg.
        // The row numbers in the tests below rest on that.
        for (int i = 0; i < 8; ++i) {
            testing_support::WriteJpeg(In(fresh, "p" + std::to_string(i) + ".jpg"), 16, 12);
        }
        frmMain& w = startOn(more);
        // Delete does nothing while no image is shown, so one has to be shown before any test can
        // delete.
        shown("p0.jpg", fresh);
        return w;
    }
    // Adds to the selection and does not clear it. It goes through `window` and not through a
    // reference from start(), so it still works after a test has replaced the window.
    void select(const std::vector<int>& rows) const {
        for (const int row : rows) {
            ui(*window).FileListImages->setSelected(row, true);
        }
    }
    void expectTheQuestion(bool yes) {
        dialogs.expectQuestion("Delete Images", "Delete all selected images?", yes);
    }
};

// Rows 2 and 5 are p2.jpg and p5.jpg. With them gone, p3.jpg has moved up to row 2, the first row
// deleted, and it becomes the selected, current and shown entry.
TEST_F(DeleteWindowTest, EntriesTwoAndFiveOfEightGoAndEntryTwoIsSelected) {
    frmMain& w = startOnEight();
    select({2, 5});
    expectTheQuestion(true);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete, Qt::ShiftModifier);
    w.WaitForIdle();
    EXPECT_EQ(listed(), QStringList({"p0.jpg", "p1.jpg", "p3.jpg", "p4.jpg", "p6.jpg", "p7.jpg"}));
    EXPECT_EQ(selectedRows(), std::vector<int>{2});
    EXPECT_EQ(ui(w).FileListImages->currentRow(), 2);
    EXPECT_EQ(ui(w).labelImageCount->text(), "6 Images");
    EXPECT_EQ(dialogs.questionIcons,
              std::vector<desktop::MessageIcon>{desktop::MessageIcon::Question});
    // It is shown too, so that the next Delete acts on it.
    EXPECT_EQ(shownName(w), "p3.jpg");
    w.WaitForIdle();
    EXPECT_TRUE(ui(w).picNew->hasPicture());
}

// With rows 5 to 7 gone, five entries are left, rows 0 to 4. The first deleted row, 5, no longer
// exists, so there is no entry to take its place as the selection.
TEST_F(DeleteWindowTest, AllEntriesFromKToTheEndLeaveNothingSelected) {
    frmMain& w = startOnEight();
    select({5, 6, 7});
    expectTheQuestion(true);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 5);
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_EQ(ui(w).labelImageCount->text(), "5 Images");
}

TEST_F(DeleteWindowTest, NoDeletesNothingAndDoesNotReRead) {
    frmMain& w = startOnEight();
    select({1});
    // A ninth file on the disk makes a re-read visible: the list would then count 9 entries and
    // not 8.
    WriteBytes(In(fresh, "p8.jpg"), "arrived meanwhile");
    expectTheQuestion(false);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_TRUE(files::FileExists(In(fresh, "p1.jpg")));
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 8);
}

TEST_F(DeleteWindowTest, OtherKeysAndDeleteWithNoImageShownDoNothing) {
    frmMain& w = startOnEight();
    select({1});
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Backspace);
    w.WaitForIdle();
    EXPECT_TRUE(files::FileExists(In(fresh, "p1.jpg")));
    // Started anew, the window shows no image until one is chosen.
    window.reset();
    // The new window reads the same settings, so it lists the photos again, but no image is shown
    // in it. From here on `w` refers to a destroyed window and must not be used.
    frmMain& again = start();
    ASSERT_TRUE(shownName(again).isEmpty());
    select({1});
    QTest::keyClick(ui(again).FileListImages, Qt::Key_Delete);
    again.WaitForIdle();
    EXPECT_TRUE(files::FileExists(In(fresh, "p1.jpg")));
}

TEST_F(DeleteWindowTest, AShownImageDeletedOutsideStopsFurtherDeletes) {
    frmMain& w = startOnEight();
    select({1});
    // The shown image p0.jpg is not among the selected ones, yet its absence alone must stop the
    // deletion. No question is scripted, so the window has to give up before asking.
    fs::remove(fs::path(In(fresh, "p0.jpg")));
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_TRUE(files::FileExists(In(fresh, "p1.jpg")));
}

TEST_F(DeleteWindowTest, WithoutAskOnDeleteThereIsNoQuestion) {
    frmMain& w = startOnEight({"AskOnDelete=0"});
    select({3});
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_FALSE(files::FileExists(In(fresh, "p3.jpg")));
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 7);
}

TEST_F(DeleteWindowTest, DeletesFromTheListedFolderNotFromTheShownImagesFolder) {
    frmMain& w = startOnEight();
    // Browse Image showed an image of another folder that holds files of the same names.
    const std::filesystem::path other = data.folder("other");
    WriteBytes(In(other, "p0.jpg"), "other");
    WriteBytes(In(other, "p4.jpg"), "other");
    // From here the shown folder and the listed folder differ, and both hold a p4.jpg. Row 4
    // belongs to the list, so the file in `fresh` must go and the one in `other` must stay.
    shown("p0.jpg", other);
    select({4});
    expectTheQuestion(true);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_FALSE(files::FileExists(In(fresh, "p4.jpg")));
    EXPECT_EQ(ReadBytes(In(other, "p4.jpg")), "other");
}

TEST_F(DeleteWindowTest, AFailingDeletionIsToldAndKeepsTheRest) {
    frmMain& w = startOnEight();
    LOCK_OR_SKIP(locked, In(fresh, "p3.jpg"));
    select({1, 3, 5});
    expectTheQuestion(true);
    // Deletion runs from the last selected row to the first and stops at the first failure: p5.jpg
    // goes, p3.jpg is refused, and p1.jpg is not tried any more.
    dialogs.expectError({"Could not delete \"p3.jpg\"", RefusalText()});
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_FALSE(files::FileExists(In(fresh, "p5.jpg")));
    EXPECT_TRUE(files::FileExists(In(fresh, "p3.jpg")));
    EXPECT_TRUE(files::FileExists(In(fresh, "p1.jpg")));
    // The list shows what is left, so that a second Delete does not stumble on p5.jpg; the
    // entries not deleted stay selected for it.
    EXPECT_EQ(listed(),
              QStringList({"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p6.jpg", "p7.jpg"}));
    // The rows that stay selected keep their numbers, because the one deleted entry, row 5, lay
    // below them.
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(ui(w).labelImageCount->text(), "7 Images");
}

TEST_F(DeleteWindowTest, ACancelStopsTheDeletionAndKeepsWhatIsLeftListed) {
    frmMain& w = startOnEight();
    select({1, 3, 5});
    expectTheQuestion(true);
    // As deletion starts at the last selected row, the first file to go is p5.jpg. The files
    // p3.jpg and p1.jpg, which come after the cancel, must still be listed, and no error is
    // expected for them.
    dialogs.cancelAfterReports = 1;  // Cancel pressed once the first file has gone
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_EQ(dialogs.progressTitles, QStringList({"Deleting images"}));
    EXPECT_EQ(listed(),
              QStringList({"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p6.jpg", "p7.jpg"}));
    EXPECT_EQ(ui(w).labelImageCount->text(), "7 Images");
}

// A held key as each desktop sends it to the program. The test on the real X server (and under
// wine) is the end-to-end one; these are the streams it comes as.
enum class HeldKeyStream {
    // X11: every repeat a release and a press with one time stamp, which Qt does not always
    // flag as a repeat.
    ReleasePressPairs,
    // Wayland and Windows: presses flagged as repeats, one release at the end.
    FlaggedPresses,
    // Presses with no release between them and no flag.
    UnflaggedPresses,
};

struct HeldKeyCase {
    const char* label;
    HeldKeyStream stream;
    // Whether the question comes before a deletion; false starts the window with AskOnDelete=0. It
    // matters to the held key because a question interrupts the stream of presses.
    bool ask;
};

void PrintTo(const HeldKeyCase& c, std::ostream* out) {
    *out << c.label;
}

// Holds the key down on the widget for `repeats` repeats after its first press, then lets go.
void Hold(QWidget* widget, Qt::Key key, HeldKeyStream stream, int repeats) {
    // Only the distances between the time stamps matter. With 24 repeats the first comes at 5660,
    // the last at 5660 + 23 * 40 = 6580, and the release at 6605.
    quint64 time = 5000;
    // The events are built by hand because the repeat flag and the time stamp must be chosen
    // freely. sendEvent returns only after the widget has handled the event, so the repeats follow
    // each other with no wait for the window's work in between.
    const auto send = [&](QEvent::Type type, bool flagged) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), flagged);
        event.setTimestamp(time);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        time += i == 0 ? 660 : 40;
        // `time` moves once per repeat, so this release and the press after it carry the same
        // stamp. That is what sets a repeat apart from a key really let go and pressed again.
        if (stream == HeldKeyStream::ReleasePressPairs) {
            send(QEvent::KeyRelease, false);
        }
        send(QEvent::KeyPress, stream == HeldKeyStream::FlaggedPresses);
    }
    time += 25;
    send(QEvent::KeyRelease, false);
}

// A held Delete key deletes once: its repeats reach the list while each deletion shows the next
// entry, and must not delete that one, nor the one after.
class HeldDelete : public DeleteWindowTest, public ::testing::WithParamInterface<HeldKeyCase> {};

TEST_P(HeldDelete, DeletesOnlyWhatWasSelectedWhenItWasPressed) {
    const bool ask = GetParam().ask;
    frmMain& w =
        startOnEight(ask ? std::vector<std::string>{} : std::vector<std::string>{"AskOnDelete=0"});
    showAndActivate();
    QTest::mouseClick(ui(w).FileListImages->viewport(), Qt::LeftButton, Qt::NoModifier,
                      ui(w).FileListImages->visualItemRect(ui(w).FileListImages->item(0)).center());
    ASSERT_EQ(shownName(w), "p0.jpg");
    // One question is scripted for the whole hold. If a repeat started a second deletion, its
    // question would find no answer waiting.
    if (ask) {
        expectTheQuestion(true);
    }
    // The first press and 24 repeats make 25 presses on a list of 8 entries, enough to empty it if
    // each one deleted something.
    Hold(ui(w).FileListImages, Qt::Key_Delete, GetParam().stream, 24);
    w.WaitForIdle();
    EXPECT_EQ(listed(),
              QStringList({"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg", "p7.jpg"}));
    // The next press is a press of its own, on what is selected then.
    EXPECT_EQ(shownName(w), "p1.jpg");
    if (ask) {
        expectTheQuestion(true);
    }
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    // Eight entries less one for the held key and one for this separate press leaves 6, so
    // ignoring repeats must end with the key's release.
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 6);
}

// On a desktop the question comes up as a modal box while Delete is still down, and the key's
// release goes to the box, or nowhere while the box blocks the window: the next Delete is a
// press of its own.
TEST_F(DeleteWindowTest, ADeleteWhoseReleaseTheQuestionTookLeavesTheNextOneItsOwn) {
    frmMain& w = startOnEight();
    showAndActivate();
    ui(w).FileListImages->setFocus();
    ui(w).FileListImages->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // The first question is answered No so that p0.jpg is still there for the second press to
    // delete.
    expectTheQuestion(false);
    // A press with no release after it, as the list sees it when the question takes the release.
    // QTest::keyClick would not do here, because it sends both.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    press.setTimestamp(1000);
    QApplication::sendEvent(ui(w).FileListImages, &press);
    w.WaitForIdle();
    {
        // Takes the part of the question's box: being modal, it blocks the window while it is
        // shown, and leaving the scope destroys it, so the window is free again before the next
        // press arrives.
        QDialog box(&w);
        box.setModal(true);
        box.show();
    }
    expectTheQuestion(true);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    again.setTimestamp(3000);
    QApplication::sendEvent(ui(w).FileListImages, &again);
    w.WaitForIdle();
    EXPECT_FALSE(files::FileExists(In(fresh, "p0.jpg")));
}

// The repeats of a held arrow key are steps all the same.
TEST_P(HeldDelete, ArrowKeyRepeatsStillStep) {
    frmMain& w = startOnEight();
    showAndActivate();
    ui(w).FileListImages->setFocus();
    ui(w).FileListImages->setCurrentRow(0);
    Hold(ui(w).FileListImages, Qt::Key_Down, GetParam().stream, 5);
    // The first press and five repeats make six steps, from row 0 to row 6. All of them must
    // count, so what filters the repeats of Delete must not apply to the arrow keys.
    EXPECT_EQ(ui(w).FileListImages->currentRow(), 6);
    EXPECT_EQ(shownName(w), "p6.jpg");
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 8);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HeldDelete,
    ::testing::Values(
        HeldKeyCase{"X11ReleasePressPairsNotAsked", HeldKeyStream::ReleasePressPairs, false},
        HeldKeyCase{"X11ReleasePressPairsAsked", HeldKeyStream::ReleasePressPairs, true},
        HeldKeyCase{"FlaggedPressesNotAsked", HeldKeyStream::FlaggedPresses, false},
        HeldKeyCase{"FlaggedPressesAsked", HeldKeyStream::FlaggedPresses, true},
        HeldKeyCase{"UnflaggedPressesNotAsked", HeldKeyStream::UnflaggedPresses, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DeleteWindowTest, TheQuestionSaysHowManyFilesGoForGood) {
    frmMain& w = startOnEight();
    // Each round is answered No, so the files and the row numbers stay valid for the next one. The
    // selection is cleared first because select() only adds rows.
    for (const auto& rows : {std::vector<int>{}, std::vector<int>{3}, std::vector<int>{2, 5}}) {
        ui(w).FileListImages->clearSelection();
        select(rows);
        expectTheQuestion(false);
        QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
        w.WaitForIdle();
    }
    // With nothing selected the question still comes, and its details say so. For one and for two
    // files the wording changes between "it" and "them".
    EXPECT_EQ(dialogs.questionDetails,
              QStringList({"No image is selected.",
                           "1 file will be deleted. Ctrl+Z brings it back until Lunetra is closed.",
                           "2 files will be deleted. Ctrl+Z brings them back until Lunetra is "
                           "closed."}));
}

TEST_F(DeleteWindowTest, TheWindowCannotBeClosedWhileFilesAreDeleted) {
    frmMain& w = startOnEight();
    w.show();
    select({1});
    expectTheQuestion(true);
    // Starts as true so that the check below also fails if duringProgress never runs.
    bool closed = true;
    // close() tells whether the window really closed. It is called in the middle of the deletion,
    // and the refusal must last no longer than that: the last line closes the window successfully.
    dialogs.duringProgress = [&] { closed = w.close(); };
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(files::FileExists(In(fresh, "p1.jpg")));
    EXPECT_TRUE(w.close());
}

// What the boxes show after an action or a re-read is what is on the disk. ----------------------

const QString kRemovalText = QStringLiteral(
    "This will delete all files which have an identical file in Headshot folder!\r\nProceed?");

// The first four ways make the shown photo go; the last removes its headshot and leaves the photo,
// so the test parts there and checks less that must be empty.
enum class Gone { ByDelete, ByRemoval, OutsideThenF5, OutsideThenCopied, HeadshotOutsideThenF5 };

struct GoneCase {
    const char* label;
    Gone how;
};

void PrintTo(const GoneCase& c, std::ostream* out) {
    *out << c.label;
}

class ShownPairGone : public ActionsWindowTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(ShownPairGone, IsShownNoMoreAndNothingOffersToCopyIt) {
    // Both photos the same as their headshots, so that Remove Identical Files takes both; the
    // shown one is the last, so that a deletion leaves nothing to show in its place.
    for (const char* name : {"a.jpg", "b.jpg"}) {
        testing_support::WriteJpeg(In(fresh, name), 40, 30);
        // A byte-for-byte copy, so that Remove Identical Files counts the pair as identical.
        fs::copy_file(fs::path(In(fresh, name)), fs::path(In(heads, name)));
    }
    frmMain& w = startOn({"AskOnDelete=0"});
    showAndActivate();
    ui(w).FileListImages->setFocus();
    ui(w).FileListImages->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    // The row is set in code, so the list's click handler is called next to show b.jpg, as a
    // user's click would.
    w.FileListImages_Click();
    w.WaitForIdle();
    ASSERT_EQ(ui(w).labelImageSizeExisting->text(), "40 x 30");
    ASSERT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");

    switch (GetParam().how) {
        case Gone::ByDelete:
            QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
            w.WaitForIdle();
            break;
        case Gone::ByRemoval:
            dialogs.expectQuestion("Removal of images", kRemovalText, true);
            w.cbRemoveIdenticals_Click();
            w.WaitForIdle();
            break;
        case Gone::OutsideThenF5:
            fs::remove(fs::path(In(fresh, "b.jpg")));
            QTest::keyClick(ui(w).FileListImages, Qt::Key_F5);
            w.WaitForIdle();
            break;
        case Gone::OutsideThenCopied:
            // No re-read follows here, unlike with F5. The failed copy is what reveals that the
            // photo is gone, and the window must then clear both boxes by itself.
            fs::remove(fs::path(In(fresh, "b.jpg")));
            dialogs.expectError({"b.jpg"});
            QTest::mouseClick(ui(w).cbCopyImage, Qt::LeftButton);
            w.WaitForIdle();
            // This error was expected, but the check further down wants no errors at all from the
            // second click, so the list is emptied first.
            dialogs.errors.clear();
            break;
        case Gone::HeadshotOutsideThenF5:
            fs::remove(fs::path(In(heads, "b.jpg")));
            QTest::keyClick(ui(w).FileListImages, Qt::Key_F5);
            w.WaitForIdle();
            break;
    }
    w.WaitForIdle();
    EXPECT_FALSE(ui(w).picExisting->hasPicture());
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Copy Image");
    if (GetParam().how == Gone::HeadshotOutsideThenF5) {
        // The photo itself is still there, and still shown.
        EXPECT_EQ(shownName(w), "b.jpg");
        EXPECT_EQ(ui(w).labelImageSizeNew->text(), "40 x 30");
        return;
    }
    EXPECT_FALSE(ui(w).picNew->hasPicture());
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "");
    // Counts the direct entries of a folder, which may include the one for files set aside by a
    // deletion. The numbers are therefore compared only with earlier counts and not with a fixed
    // value.
    const auto filesIn = [](const std::filesystem::path& folder) {
        return std::distance(fs::directory_iterator(fs::path(folder)), fs::directory_iterator());
    };
    const auto headshots = filesIn(heads);
    const auto photos = filesIn(fresh);
    // With nothing shown the button must do nothing. If the window still remembered the lost pair,
    // this click would copy a file or bring up an error.
    QTest::mouseClick(ui(w).cbCopyImage, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_EQ(filesIn(heads), headshots);
    // Nor does Delete act on what is left.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    EXPECT_EQ(filesIn(fresh), photos);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShownPairGone,
    ::testing::Values(GoneCase{"DeletedWithTheDeleteKey", Gone::ByDelete},
                      GoneCase{"RemovedAsIdentical", Gone::ByRemoval},
                      GoneCase{"DeletedOutsideThenF5", Gone::OutsideThenF5},
                      GoneCase{"DeletedOutsideThenCopied", Gone::OutsideThenCopied},
                      GoneCase{"HeadshotDeletedOutsideThenF5", Gone::HeadshotOutsideThenF5}),
    [](const auto& info) { return std::string(info.param.label); });

// Removing identical files and highlighting new images ---------------------------------------

TEST_F(ActionsWindowTest, RemovalKeepsSameSizedOtherBytesAndCountsWhatIsLeft) {
    WriteBytes(In(fresh, "a.jpg"), "same a");
    WriteBytes(In(heads, "a.jpg"), "same a");
    // "new bb" and "old bb" are both six bytes long, so sizes alone would call the pair identical;
    // the contents have to be compared before anything is deleted.
    WriteBytes(In(fresh, "b.jpg"), "new bb");
    WriteBytes(In(heads, "b.jpg"), "old bb");
    WriteBytes(In(fresh, "c.jpg"), "same c");
    WriteBytes(In(heads, "c.jpg"), "same c");
    frmMain& w = startOn();
    dialogs.expectQuestion("Removal of images", kRemovalText, true);
    QTest::mouseClick(ui(w).cbRemoveIdenticals, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_EQ(listed(), QStringList{"b.jpg"});
    EXPECT_EQ(ui(w).labelImageCount->text(), "1 Images");
    EXPECT_EQ(ReadBytes(In(fresh, "b.jpg")), "new bb");
    // The removal asks with a warning icon, while the Delete key's question, tested above, uses
    // the plain question icon.
    EXPECT_EQ(dialogs.questionIcons,
              std::vector<desktop::MessageIcon>{desktop::MessageIcon::Warning});
}

// With DeleteToRecycleBin set, Delete and Remove Identical Files say so in their question and
// send the photos to the desktop's trash, from where they can be taken back; here a trash of the
// test's own (the freedesktop.org one under XDG_DATA_HOME, with HOME on the same disk).
enum class Deletion { DeleteKey, RemoveIdenticals };

class ToTheTrash : public ActionsWindowTest, public ::testing::WithParamInterface<Deletion> {
protected:
    void SetUp() override {
        ActionsWindowTest::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            // Environment variables belong to the whole process, so the old values are kept and
            // TearDown puts them back for the tests that run afterwards.
            saved_.emplace_back(name, qgetenv(name));
        }
        qputenv("HOME", QFile::encodeName(files::FromCorePath(home_.path())));
        // XDG_DATA_HOME decides where a freedesktop.org trash lies: its files go to Trash/files
        // below this folder. Both variables are set before any test body starts a window.
        qputenv("XDG_DATA_HOME", QFile::encodeName(files::FromCorePath(home_.folder("data"))));
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            qputenv(name.c_str(), value);
        }
        ActionsWindowTest::TearDown();
    }
    testing_support::TempFolder home_;

private:
    std::vector<std::pair<std::string, QByteArray>> saved_;
};

TEST_P(ToTheTrash, SaysSoAndSendsThePhotoThere) {
    WriteBytes(In(fresh, "a.jpg"), "same a");
    WriteBytes(In(heads, "a.jpg"), "same a");
    WriteBytes(In(fresh, "b.jpg"), "new b");
    frmMain& w = startOn({"DeleteToRecycleBin=-1"});
    const QString trash = desktop::TrashName();
    if (GetParam() == Deletion::DeleteKey) {
        // The Delete key needs a shown image before it acts. The other branch shows none, because
        // removing identical files works on the listed folder alone.
        shown("a.jpg", fresh);
        ui(w).FileListImages->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        dialogs.expectQuestion("Delete Images", "Delete all selected images?", true);
        QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
        w.WaitForIdle();
        // The text speaks of moving and offers no Ctrl+Z, unlike the one for files set aside until
        // the program closes.
        EXPECT_EQ(dialogs.questionDetails,
                  QStringList{QStringLiteral("1 file will be moved to %1.").arg(trash)});
    } else {
        dialogs.expectQuestion("Removal of images", kRemovalText, true);
        w.cbRemoveIdenticals_Click();
        w.WaitForIdle();
        // The text says "They" and gives no number. The number appears in
        // TheRemovalsQuestionSaysHowManyPhotosItWillDelete, which waits for the marks before it
        // asks.
        EXPECT_EQ(dialogs.questionDetails,
                  QStringList{QStringLiteral("They will be moved to %1.").arg(trash)});
    }
    dialogs.verify();
    EXPECT_EQ(listed(), QStringList{"b.jpg"});
    EXPECT_FALSE(files::FileExists(In(fresh, "a.jpg")));
#ifdef _WIN32
    // Windows' Recycle Bin keeps its files under names of its own.
#else
    EXPECT_EQ(ReadBytes(files::JoinPath(home_.path(), "data/Trash/files/a.jpg")), "same a");
    // The freedesktop.org trash keeps a .trashinfo record beside each trashed file, holding its
    // original path and the time of deletion. Without it a desktop could not put the photo back.
    EXPECT_TRUE(home_.exists("data/Trash/info/a.jpg.trashinfo"));
#endif
}

INSTANTIATE_TEST_SUITE_P(Deletions, ToTheTrash,
                         ::testing::Values(Deletion::DeleteKey, Deletion::RemoveIdenticals),
                         [](const auto& info) {
                             return info.param == Deletion::DeleteKey
                                        ? std::string("DeleteKey")
                                        : std::string("RemoveIdenticalFiles");
                         });

TEST_F(ActionsWindowTest, RemovalAnsweredNoDoesNothing) {
    WriteBytes(In(fresh, "a.jpg"), "same");
    WriteBytes(In(heads, "a.jpg"), "same");
    frmMain& w = startOn();
    dialogs.expectQuestion("Removal of images", kRemovalText, false);
    w.cbRemoveIdenticals_Click();
    w.WaitForIdle();
    EXPECT_TRUE(files::FileExists(In(fresh, "a.jpg")));
}

TEST_F(ActionsWindowTest, RemovalCancelledKeepsWhatIsLeftAndShowsTheListAsItIs) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        WriteBytes(In(fresh, name), "same");
        WriteBytes(In(heads, name), "same");
    }
    frmMain& w = startOn();
    dialogs.expectQuestion("Removal of images", kRemovalText, true);
    // The removal goes through the list from the top, the opposite of Delete: after two reports
    // a.jpg and b.jpg are gone and c.jpg is left.
    dialogs.cancelAfterReports = 2;  // Cancel pressed once two entries are done
    w.cbRemoveIdenticals_Click();
    w.WaitForIdle();
    EXPECT_EQ(dialogs.progressTitles, QStringList({"Removing identical files"}));
    EXPECT_EQ(listed(), QStringList({"c.jpg"}));
    EXPECT_EQ(ui(w).labelImageCount->text(), "1 Images");
}

TEST_F(ActionsWindowTest, RemovalInTheHeadshotFolderItselfIsRefusedWithoutAQuestion) {
    // With both settings on one folder this file would be compared with itself and found
    // identical, so going ahead would delete the only copy. The refusal has to come before any
    // question.
    WriteBytes(In(heads, "a.jpg"), "the only copy");
    writeSettings({Setting("HeadshotFolder", heads), Setting("LastFolder", heads)});
    frmMain& w = start();
    dialogs.expectError({"Could not remove identical files", "headshot folder itself"});
    w.cbRemoveIdenticals_Click();
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(heads, "a.jpg")), "the only copy");
}

TEST_F(ActionsWindowTest, RemovalActsOnTheListedFolderBeforeAnyImageWasShown) {
    WriteBytes(In(fresh, "a.jpg"), "same");
    WriteBytes(In(heads, "a.jpg"), "same");
    writeSettings({Setting("HeadshotFolder", heads)});
    frmMain& w = start();
    // The settings name no last folder, so the list is pointed at one directly. That gives a
    // listed folder while the shown folder is still empty, and the removal must go by the listed
    // one.
    ui(w).FileListImages->setPath(FromCorePath(fresh));
    w.WaitForIdle();
    ASSERT_TRUE(shownFolder(w).isEmpty());
    dialogs.expectQuestion("Removal of images", kRemovalText, true);
    w.cbRemoveIdenticals_Click();
    w.WaitForIdle();
    EXPECT_FALSE(files::FileExists(In(fresh, "a.jpg")));
    EXPECT_EQ(ui(w).labelImageCount->text(), "0 Images");
}

TEST_F(ActionsWindowTest, AFailingRemovalIsToldWithTheFileAndTheReason) {
    WriteBytes(In(fresh, "a.jpg"), "same");
    WriteBytes(In(heads, "a.jpg"), "same");
    LOCK_OR_SKIP(locked, In(fresh, "a.jpg"));
    frmMain& w = startOn();
    dialogs.expectQuestion("Removal of images", kRemovalText, true);
    dialogs.expectError({"Could not remove \"a.jpg\"", RefusalText()});
    w.cbRemoveIdenticals_Click();
    w.WaitForIdle();
    EXPECT_TRUE(files::FileExists(In(fresh, "a.jpg")));
}

TEST_F(ActionsWindowTest, ARemovalGoesOnPastOddEntriesAndTellsThemInOneMessage) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        WriteBytes(In(fresh, name), "same");
        WriteBytes(In(heads, name), "same");
    }
    frmMain& w = startOn();
    // Proves that all three names were listed before the disk is changed behind the window's back;
    // a shorter list would not put the removal to the test.
    ASSERT_EQ(ui(w).FileListImages->ListCount(), 3);
    // Since the list was read: a.jpg is gone, and a folder has taken c.jpg's name.
    fs::remove(fs::path(In(fresh, "a.jpg")));
    fs::remove(fs::path(In(fresh, "c.jpg")));
    fs::create_directory(fs::path(In(fresh, "c.jpg")));
    dialogs.expectQuestion("Removal of images", kRemovalText, true);
    // a.jpg is missing and c.jpg is no file, which makes 2 failures told in one message. b.jpg
    // lies between them and must still be removed, so a failure does not end the run.
    dialogs.expectError({"Could not remove 2 of the files", "\"a.jpg\"", "No such file",
                         "\"c.jpg\"", "Not a file"});
    w.cbRemoveIdenticals_Click();
    w.WaitForIdle();
    EXPECT_FALSE(files::FileExists(In(fresh, "b.jpg")));
    EXPECT_TRUE(fs::is_directory(fs::path(In(fresh, "c.jpg"))));
    // The folder named c.jpg is still on the disk but is not an image file, so the list read after
    // the removal is empty.
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 0);
}

TEST_F(ActionsWindowTest, TheRemovalsQuestionSaysHowManyPhotosItWillDelete) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        WriteBytes(In(fresh, name), "same");
        // c.jpg has a headshot of the same name but other contents, so only a.jpg and b.jpg count
        // as identical and the question must say 2.
        WriteBytes(In(heads, name), std::string(name) == "c.jpg" ? "other" : "same");
    }
    frmMain& w = startOn();
    showAndActivate();
    // The number in the question depends on the marks, which are still being worked out after the
    // window has started.
    w.WaitForMarks();
    dialogs.expectQuestion("Removal of images", kRemovalText, false);
    w.cbRemoveIdenticals_Click();
    w.WaitForIdle();
    ASSERT_EQ(dialogs.questionDetails.size(), 1);
    EXPECT_EQ(dialogs.questionDetails.front(),
              "2 files will be deleted. Ctrl+Z brings them back until Lunetra is closed.");
}

// By mark ------------------------------------------------------------------------------------

// a.jpg, b.jpg and d.jpg replace their headshots, c.jpg is identical, e.jpg is new.
class ByMark : public ActionsWindowTest {
protected:
    frmMain& startOnMarked() {
        for (const char* name : {"a.jpg", "b.jpg", "d.jpg"}) {
            WriteBytes(In(fresh, name), std::string("new ") + name);
            // The contents carry the file's name, so a test can tell not only that a headshot was
            // replaced but that the right photo replaced it.
            WriteBytes(In(heads, name), std::string("old headshot ") + name);
        }
        WriteBytes(In(fresh, "c.jpg"), "same");
        WriteBytes(In(heads, "c.jpg"), "same");
        WriteBytes(In(fresh, "e.jpg"), "new e");
        frmMain& w = startOn({"AskOnDelete=0"});
        showAndActivate();
        // The keys and commands tested here go by the marks, so a test must not begin until they
        // are complete. The rows are a.jpg 0, b.jpg 1, c.jpg 2, d.jpg 3 and e.jpg 4.
        w.WaitForMarks();
        return w;
    }
};

TEST_F(ByMark, CtrlAndADigitSelectEveryEntryOfAMarkAndAltMovesToTheNext) {
    frmMain& w = startOnMarked();
    // Ctrl+1 takes the photos that replace a headshot, Ctrl+2 the identical ones and Ctrl+3 the
    // new ones. Each press replaces the selection: after Ctrl+2, rows 0, 1 and 3 are no longer
    // selected.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_1, Qt::ControlModifier);
    w.WaitForIdle();
    EXPECT_EQ(selectedRows(), (std::vector<int>{0, 1, 3}));
    QTest::keyClick(ui(w).FileListImages, Qt::Key_2, Qt::ControlModifier);
    w.WaitForIdle();
    EXPECT_EQ(selectedRows(), (std::vector<int>{2}));
    QTest::keyClick(ui(w).FileListImages, Qt::Key_3, Qt::ControlModifier);
    w.WaitForIdle();
    EXPECT_EQ(selectedRows(), (std::vector<int>{4}));
    // From e.jpg, the next that replaces is a.jpg, round from the start; then b.jpg.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_1, Qt::AltModifier);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->currentRow(), 0);
    EXPECT_EQ(shownName(w), "a.jpg");
    QTest::keyClick(ui(w).FileListImages, Qt::Key_1, Qt::AltModifier);
    w.WaitForIdle();
    EXPECT_EQ(shownName(w), "b.jpg");
}

TEST_F(ByMark, ReplaceAllReplacesWhatItCanTellsWhatFailedAndIsOneStepToUndo) {
    frmMain& w = startOnMarked();
    LOCK_OR_SKIP(locked, In(heads, "b.jpg"));
    dialogs.expectQuestion("Replace All",
                           "Replace 3 headshots with the new photos that replace them?", true);
    // Of a.jpg, b.jpg and d.jpg the second is refused and the third must still be done, which
    // makes 2 of 3. The identical c.jpg and the new e.jpg are not counted.
    dialogs.expectError({"Replaced 2 of 3 headshots.", "\"b.jpg\"", RefusalText()});
    QTest::keyClick(ui(w).FileListImages, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    w.WaitForIdle();
    dialogs.verify();
    EXPECT_EQ(ReadBytes(In(heads, "a.jpg")), "new a.jpg");
    EXPECT_EQ(ReadBytes(In(heads, "b.jpg")), "old headshot b.jpg");
    EXPECT_EQ(ReadBytes(In(heads, "d.jpg")), "new d.jpg");
    EXPECT_EQ(ReadBytes(In(heads, "c.jpg")), "same");
    EXPECT_FALSE(files::FileExists(In(heads, "e.jpg")));
    // A single Ctrl+Z brings back both replaced headshots, so the whole command is one entry in
    // the undo history.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Z, Qt::ControlModifier);
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(heads, "a.jpg")), "old headshot a.jpg");
    EXPECT_EQ(ReadBytes(In(heads, "d.jpg")), "old headshot d.jpg");
}

TEST_F(ByMark, CancelStopsAReplaceAllAfterThePhotoBeingCopied) {
    frmMain& w = startOnMarked();
    // Photos are copied in list order, so one report means that a.jpg is done. The cancel keeps
    // that copy and does not roll it back.
    dialogs.cancelAfterReports = 1;
    dialogs.expectQuestion("Replace All",
                           "Replace 3 headshots with the new photos that replace them?", true);
    // Stopping is the user's own choice, so the result comes as information and not as an error.
    dialogs.expectInformation({"Replaced 1 of 3 headshots before Cancel stopped it."});
    QTest::keyClick(ui(w).FileListImages, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    w.WaitForIdle();
    dialogs.verify();
    EXPECT_EQ(ReadBytes(In(heads, "a.jpg")), "new a.jpg");
    EXPECT_EQ(ReadBytes(In(heads, "b.jpg")), "old headshot b.jpg");
    EXPECT_EQ(ReadBytes(In(heads, "d.jpg")), "old headshot d.jpg");
}

// Undo ---------------------------------------------------------------------------------------

TEST_F(ActionsWindowTest, CtrlZTakesBackAReplaceThenADeletionStepByStep) {
    testing_support::WriteJpeg(In(fresh, "smith.jpg"), 120, 80);
    testing_support::WriteJpeg(In(heads, "smith.jpg"), 60, 40);
    // jones.jpg sorts before smith.jpg, so it is row 0 and smith.jpg is row 1 in the steps below.
    testing_support::WriteJpeg(In(fresh, "jones.jpg"), 50, 50);
    const std::string oldHeadshot = ReadBytes(In(heads, "smith.jpg"));
    frmMain& w = startOn({"AskOnDelete=0"});
    showAndActivate();
    ui(w).FileListImages->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    w.FileListImages_Click();
    w.WaitForIdle();
    QTest::mouseClick(ui(w).cbCopyImage, Qt::LeftButton);
    w.WaitForIdle();
    ASSERT_EQ(ReadBytes(In(heads, "smith.jpg")), ReadBytes(In(fresh, "smith.jpg")));
    ui(w).FileListImages->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    w.FileListImages_Click();
    w.WaitForIdle();
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForIdle();
    ASSERT_FALSE(files::FileExists(In(fresh, "jones.jpg")));
    ASSERT_EQ(ui(w).FileListImages->ListCount(), 1);

    // The latest action is undone first: the deleted photo comes back, while the headshot replaced
    // before it must still be the new one.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Z, Qt::ControlModifier);
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(fresh, "jones.jpg")).empty(), false);
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 2);
    EXPECT_EQ(ReadBytes(In(heads, "smith.jpg")), ReadBytes(In(fresh, "smith.jpg")));

    QTest::keyClick(ui(w).FileListImages, Qt::Key_Z, Qt::ControlModifier);
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(heads, "smith.jpg")), oldHeadshot);
    // Nothing set aside shows among the photos, and nothing is left to undo.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Z, Qt::ControlModifier);
    w.WaitForIdle();
    EXPECT_EQ(ReadBytes(In(heads, "smith.jpg")), oldHeadshot);
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 2);
}

TEST_F(ActionsWindowTest, ClosingDeletesForGoodWhatWasSetAside) {
    WriteBytes(In(fresh, "a.jpg"), "photo");
    frmMain& w = startOn({"AskOnDelete=0"});
    shown("a.jpg", fresh);
    ui(w).FileListImages->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    w.FileListImages_KeyDown(Qt::Key_Delete, 0);
    w.WaitForIdle();
    ASSERT_FALSE(files::FileExists(In(fresh, "a.jpg")));
    // Until the window is unloaded a deleted photo is only set aside, to keep Ctrl+Z possible. The
    // folder must be completely empty afterwards, so the place where it was kept has to go too.
    w.Form_Unload();
    w.WaitForIdle();
    EXPECT_TRUE(fs::is_empty(fs::path(fresh)));
}

// A session that ended without closing left photos set aside; the next start asks.
class LeftoversAtStart : public ActionsWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeftoversAtStart, ArePutBackOrDeletedAsAnswered) {
    WriteBytes(In(fresh, "a.jpg"), "photo a");
    WriteBytes(In(fresh, "b.jpg"), "photo b");
    {
        // The journal goes out of scope without the window's closing steps, as when a session ends
        // abruptly, and leaves the photo set aside on the disk. Of the two entries only a.jpg is
        // marked as selected.
        file_actions::UndoJournal crashed;
        file_actions::DeleteSelected(fresh, {{"a.jpg", true}, {"b.jpg", false}}, {}, {}, &crashed);
    }
    ASSERT_FALSE(files::FileExists(In(fresh, "a.jpg")));
    // The question comes during start-up, so it is scripted before startOn(). The test's parameter
    // is the answer: true puts the photo back, false deletes it for good.
    dialogs.expectQuestion("Lunetra",
                           "Lunetra was not closed properly last time. 1 photo(s) it replaced or "
                           "deleted are still kept aside. Put them back where they were?",
                           GetParam());
    frmMain& w = startOn();
    dialogs.verify();
    EXPECT_EQ(files::FileExists(In(fresh, "a.jpg")), GetParam());
    // b.jpg was never deleted and is listed either way; a.jpg joins it only when it was put back.
    EXPECT_EQ(ui(w).FileListImages->ListCount(), GetParam() ? 2 : 1);
    // Whatever the answer, nothing may stay set aside, or the next start would ask the same
    // question again.
    EXPECT_FALSE(fs::exists(fs::path(In(fresh, files::kAsideFolderName))));
}

INSTANTIATE_TEST_SUITE_P(Answers, LeftoversAtStart, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "PutBack" : "Deleted");
});

struct HighlightCase {
    const char* label;
    std::vector<bool> counterpart;  // per listed image a.jpg, b.jpg, c.jpg
    std::vector<int> selected;
};

void PrintTo(const HighlightCase& c, std::ostream* out) {
    *out << c.label;
}

class Highlight : public ActionsWindowTest, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(Highlight, SelectsExactlyTheImagesWithoutACounterpart) {
    const std::vector<std::string> names = {"a.jpg", "b.jpg", "c.jpg"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        WriteBytes(In(fresh, names[i]), "x");
        // The contents are the same everywhere, because what counts here is whether a headshot of
        // that name exists, not what is in it.
        if (GetParam().counterpart[i]) {
            WriteBytes(In(heads, names[i]), "x");
        }
    }
    frmMain& w = startOn();
    // A stale selection is replaced, not added to.
    ui(w).FileListImages->setSelected(1, true);
    w.cbNoAvailableImage_Click();
    w.WaitForIdle();
    // In the Mixed case b.jpg has a headshot, so rows 0 and 2 are selected and row 1, selected
    // beforehand, must be dropped. AllHaveOne must likewise end with nothing selected.
    EXPECT_EQ(selectedRows(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Lists, Highlight,
                         ::testing::Values(HighlightCase{"AllHaveOne", {true, true, true}, {}},
                                           HighlightCase{
                                               "NoneHasOne", {false, false, false}, {0, 1, 2}},
                                           HighlightCase{"Mixed", {false, true, false}, {0, 2}}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
