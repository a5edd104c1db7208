// The list of new images: what it lists, the click and arrow keys, F5, Browse Image, Reload Image.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"
#include "window/layout.h"
#include "window/list_marks.h"

namespace {

using namespace testing_support;
using files::FromCorePath;

class ImageListTest : public PairFoldersTest {
protected:
    // Clicks the entry in the row.
    void click(int row) {
        ui(*window).FileListImages->setCurrentRow(row);
        window->FileListImages_Click();
        window->WaitForIdle();
    }
    QStringList entries() const {
        QStringList names;
        for (int i = 0; i < ui(*window).FileListImages->ListCount(); ++i) {
            names << ui(*window).FileListImages->List(i);
        }
        return names;
    }
};

TEST_F(ImageListTest, ListsJpegFilesOfAnyCaseSortedWithoutHiddenOnes) {
    for (const char* name : {"b.jpg", "A.JPG", "c.Jpg", ".hidden.jpg", "d.png", "e.jpeg"}) {
        WriteJpeg(files::JoinPath(fresh, testing_support::Utf8Path(name)), 8, 8);
    }
    std::filesystem::create_directory(files::JoinPath(fresh, "folder.jpg"));
    startShown();
    EXPECT_EQ(entries(), QStringList({"A.JPG", "b.jpg", "c.Jpg"}));
    EXPECT_EQ(ui(*window).labelImageCount->text(), "3 Images");
}

TEST_F(ImageListTest, OnlyTheLastReadingAskedForIsShown) {
    // Readings come back in any order from the workers: one of a folder left since, or one
    // overtaken by a later reading, must not fill the list.
    FileListBox list;
    std::vector<std::pair<QString, std::function<void(FolderReading)>>> asked;
    list.setReader([&](const QString& folder, std::function<void(FolderReading)> done) {
        asked.emplace_back(folder, std::move(done));
    });
    int refreshed = 0;
    QObject::connect(&list, &FileListBox::Refreshed, [&] { ++refreshed; });
    bool thenRan = false;
    list.setPath(QStringLiteral("/first"));
    list.setPath(QStringLiteral("/second"), [&] { thenRan = true; });
    list.Refresh();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_TRUE(list.reading());
    asked[2].second({{QStringLiteral("new.jpg")}, std::nullopt});
    asked[0].second({{QStringLiteral("first.jpg")}, std::nullopt});
    asked[1].second({{QStringLiteral("old.jpg")}, std::nullopt});
    EXPECT_FALSE(list.reading());
    ASSERT_EQ(list.ListCount(), 1);
    EXPECT_EQ(list.List(0), "new.jpg");
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(thenRan) << "what waited for the reading it was asked with ran not at all";
}

TEST_F(ImageListTest, ReReadingAfterTheCurrentFileWentKeepsTheKeyboardInPlace) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        WriteJpeg(files::JoinPath(fresh, testing_support::Utf8Path(name)), 8, 8);
    }
    frmMain& w = startShown();
    FileListBox& list = *ui(w).FileListImages;
    list.setFocus();
    list.setCurrentRow(2);
    std::filesystem::remove(files::JoinPath(fresh, "c.jpg"));
    WriteJpeg(files::JoinPath(fresh, "d.jpg"), 8, 8);
    QTest::keyClick(&list, Qt::Key_F5);
    // c.jpg went; d.jpg took its place, and the keyboard goes on from there, not from the top.
    EXPECT_EQ(list.currentRow(), 2);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(shownName(w), "b.jpg");
}

TEST_F(ImageListTest, MouseClickAndArrowKeysShowTheEntry) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 640, 480);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 300, 500);
    WriteJpeg(files::JoinPath(heads, "b.jpg"), 200, 200);
    frmMain& w = startShown();
    FileListBox& list = *ui(w).FileListImages;

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(0)).center());
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "640 x 480");
    EXPECT_EQ(list.toolTip(), "a.jpg");
    EXPECT_EQ(nextBrowse().fileName, newImage("a.jpg"));
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Copy Image");

    QTest::keyClick(&list, Qt::Key_Down);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "300 x 500");
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "200 x 200");
    EXPECT_EQ(list.toolTip(), "b.jpg");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");

    // The next Browse Image starts at the image clicked last.
    EXPECT_EQ(nextBrowse().fileName, newImage("b.jpg"));
}

struct F5Case {
    const char* name;
    int files;
    Qt::KeyboardModifiers modifiers;
    const char* count;
    const char* control = "cbReload";  // where the keyboard focus is
};

void PrintTo(const F5Case& c, std::ostream* out) {
    *out << c.name;
}

class F5 : public ImageListTest, public ::testing::WithParamInterface<F5Case> {};

TEST_P(F5, ReReadsTheFolderFromAnyControl) {
    frmMain& w = startShown();
    ui(w).FileListImages->setCurrentRow(-1);
    for (int i = 0; i < GetParam().files; ++i) {
        WriteJpeg(files::JoinPath(fresh, std::to_string(i) + ".jpg"), 8, 8);
    }
    auto* control = w.findChild<QWidget*>(QString::fromLatin1(GetParam().control));
    ASSERT_NE(control, nullptr);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_F5, GetParam().modifiers);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageCount->text(), GetParam().count);
    EXPECT_EQ(ui(w).FileListImages->ListCount(), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, F5,
    ::testing::Values(F5Case{"Plain", 1, Qt::NoModifier, "1 Images"},
                      F5Case{"Empty", 0, Qt::NoModifier, "0 Images"},
                      F5Case{"Shift", 2, Qt::ShiftModifier, "2 Images"},
                      F5Case{"Ctrl", 1, Qt::ControlModifier, "1 Images"},
                      F5Case{"Alt", 1, Qt::AltModifier, "1 Images"},
                      F5Case{"InTheList", 2, Qt::NoModifier, "2 Images", "FileListImages"},
                      F5Case{"InTheFolderBox", 1, Qt::ControlModifier, "1 Images",
                             "textCopyFolder"},
                      F5Case{"OnACheckBox", 1, Qt::ShiftModifier, "1 Images", "checkNoResizeLeft"}),
    [](const auto& info) { return std::string(info.param.name); });

// The list's folder has no closing separator but in a root, however it was given; a click joins
// it to the entry with one separator. '@' stands for the folder of new images, which holds a.jpg.
struct FolderCase {
    const char* name;
    const char* given;
    const char* path;
    const char* entry;              // what the folder lists; nothing: not looked at (a root)
    const char* another = nullptr;  // a second folder to make, holding b.jpg
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name << " (\"" << c.given << "\")";
}

class ListFolder : public ImageListTest, public ::testing::WithParamInterface<FolderCase> {
protected:
    QString expand(const char* text) const {
        QString expanded = QString::fromUtf8(text);
        expanded.replace(QLatin1Char('@'), FromCorePath(fresh));
        return expanded;
    }
};

TEST_P(ListFolder, HasNoClosingSeparatorButInARoot) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 8, 8);
    if (GetParam().another != nullptr) {
        const std::filesystem::path another = files::ToCorePath(expand(GetParam().another));
        std::filesystem::create_directory(std::filesystem::path(another));
        WriteJpeg(files::JoinPath(another, "b.jpg"), 8, 8);
    }
    frmMain& w = startShown();

    ui(w).FileListImages->setPath(expand(GetParam().given));
    w.WaitForIdle();
    const QString path = expand(GetParam().path);
    EXPECT_EQ(ui(w).FileListImages->Path(), path);
    if (GetParam().entry != nullptr) {
        EXPECT_EQ(entries(), QStringList({GetParam().entry}));
        click(0);
        EXPECT_EQ(nextBrowse().fileName, files::JoinPath(path, GetParam().entry));
        EXPECT_EQ(shownFolder(w), path);
    }
}

const FolderCase kFolderCases[] = {
    {"WithoutOne", "@", "@", "a.jpg"},
    {"ClosingSeparatorDropped", "@/", "@", "a.jpg"},
    {"EveryClosingSeparatorDropped", "@///", "@", "a.jpg"},
#ifdef _WIN32
    {"ClosingBackslashDropped", "@\\", "@", "a.jpg"},
    {"DriveRootKept", "C:\\", "C:\\", nullptr},
#else
    // A backslash is a letter of a name here: "new\" is another folder.
    {"ClosingBackslashIsALetter", "@\\", "@\\", "b.jpg", "@\\"},
#endif
    {"RootKept", "/", "/", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Paths, ListFolder, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageListTest, AFolderThatCannotBeReadIsToldAndListsNothing) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 8, 8);
    frmMain& w = startShown();
    std::filesystem::remove_all(fresh);
    dialogs.expectError(
        {"Could not read the folder \"" + FromCorePath(fresh) + "\"", "No such file or directory"});
    QTest::keyClick(ui(w).FileListImages, Qt::Key_F5);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->ListCount(), 0);
    EXPECT_EQ(ui(w).labelImageCount->text(), "0 Images");
}

TEST_F(ImageListTest, F5KeepsTheCurrentEntryAndShowsNoPhotoThatWent) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 64, 48);
    WriteJpeg(files::JoinPath(fresh, "c.jpg"), 64, 64);
    frmMain& w = startShown();
    click(1);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 8, 8);
    std::filesystem::remove(files::JoinPath(fresh, "c.jpg"));  // the shown image goes

    QTest::keyClick(ui(w).FileListImages, Qt::Key_F5);
    w.WaitForIdle();
    EXPECT_EQ(entries(), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(ui(w).labelImageCount->text(), "2 Images");
    EXPECT_FALSE(ui(w).picNew->hasPicture());
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "");
    EXPECT_EQ(shownName(w), "");

    WriteJpeg(files::JoinPath(fresh, "c.jpg"), 64, 64);
    ui(w).FileListImages->setCurrentRow(0);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_F5);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->FileName(), "a.jpg");
}

TEST_F(ImageListTest, BrowseCancelledChangesNothing) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 64, 48);
    frmMain& w = startShown();
    click(0);

    dialogs.expectOpenFile("Select New Image", std::nullopt);
    w.cbBrowseImage_Click();
    w.WaitForIdle();

    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].filter, "Images (*.jpg)|*.jpg|All Files (*.*)|*.*");
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(fresh));
    EXPECT_EQ(ui(w).labelImageCount->text(), "1 Images");
    EXPECT_EQ(shownName(w), "a.jpg");
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "64 x 48");
    EXPECT_EQ(nextBrowse().fileName, newImage("a.jpg")) << "the cancel moved the next start";
}

TEST_F(ImageListTest, BrowseIntoAnotherFolderMovesTheListAndShowsTheFile) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 64, 48);
    const std::filesystem::path other = data.folder("other");
    WriteJpeg(files::JoinPath(other, "x.jpg"), 120, 90);
    WriteJpeg(files::JoinPath(other, "y.jpg"), 8, 8);
    frmMain& w = startShown();

    dialogs.expectOpenFile("Select New Image", FromCorePath(files::JoinPath(other, "x.jpg")));
    w.cbBrowseImage_Click();
    w.WaitForIdle();

    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(other));
    EXPECT_EQ(ui(w).labelImageCount->text(), "2 Images");
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "120 x 90");
    EXPECT_EQ(shownFolder(w), FromCorePath(other));
    // Browsing selects no entry and leaves the tooltip.
    EXPECT_EQ(ui(w).FileListImages->FileName(), "");
    EXPECT_EQ(ui(w).FileListImages->toolTip(), "");
    w.close();
    EXPECT_NE(settingsText().find(Setting("LastFolder", other)), std::string::npos);
}

TEST_F(ImageListTest, BrowseToAFileThatCannotBeShownStillMovesTheList) {
    const std::filesystem::path other = data.folder("other");
    WriteBytes(files::JoinPath(other, "broken.jpg"), "not a picture");
    frmMain& w = startShown();

    dialogs.expectOpenFile("Select New Image", FromCorePath(files::JoinPath(other, "broken.jpg")));
    dialogs.expectError({FromCorePath(files::JoinPath(other, "broken.jpg")), "no picture"});
    w.cbBrowseImage_Click();
    w.WaitForIdle();

    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(other));
    EXPECT_EQ(ui(w).labelImageCount->text(), "1 Images");
    EXPECT_EQ(shownName(w), "broken.jpg");
    EXPECT_FALSE(ui(w).picNew->hasPicture());
}

TEST_F(ImageListTest, ReloadBeforeAnyImageDoesNothing) {
    frmMain& w = startShown();
    w.cbReload_Click();
    w.WaitForIdle();
    EXPECT_FALSE(ui(w).picNew->hasPicture());
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "");
}

// A file changed on the disk shows as it is now: after Reload Image, and at the next click even
// when the change kept the file's size and modification time.
TEST_F(ImageListTest, ChangedFileShowsAsItIsNow) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 640, 480);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 100, 100);
    frmMain& w = startShown();
    click(0);

    // Two pictures in files of the same length: the shorter padded after its end, as some
    // cameras and editors do.
    QByteArray portrait = JpegBytes(CornerImage(300, 500));
    QByteArray landscape = JpegBytes(CornerImage(500, 300));
    const qsizetype length = std::max(portrait.size(), landscape.size());
    portrait.append(length - portrait.size(), '\0');
    landscape.append(length - landscape.size(), '\0');
    const auto write = [&](const QByteArray& bytes) {
        WriteBytes(files::JoinPath(fresh, "a.jpg"),
                   std::string_view(bytes.constData(), size_t(bytes.size())));
    };

    write(portrait);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 120, 100);
    w.cbReload_Click();
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "300 x 500");
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "120 x 100");
    EXPECT_EQ(ui(w).picNew->height(), TwipsToPixels(4000.0 * 500 / 300 - 50));

    // Rewritten with the old modification time put back, as a careless editor might: only the
    // change time tells, once the clock it is read with has moved on.
    const std::filesystem::path file = files::JoinPath(fresh, "a.jpg");
    const auto modified = std::filesystem::last_write_time(file);
    const QDateTime changed = QFileInfo(FromCorePath(file)).metadataChangeTime();
    const std::filesystem::path probe = data.file("clock probe");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            WriteBytes(probe, "tick");
            return QFileInfo(FromCorePath(probe)).metadataChangeTime() > changed;
        },
        kPatienceMs));
    write(landscape);
    std::filesystem::last_write_time(file, modified);
    ASSERT_EQ(std::filesystem::file_size(file), std::uintmax_t(length));
    w.FileListImages_Click();
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "500 x 300");
}

// The picture of a file that is gone is not shown as if the file were there.
TEST_F(ImageListTest, ReloadOfAVanishedFileTellsAndEmptiesItsBox) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 640, 480);
    frmMain& w = startShown();
    click(0);
    std::filesystem::remove(files::JoinPath(fresh, "a.jpg"));

    dialogs.expectError({newImage("a.jpg"), "No such file or directory"});
    w.cbReload_Click();
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "No such file or directory");
    EXPECT_FALSE(ui(w).picNew->hasPicture());
}

}  // namespace

namespace {

// `lunetra PATH`: a photo opens as "Browse Image" shows a chosen one, with its entry current; a
// folder is listed; a path that does not exist is told and the window stays as it was.
TEST_F(ImageListTest, OpenedOnAPhotoListsItsFolderWithThePhotoCurrent) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 64, 48);
    const std::filesystem::path other = data.folder("other");
    WriteJpeg(files::JoinPath(other, "x.jpg"), 120, 90);
    WriteJpeg(files::JoinPath(other, "y.jpg"), 8, 8);
    WriteJpeg(files::JoinPath(heads, "y.jpg"), 30, 20);
    frmMain& w = startShown();
    w.OpenPath(FromCorePath(files::JoinPath(other, "y.jpg")));
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(other));
    EXPECT_EQ(ui(w).labelImageCount->text(), "2 Images");
    EXPECT_EQ(ui(w).FileListImages->FileName(), "y.jpg");
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "8 x 8");
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "30 x 20");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");
    // The keyboard goes on from the photo.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Up);
    w.WaitForIdle();
    EXPECT_EQ(shownName(w), "x.jpg");
}

TEST_F(ImageListTest, OpenedOnAFolderListsIt) {
    const std::filesystem::path other = data.folder("other photos");
    WriteJpeg(files::JoinPath(other, "x.jpg"), 120, 90);
    frmMain& w = startShown();
    w.OpenPath(FromCorePath(other));
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(other));
    EXPECT_EQ(entries(), QStringList{"x.jpg"});
    EXPECT_EQ(ui(w).labelImageCount->text(), "1 Images");
}

TEST_F(ImageListTest, OpenedOnAMissingPathSaysSoAndKeepsTheList) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 64, 48);
    frmMain& w = startShown();
    const QString missing =
        FromCorePath(files::JoinPath(files::JoinPath(data.path(), "gone"), "smith.jpg"));
    dialogs.expectError({"Could not open \"" + missing + "\"", "No such file or folder"});
    w.OpenPath(missing);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(fresh));
    EXPECT_EQ(entries(), QStringList{"a.jpg"});
}

}  // namespace

namespace {

// A drag of local files onto the window, as a file manager sends it: Copy or Move allowed, and
// with Shift held, Move proposed.
struct Dragged {
    QMimeData data;
    explicit Dragged(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data.setUrls(urls);
    }
    static constexpr Qt::DropActions kCopyOrMove = Qt::CopyAction | Qt::MoveAction;
    // What the window answered: the action the source is told, or IgnoreAction for a refusal.
    Qt::DropAction enter(QWidget& window, Qt::DropActions offered = kCopyOrMove) {
        QDragEnterEvent event(QPoint(10, 10), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        return answered(window, event);
    }
    Qt::DropAction move(QWidget& window, Qt::DropActions offered = kCopyOrMove) {
        QDragMoveEvent event(QPoint(12, 12), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        return answered(window, event);
    }
    Qt::DropAction drop(QWidget& window, Qt::DropActions offered = kCopyOrMove) {
        QDropEvent event(QPointF(12, 12), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        return answered(window, event);
    }

private:
    static Qt::DropAction answered(QWidget& window, QDropEvent& event) {
        // Unanswered, the source would take the action proposed.
        EXPECT_EQ(event.proposedAction(), Qt::MoveAction);
        event.ignore();
        QApplication::sendEvent(&window, &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
};

TEST_F(ImageListTest, DroppedPhotoIsShownAsIfChosenWithBrowse) {
    const std::filesystem::path other = data.folder("other");
    // Named as cameras name them: the ending's letter case is no part of what makes a photo.
    WriteJpeg(files::JoinPath(other, "x.JPG"), 120, 90);
    WriteJpeg(files::JoinPath(other, "y.jpg"), 8, 8);
    frmMain& w = startShown();
    Dragged drag({FromCorePath(files::JoinPath(other, "x.JPG"))});
    // Answered as a copy all the way, never as the Move proposed, which would have the source
    // delete the photo.
    ASSERT_EQ(drag.enter(w), Qt::CopyAction);
    EXPECT_EQ(drag.move(w), Qt::CopyAction);
    EXPECT_EQ(drag.drop(w), Qt::CopyAction);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(other));
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "120 x 90");
    EXPECT_EQ(shownName(w), "x.JPG");
}

TEST_F(ImageListTest, DroppedFolderIsListed) {
    const std::filesystem::path other = data.folder("other");
    WriteJpeg(files::JoinPath(other, "x.jpg"), 120, 90);
    frmMain& w = startShown();
    Dragged drag({FromCorePath(other)});
    ASSERT_EQ(drag.enter(w), Qt::CopyAction);
    EXPECT_EQ(drag.drop(w), Qt::CopyAction);
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(other));
    EXPECT_EQ(entries(), QStringList{"x.jpg"});
}

struct RefusedDrop {
    const char* name;
    QStringList (*paths)(const std::filesystem::path& folder);
    Qt::DropActions offered = Dragged::kCopyOrMove;
};

void PrintTo(const RefusedDrop& c, std::ostream* out) {
    *out << c.name;
}

class RefusedDrops : public ImageListTest, public ::testing::WithParamInterface<RefusedDrop> {};

TEST_P(RefusedDrops, AreRefusedWhileDraggedAndChangeNothing) {
    const std::filesystem::path other = data.folder("other");
    WriteJpeg(files::JoinPath(other, "x.jpg"), 120, 90);
    WriteBytes(files::JoinPath(other, "notes.txt"), "not a photo");
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 8, 8);
    frmMain& w = startShown();
    Dragged drag(GetParam().paths(other));
    EXPECT_EQ(drag.enter(w, GetParam().offered), Qt::IgnoreAction);
    EXPECT_EQ(drag.drop(w, GetParam().offered), Qt::IgnoreAction);
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedDrops,
    ::testing::Values(RefusedDrop{"TextFile",
                                  [](const std::filesystem::path& f) {
                                      return QStringList{
                                          FromCorePath(files::JoinPath(f, "notes.txt"))};
                                  }},
                      RefusedDrop{"MissingPhoto",
                                  [](const std::filesystem::path& f) {
                                      return QStringList{
                                          FromCorePath(files::JoinPath(f, "gone.jpg"))};
                                  }},
                      RefusedDrop{"TwoPhotos",
                                  [](const std::filesystem::path& f) {
                                      return QStringList{FromCorePath(files::JoinPath(f, "x.jpg")),
                                                         FromCorePath(files::JoinPath(f, "x.jpg"))};
                                  }},
                      // Taken only as a move, the drop would cost the source its photo.
                      RefusedDrop{"PhotoOfferedOnlyToMove",
                                  [](const std::filesystem::path& f) {
                                      return QStringList{FromCorePath(files::JoinPath(f, "x.jpg"))};
                                  },
                                  Qt::MoveAction}),
    [](const auto& info) { return std::string(info.param.name); });

// Every button answers its key, which its tooltip tells.
TEST_F(ImageListTest, ButtonsAnswerTheirKeys) {
    const std::filesystem::path other = data.folder("other");
    WriteJpeg(files::JoinPath(other, "x.jpg"), 120, 90);
    frmMain& w = startShown();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(WaitUntilActive(w));
    ui(w).FileListImages->setFocus();
    dialogs.expectOpenFile("Select New Image", FromCorePath(files::JoinPath(other, "x.jpg")));
    QTest::keyClick(ui(w).FileListImages, Qt::Key_B, Qt::AltModifier);
    w.WaitForIdle();
    // A button's key presses it as a click would, the click coming once it has shown pressed.
    EXPECT_TRUE(QTest::qWaitFor([&w] { return shownName(w) == "x.jpg"; }, kPatienceMs));
    EXPECT_TRUE(ui(w).cbBrowseImage->toolTip().contains("Alt+B"))
        << ui(w).cbBrowseImage->toolTip().toStdString();
}

// The copy button's caption changes with the pair shown; its key stays.
TEST_F(ImageListTest, TheCopyButtonKeepsItsKeyWhenItsCaptionChanges) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 64, 48);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 48, 64);
    WriteJpeg(files::JoinPath(heads, "b.jpg"), 30, 20);
    frmMain& w = startShown();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(WaitUntilActive(w));
    click(1);
    ASSERT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");
    click(0);
    ASSERT_EQ(ui(w).cbCopyImage->text(), "<< Copy Image");
    ui(w).FileListImages->setFocus();
    QTest::keyClick(ui(w).FileListImages, Qt::Key_R, Qt::AltModifier);
    w.WaitForIdle();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return std::filesystem::exists(files::JoinPath(heads, "a.jpg")); }, kPatienceMs))
        << "Alt+R did not copy a.jpg after the caption changed twice";
}

TEST_F(ImageListTest, PicturesTellTheirFileAndSizeToAScreenReader) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 64, 48);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 30, 20);
    frmMain& w = startShown();
    click(0);
    EXPECT_EQ(ui(w).picNew->accessibleName(), "New photo");
    EXPECT_EQ(ui(w).picNew->accessibleDescription(), "a.jpg, 64 x 48 pixels");
    EXPECT_EQ(ui(w).picExisting->accessibleDescription(), "a.jpg, 30 x 20 pixels");
    EXPECT_EQ(ui(w).FileListImages->accessibleName(), "New photos");
}

}  // namespace

namespace {

// The marks beside the entries and the summary below the list, worked out once the list is
// filled, and again after a copy and a re-read.
class ListMarksTest : public ImageListTest {
protected:
    QString markOf(int row) const {
        return ui(*window)
            .FileListImages->item(row)
            ->data(Qt::AccessibleDescriptionRole)
            .toString();
    }
    void waitForMarks() const { window->WaitForMarks(); }
};

TEST_F(ListMarksTest, EveryEntryIsMarkedAndSummedUp) {
    WriteBytes(files::JoinPath(fresh, "a.jpg"), "same bytes");
    WriteBytes(files::JoinPath(heads, "a.jpg"), "same bytes");
    WriteBytes(files::JoinPath(fresh, "b.jpg"), "new bytes!");
    WriteBytes(files::JoinPath(heads, "b.jpg"), "old bytes!");
    WriteBytes(files::JoinPath(fresh, "c.jpg"), "no headshot");
    WriteBytes(files::JoinPath(fresh, "d.jpg"), "other size");
    WriteBytes(files::JoinPath(heads, "d.jpg"), "a headshot of another size");
    frmMain& w = startShown();
    waitForMarks();
    EXPECT_EQ(markOf(0), "Identical to its headshot");
    EXPECT_EQ(markOf(1), "Replaces its headshot");
    EXPECT_EQ(markOf(2), "New: no headshot of this name");
    EXPECT_EQ(markOf(3), "Replaces its headshot");
    EXPECT_EQ(ui(w).labelMarkSummary->text(), "2 replace \u00b7 1 identical \u00b7 1 new");
    // The names stay the file names; the marks are beside them.
    EXPECT_EQ(entries(), QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    EXPECT_FALSE(ui(w).FileListImages->item(0)->icon().isNull());
    EXPECT_EQ(ui(w).labelImageCount->text(), "4 Images");
}

// The summary under the list at the counts a folder may have: each count whole, in the label as
// the window lays it out, the full words in the tooltip.
struct SummaryCase {
    const char* label;
    std::vector<int> counts;  // replace, identical, new, unreadable, not known
};

void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.label;
}

class SummaryLine : public ListMarksTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(SummaryLine, ShowsEveryCountWholeInTheLabel) {
    frmMain& w = startShown();
    const QLabel& label = *ui(w).labelMarkSummary;
    const QStringList forms = ListMarks::SummaryForms(GetParam().counts, false, false);
    const QRect box = label.contentsRect();
    const QString shown = ListMarks::Fitting(forms, label.fontMetrics(), box);
    const QRect needed = label.fontMetrics().boundingRect(box, Qt::TextWordWrap, shown);
    EXPECT_TRUE(needed.width() <= box.width() && needed.height() <= box.height())
        << "\"" << shown.toStdString() << "\" needs " << needed.width() << " x " << needed.height()
        << " pixels in a label of " << box.width() << " x " << box.height();
    for (const int count : GetParam().counts) {
        if (count > 0) {
            EXPECT_TRUE(shown.contains(QString::number(count))) << shown.toStdString();
        }
    }
    EXPECT_TRUE(forms.front().contains(QStringLiteral("identical")));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SummaryLine,
    ::testing::Values(
        SummaryCase{"Five", {5, 5, 5, 0}}, SummaryCase{"OneHundredFifty", {150, 150, 150, 150}},
        SummaryCase{"OneHundredThousand", {100000, 100000, 100000, 0}},
        SummaryCase{"OneHundredThousandAndUnreadable", {100000, 100000, 100000, 100000}},
        SummaryCase{"OneHundredThousandOfEveryMark", {100000, 100000, 100000, 100000, 100000}}),
    [](const auto& info) { return std::string(info.param.label); });

// A pair whose headshot could not be looked at (a share gone, no access) says so and why, and is
// counted apart from the new ones.
TEST(ListMarksText, APairNotWorkedOutSaysWhyAndIsCountedApartFromTheNew) {
    const std::filesystem::filesystem_error because(
        "cannot read the folder", std::filesystem::path("/share/heads"),
        std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(ListMarks::UnknownText(because),
              "Cannot be worked out: \"/share/heads\" cannot be looked at: Access is denied");
    const QStringList forms = ListMarks::SummaryForms({1, 0, 2, 0, 3}, false, false);
    EXPECT_EQ(forms.front(), "1 replace \u00b7 0 identical \u00b7 2 new \u00b7 3 not known");
    EXPECT_EQ(forms.back(), "\u21bb1 =0 +2 ?3");
}

// The headshot folder gone since the window started (moved away, a share unmounted): no photo
// is taken for new, each says why its pair is not known, and Replace All leaves them out, saying
// so.
TEST_F(ListMarksTest, AHeadshotFolderGoneLeavesEveryPairNotKnownNeverNew) {
    WriteBytes(files::JoinPath(fresh, "a.jpg"), "new bytes");
    WriteBytes(files::JoinPath(heads, "a.jpg"), "an old headshot");
    frmMain& w = startShown();
    waitForMarks();
    ASSERT_EQ(markOf(0), "Replaces its headshot");
    std::filesystem::rename(heads, testing_support::WithEnding(heads, "-moved"));
    QTest::keyClick(ui(w).FileListImages, Qt::Key_F5);
    w.WaitForIdle();
    waitForMarks();
    EXPECT_TRUE(markOf(0).startsWith(QStringLiteral("Cannot be worked out: \"%1\" cannot be "
                                                    "looked at: ")
                                         .arg(files::FromCorePath(heads))))
        << markOf(0).toStdString();
    EXPECT_EQ(ui(w).labelMarkSummary->toolTip(),
              "0 replace \u00b7 0 identical \u00b7 0 new \u00b7 1 not known");
    dialogs.expectInformation(
        {"No new photo is known to replace its headshot.", "1 photo(s) are left out"});
    QTest::keyClick(ui(w).FileListImages, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    w.WaitForIdle();
    dialogs.verify();
    // The pair shown says why its headshot is not known, rather than show none; and no photo
    // is highlighted as completely new.
    ui(w).FileListImages->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    w.FileListImages_Click();
    w.WaitForIdle();
    EXPECT_TRUE(ui(w).picExisting->problem().startsWith("Cannot be worked out"))
        << ui(w).picExisting->problem().toStdString();
    ui(w).FileListImages->clearSelection();
    dialogs.expectError({"Could not look for the headshots in", FromCorePath(heads)});
    w.cbNoAvailableImage_Click();
    w.WaitForIdle();
    dialogs.verify();
    EXPECT_TRUE(ui(w).FileListImages->selectedItems().isEmpty());
}

TEST_F(ListMarksTest, WithoutAHeadshotFolderTheSummarySaysSoInsteadOfCountingAllAsNew) {
    WriteBytes(files::JoinPath(fresh, "a.jpg"), "photo");
    dialogs.expectPickFolder("Set folder for existing headshots:", "");
    writeSettings({Setting("LastFolder", fresh)});
    frmMain& w = start();
    w.show();
    waitForMarks();
    EXPECT_EQ(ui(w).labelMarkSummary->text(), "No headshot folder set");
}

TEST_F(ListMarksTest, APhotoTheWindowCannotShowIsMarkedSoAndStaysSo) {
    WriteBytes(files::JoinPath(fresh, "a.jpg"), "not a picture at all");
    WriteBytes(files::JoinPath(heads, "a.jpg"), "an old headshot of another size");
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 8, 8);
    frmMain& w = startShown();
    waitForMarks();
    ASSERT_EQ(markOf(0), "Replaces its headshot");
    ui(w).FileListImages->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    w.FileListImages_Click();
    w.WaitForIdle();
    EXPECT_TRUE(markOf(0).startsWith("Cannot be shown: ")) << markOf(0).toStdString();
    EXPECT_TRUE(ui(w).labelMarkSummary->toolTip().contains("1 unreadable"))
        << ui(w).labelMarkSummary->toolTip().toStdString();
    // A later run of the marks keeps it.
    ui(w).FileListImages->Refresh();
    w.WaitForIdle();
    waitForMarks();
    EXPECT_TRUE(markOf(0).startsWith("Cannot be shown: ")) << markOf(0).toStdString();
}

TEST_F(ListMarksTest, MarksFollowACopyAndARereading) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 64, 48);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 30, 20);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 8, 8);
    frmMain& w = startShown();
    waitForMarks();
    ASSERT_EQ(markOf(0), "Replaces its headshot");
    click(0);
    w.cbCopyImage_Click();
    w.WaitForIdle();
    waitForMarks();
    EXPECT_EQ(markOf(0), "Identical to its headshot");

    WriteJpeg(files::JoinPath(heads, "b.jpg"), 8, 9);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_F5);
    w.WaitForIdle();
    waitForMarks();
    EXPECT_EQ(markOf(1), "Replaces its headshot");
    EXPECT_EQ(ui(w).labelMarkSummary->text(), "1 replace \u00b7 1 identical \u00b7 0 new");
}

}  // namespace
