// Opening the new image in the default viewer and in the chosen image editor.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
// The window's own LoadImage, not the Win32 macro that would rename it in this file alone.
#undef LoadImage
#endif

#include "desktop/shell.h"
#include "external_programs/external_programs.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"

namespace {

using files::FromCorePath;
using testing_support::Setting;
using testing_support::TempFolder;
using testing_support::ui;
using testing_support::WindowTest;

const QString kEditorTitle = QStringLiteral("Select your image editing application:");

// What a program's file name ends in.
#ifdef _WIN32
const std::string kProgramSuffix = ".exe";
#else
const std::string kProgramSuffix;
#endif

void MakeExecutable(const std::filesystem::path& path) {
    std::filesystem::permissions(std::filesystem::path(path), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
}

class ExternalProgramsTest : public WindowTest {
protected:
    void SetUp() override { headshots = data.folder("heads"); }

    // Settings that need no folder picker at start-up, plus the given lines.
    void writeSettingsWith(std::vector<std::string> lines) {
        lines.insert(lines.begin(), Setting("HeadshotFolder", headshots));
        writeSettings(lines);
    }

    // An executable file standing for an editor; its content matters only to real starts.
    std::filesystem::path editorFile(std::string_view name,
                                     const std::string& script = "#!/bin/sh\n") {
        const std::filesystem::path path =
            files::JoinPath(data.folder("programs"), testing_support::Utf8Path(name));
        testing_support::WriteBytes(path, script);
        MakeExecutable(path);
        return path;
    }

    // A new image on disk, shown.
    QString show(frmMain& w, const QString& name = QStringLiteral("new photo.jpg")) {
        const QString folder = FromCorePath(data.folder("new images"));
        const QString path = files::JoinPath(folder, name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::gray);
        EXPECT_TRUE(image.save(path, "JPEG"));
        w.LoadImage(path);
        w.WaitForIdle();
        return path;
    }

    // A copy of the stand-in program (stand_in_program.cpp) named `name` among the programs,
    // writing what it is handed into the test's folder once the file "release" is there.
    std::filesystem::path standIn(const std::string& name) {
        const QString built = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/lunetra_stand_in") + FromCorePath(kProgramSuffix);
        const std::filesystem::path path = files::JoinPath(
            data.folder("programs"), testing_support::Utf8Path(name + kProgramSuffix));
        EXPECT_TRUE(QFile::copy(built, files::FromCorePath(path))) << built.toStdString();
        qputenv("LUNETRA_STAND_IN_FOLDER", files::FromCorePath(data.path()).toUtf8());
        return path;
    }
    // The arguments the stand-in program was handed, once it has written them down.
    std::vector<std::string> handed() const {
        if (!QTest::qWaitFor([&] { return data.exists("arguments"); }, 30000)) {
            ADD_FAILURE() << "the program never wrote down its arguments";
            return {};
        }
        const std::string written = data.read("arguments");
        std::vector<std::string> arguments;
        for (std::size_t start = 0; start < written.size();) {
            const std::size_t end = written.find('\0', start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "an argument without its end: " << written.substr(start);
                break;
            }
            arguments.push_back(written.substr(start, end - start));
            start = end + 1;
        }
        return arguments;
    }

    // The window over the desktop's real shell instead of the recording one.
    frmMain& startOnDesktop() {
        window = std::make_unique<frmMain>(desktopServices);
        window->Form_Load();
        window->WaitForIdle();
        return *window;
    }

    std::filesystem::path headshots;
    desktop::DesktopShell desktop;
    Services desktopServices{dialogs, desktop, FromCorePath(program.path()), {}};
};

TEST_F(ExternalProgramsTest, NothingHappensBeforeAnImageIsShown) {
    writeSettingsWith({Setting("ImageEditor", editorFile("editor"))});
    frmMain& w = start();
    QTest::mouseClick(ui(w).cbOpenImage, Qt::LeftButton);
    w.WaitForIdle();
    QTest::mouseClick(ui(w).cbEditImage, Qt::LeftButton);
    w.WaitForIdle();
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_TRUE(shell.started.empty());
    // The editor is read when an image is first edited, not before: one stored meanwhile is
    // the one that starts.
    const QString other = FromCorePath(editorFile("other editor"));
    writeSettingsWith({Setting("ImageEditor", editorFile("other editor"))});
    show(w);
    w.cbEditImage_Click();
    w.WaitForIdle();
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.started[0].program, other) << "the stored editor was read before";
}

TEST_F(ExternalProgramsTest, ViewerIsAskedForThePlainPath) {
    writeSettingsWith({});
    frmMain& w = start();
    // Letters that a command line would take for its own (no Windows name holds a quote).
#ifdef _WIN32
    const QString image = show(w, QStringLiteral("my 'best' photo & 100%.jpg"));
#else
    const QString image = show(w, QStringLiteral("my \"best\" photo.jpg"));
#endif
    QTest::mouseClick(ui(w).cbOpenImage, Qt::LeftButton);
    w.WaitForIdle();
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], image);
    EXPECT_TRUE(shell.started.empty());
}

TEST_F(ExternalProgramsTest, ImageGoneBeforeOpeningIsReported) {
    writeSettingsWith({});
    frmMain& w = startOnDesktop();
    const QString image = show(w, QStringLiteral("gone.jpg"));
    QFile::remove(image);
    dialogs.expectError({"\"" + image + "\"", "No such file or directory"});
    w.cbOpenImage_Click();
    w.WaitForIdle();
}

TEST_F(ExternalProgramsTest, StoredEditorStartsAtOnceAndIsReadOnlyOnce) {
    const QString editor = FromCorePath(editorFile("editor"));
    writeSettingsWith({Setting("ImageEditor", editor.toStdString())});
    frmMain& w = start();
    const QString image = show(w);
    QTest::mouseClick(ui(w).cbEditImage, Qt::LeftButton);
    w.WaitForIdle();
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.started[0].program, editor);
    EXPECT_EQ(shell.started[0].arguments, QStringList({image}));

    // Another editor stored meanwhile is not taken up while the program runs.
    writeSettingsWith({Setting("ImageEditor", editorFile("other editor"))});
    w.cbEditImage_Click();
    w.WaitForIdle();
    ASSERT_EQ(shell.started.size(), 2u);
    EXPECT_EQ(shell.started[1].program, editor);
    EXPECT_TRUE(dialogs.openRequests.empty());
}

TEST_F(ExternalProgramsTest, RemovedEditorIsChosenStoredAndStartedInTheSameClick) {
    writeSettingsWith({Setting("ImageEditor", data.file("removed editor"))});
    frmMain& w = start();
    const QString image = show(w);
    // Chosen with "Browse Image", which leaves its file name behind.
    dialogs.expectOpenFile("Select New Image", image);
    w.cbBrowseImage_Click();
    w.WaitForIdle();
    const QString chosen = FromCorePath(editorFile("new editor"));
    dialogs.expectOpenFile(kEditorTitle, chosen);
    w.cbEditImage_Click();
    w.WaitForIdle();

    ASSERT_EQ(dialogs.openRequests.size(), 2u);
    const desktop::FileOpenRequest asked = dialogs.openRequests[1];
    EXPECT_EQ(asked.fileName, "");
#ifdef _WIN32
    EXPECT_EQ(asked.filter, "Applications|*.exe");
#else
    EXPECT_EQ(asked.filter, "Applications|*");
    EXPECT_TRUE(asked.executablesOnly);
#endif
    EXPECT_NE(settingsText().find("\r\nImageEditor=" + chosen.toStdString()), std::string::npos)
        << settingsText();
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.started[0].program, chosen);
    EXPECT_EQ(shell.started[0].arguments, QStringList({image}));

    // The chosen editor exists now, so no other is offered, and it is the one that starts.
    w.cbEditImage_Click();
    w.WaitForIdle();
    EXPECT_EQ(dialogs.openRequests.size(), 2u);
    ASSERT_EQ(shell.started.size(), 2u);
    EXPECT_EQ(shell.started[1].program, chosen);

    // The next "Browse Image" starts at the current image, listing every file again.
    const desktop::FileOpenRequest browse = nextBrowse();
    EXPECT_EQ(browse.fileName, image);
    EXPECT_FALSE(browse.executablesOnly);
}

// A cancel stores nothing, keeps the field as it was and starts nothing.
class EditorDialogCancelled : public ExternalProgramsTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(EditorDialogCancelled, ChangesNothingAndStartsNothing) {
    const bool stored = GetParam();
    const std::filesystem::path removed = data.file("removed editor");
    writeSettingsWith(stored ? std::vector<std::string>{Setting("ImageEditor", removed)}
                             : std::vector<std::string>{});
    frmMain& w = start();
    const std::string before = settingsText();
    const QString image = show(w);
    dialogs.expectOpenFile(kEditorTitle, std::nullopt);
    w.cbEditImage_Click();
    w.WaitForIdle();

    EXPECT_EQ(settingsText(), before);
    EXPECT_TRUE(shell.started.empty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(nextBrowse().fileName, image);

    // The editor is still the one it was: the stored one, which starts once it is back; or
    // none, so that one stored meanwhile is read and starts.
    QString next;
    if (stored) {
        testing_support::WriteBytes(removed, "#!/bin/sh\n");
        MakeExecutable(removed);
        next = FromCorePath(removed);
    } else {
        next = FromCorePath(editorFile("editor"));
        writeSettingsWith({Setting("ImageEditor", editorFile("editor"))});
    }
    w.cbEditImage_Click();
    w.WaitForIdle();
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.started[0].program, next);
}

INSTANTIATE_TEST_SUITE_P(StoredOrNot, EditorDialogCancelled, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "StoredEditorRemoved" : "NoEditorStored";
                         });

TEST_F(ExternalProgramsTest, AViewerThatTheDesktopFindsNoneForLaterIsReported) {
    writeSettingsWith({});
    frmMain& w = start();
    const QString image = show(w);
    QTest::mouseClick(ui(w).cbOpenImage, Qt::LeftButton);
    w.WaitForIdle();
    ASSERT_EQ(shell.lateFailures.size(), 1u);
    dialogs.expectError({"Could not open \"" + image + "\"", "no program that could open it"});
    shell.lateFailures[0](QStringLiteral("The desktop has no program that could open it"));
}

#ifndef _WIN32
// The desktop's opener itself, stood in for by a script of that name on the search path: what
// it is handed, and what its answer makes the window say.
class DesktopOpenerTest : public ExternalProgramsTest {
protected:
    void SetUp() override {
        ExternalProgramsTest::SetUp();
        previousPath = qgetenv("PATH");
        programs = data.folder("opener");
        qputenv("PATH", QByteArray::fromStdString(programs));
    }
    void TearDown() override {
        qputenv("PATH", previousPath);
        ExternalProgramsTest::TearDown();
    }
    // An xdg-open that writes its argument down and ends with the exit code.
    void opener(int exitCode) const {
        const std::filesystem::path path = files::JoinPath(programs, "xdg-open");
        testing_support::WriteBytes(
            path, "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$1\" > '" +
                      files::JoinPath(programs, "argument.part").native() + "'\nmv '" +
                      files::JoinPath(programs, "argument.part").native() + "' '" +
                      files::JoinPath(programs, "argument").native() + "'\nexit " +
                      std::to_string(exitCode) + "\n");
        MakeExecutable(path);
    }
    std::string argument() const {
        const std::string path = files::JoinPath(programs, "argument");
        EXPECT_TRUE(QTest::qWaitFor([&] { return files::FileExists(path); }, 30000));
        return files::FileExists(path) ? testing_support::ReadBytes(path) : std::string();
    }

    QByteArray previousPath;
    std::filesystem::path programs;
};

TEST_F(DesktopOpenerTest, IsHandedTheImageAsAFileUrlSpeltFromItsBytes) {
    opener(0);
    writeSettingsWith({});
    frmMain& w = startOnDesktop();
    // A name that is not UTF-8, written by its bytes.
    const std::filesystem::path folder = data.folder("new images");
    testing_support::WriteJpeg(files::JoinPath(folder, "caf\xE9 #1.jpg"), 8, 8);
    const QString image = files::FromCorePath(files::JoinPath(folder, "caf\xE9 #1.jpg"));
    w.LoadImage(image);
    w.WaitForIdle();
    w.cbOpenImage_Click();
    w.WaitForIdle();
    QByteArray expected = QByteArray::fromStdString(files::ToCorePath(image));
    EXPECT_EQ(argument(), "file://" + expected.toPercentEncoding("/").toStdString());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// Arguments reach a program as UTF-8 text here, which cannot spell a name that is not: rather
// than hand the editor the name of another file, nothing is started and the user is told.
TEST_F(ExternalProgramsTest, AnImageWhoseNameIsNotTextIsNotHandedToTheEditor) {
    const std::string marker = data.file("started");
    writeSettingsWith(
        {Setting("ImageEditor", editorFile("editor", "#!/bin/sh\n: > '" + marker + "'\n"))});
    frmMain& w = startOnDesktop();
    const std::filesystem::path folder = data.folder("new images");
    testing_support::WriteJpeg(files::JoinPath(folder, "caf\xE9.jpg"), 8, 8);
    w.LoadImage(files::FromCorePath(files::JoinPath(folder, "caf\xE9.jpg")));
    w.WaitForIdle();
    dialogs.expectError(
        {"Could not start the image editor", "cannot be handed to another program"});
    w.cbEditImage_Click();
    w.WaitForIdle();
    EXPECT_FALSE(files::FileExists(marker));
}

TEST_F(DesktopOpenerTest, ThatFindsNoProgramIsReportedNamingTheImage) {
    opener(3);
    writeSettingsWith({});
    frmMain& w = startOnDesktop();
    const QString image = show(w);
    dialogs.expectError({"Could not open \"" + image + "\"", "no program that could open it"});
    w.cbOpenImage_Click();
    w.WaitForIdle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.errors.isEmpty(); }, 30000))
        << "the opener's answer was never told";
}

TEST_F(DesktopOpenerTest, ThatIsMissingIsReportedAtOnce) {
    writeSettingsWith({});
    frmMain& w = startOnDesktop();
    const QString image = show(w);
    dialogs.expectError({"Could not open \"" + image + "\"", "could not be started"});
    w.cbOpenImage_Click();
    w.WaitForIdle();
}
#else
// A file type of the test's own in the user's part of the registry, opened by the stand-in
// program the way Windows opens a photo with its viewer; gone again with the test.
class RegisteredFileType {
public:
    RegisteredFileType(const std::wstring& suffix, const std::filesystem::path& program)
        : suffix_(suffix) {
        const std::wstring command =
            L"\"" + std::filesystem::path(program).wstring() + L"\" \"%1\"";
        roots_.push_back(HKEY_CURRENT_USER);
        write(HKEY_CURRENT_USER, command);
        // Windows reads the user's classes over the machine's; wine 8 reads only the machine's,
        // which every user may write there.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, suffix_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
        } else {
            roots_.push_back(HKEY_LOCAL_MACHINE);
            write(HKEY_LOCAL_MACHINE, command);
        }
    }
    ~RegisteredFileType() {
        for (HKEY root : roots_) {
            RegDeleteTreeW(root, (kClasses + suffix_).c_str());
            RegDeleteTreeW(root, (kClasses + kType).c_str());
        }
    }
    RegisteredFileType(const RegisteredFileType&) = delete;
    RegisteredFileType& operator=(const RegisteredFileType&) = delete;

private:
    inline static const std::wstring kClasses = L"Software\\Classes\\";
    inline static const std::wstring kType = L"Lunetra.TestViewer";

    void write(HKEY root, const std::wstring& command) const {
        set(root, kClasses + suffix_, kType);
        set(root, kClasses + kType + L"\\shell\\open\\command", command);
    }
    static void set(HKEY root, const std::wstring& key, const std::wstring& value) {
        const LSTATUS status =
            RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        EXPECT_EQ(status, ERROR_SUCCESS) << "cannot register the test's file type";
    }
    std::wstring suffix_;
    std::vector<HKEY> roots_;
};

TEST_F(ExternalProgramsTest, TheViewerWindowsAssociatesIsHandedThePhotoAsOneArgument) {
    const RegisteredFileType type(L".lunetra-test", standIn("viewer"));
    data.write("release", "");
    writeSettingsWith({});
    frmMain& w = startOnDesktop();
    const QString image = show(w, QStringLiteral("my 'best' photo & 100%.lunetra-test"));
    w.cbOpenImage_Click();
    w.WaitForIdle();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_EQ(handed(), std::vector<std::string>{files::Utf8Of(files::ToCorePath(image))});
}

TEST_F(ExternalProgramsTest, AFileTypeWindowsHasNoViewerForIsToldNamingThePhoto) {
    writeSettingsWith({});
    frmMain& w = startOnDesktop();
    const QString image = show(w, QStringLiteral("photo.lunetra-unknown"));
    dialogs.expectError({"Could not open \"" + image + "\"", "no program that could open it"});
    w.cbOpenImage_Click();
    w.WaitForIdle();
}
#endif

// An editor file that the system refuses to run: the message names it and the reason.
struct UnstartableEditor {
    const char* label;
    const char* file;
    const char* content;
    bool executable;
    const char* reason;
};

class EditorThatCannotStart : public ExternalProgramsTest,
                              public ::testing::WithParamInterface<UnstartableEditor> {};

TEST_P(EditorThatCannotStart, IsReportedWithItsReason) {
    const UnstartableEditor& editor = GetParam();
    const std::filesystem::path path = data.file(editor.file);
    testing_support::WriteBytes(path, editor.content);
    if (editor.executable) {
        MakeExecutable(path);
    }
    writeSettingsWith({Setting("ImageEditor", path)});
    frmMain& w = startOnDesktop();
    show(w);
    dialogs.expectError({"\"" + FromCorePath(path) + "\"", editor.reason});
    w.cbEditImage_Click();
    w.WaitForIdle();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_FALSE(dialogs.errors[0].contains("exec")) << dialogs.errors[0].toStdString();
}

const UnstartableEditor kUnstartableEditors[] = {
#ifdef _WIN32
    {"NotAProgram", "editor.exe", "\x01\x02 photo notes", true, "Exec format error"},
    // Run by the command interpreter, which would take a photo's "&" for its own.
    {"BatchFile", "editor.cmd", "@echo off\r\n", true, "batch file"},
#else
    {"NotExecutable", "editor", "#!/bin/sh\n", false, "Permission denied"},
    {"NotAProgram", "editor", "\x01\x02 photo notes", true, "Exec format error"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Kinds, EditorThatCannotStart, ::testing::ValuesIn(kUnstartableEditors),
                         [](const auto& info) { return std::string(info.param.label); });

void PrintTo(const UnstartableEditor& c, std::ostream* out) {
    *out << c.label;
}

// The program's working folder is a folder of the test's own.
class InWorkingFolder : public ExternalProgramsTest {
protected:
    void SetUp() override {
        ExternalProgramsTest::SetUp();
        workingFolder = data.folder("working");
        previousFolder = QDir::currentPath();
        QDir::setCurrent(FromCorePath(workingFolder));
    }
    void TearDown() override {
        QDir::setCurrent(previousFolder);
        ExternalProgramsTest::TearDown();
    }

    std::filesystem::path workingFolder;
    QString previousFolder;
};

// Paths given relative to the working folder (settings written by hand, say) reach the shell in
// full: a bare editor name would be looked up on the search path and could start another
// program, and a relative image name could be taken for an option. '@' stands for the working
// folder.
struct RelativeCase {
    const char* name;
    const char* editor;      // as stored
    const char* lastFolder;  // as stored: the folder the list shows and the image comes from
    const char* image;
    const char* program;  // what the shell is given
    const char* argument;
};

void PrintTo(const RelativeCase& c, std::ostream* out) {
    *out << c.name << " (editor \"" << c.editor << "\", folder \"" << c.lastFolder << "\")";
}

class RelativePaths : public InWorkingFolder, public ::testing::WithParamInterface<RelativeCase> {
protected:
    QString expand(const char* text) const {
        QString expanded = QString::fromUtf8(text);
        expanded.replace(QLatin1Char('@'), FromCorePath(workingFolder));
        return QDir::toNativeSeparators(expanded);
    }
};

TEST_P(RelativePaths, ReachTheShellInFull) {
    const RelativeCase& c = GetParam();
    data.folder("working/programs");
    for (const char* editor : {"editor", "programs/editor"}) {
        const std::filesystem::path file = files::JoinPath(workingFolder, editor);
        testing_support::WriteBytes(file, "#!/bin/sh\n");
        MakeExecutable(file);
    }
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    ASSERT_TRUE(photo.save(
        FromCorePath(data.folder("working/new images")) + u'/' + QString::fromUtf8(c.image),
        "JPEG"));
    writeSettingsWith({Setting("ImageEditor", expand(c.editor).toStdString()),
                       std::string("LastFolder=") + expand(c.lastFolder).toStdString()});
    frmMain& w = start();
    ASSERT_EQ(ui(w).FileListImages->ListCount(), 1);
    ui(w).FileListImages->setCurrentRow(0);
    w.FileListImages_Click();
    w.WaitForIdle();
    w.WaitForIdle();

    w.cbEditImage_Click();
    w.WaitForIdle();
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.started[0].program, expand(c.program));
    EXPECT_EQ(shell.started[0].arguments, QStringList({expand(c.argument)}));
}

INSTANTIATE_TEST_SUITE_P(
    Stored, RelativePaths,
    ::testing::Values(RelativeCase{"BareEditorName", "editor", "@/new images", "photo.jpg",
                                   "@/editor", "@/new images/photo.jpg"},
                      RelativeCase{"EditorInASubFolder", "programs/editor", "@/new images",
                                   "photo.jpg", "@/programs/editor", "@/new images/photo.jpg"},
                      RelativeCase{"RelativeImageFolder", "@/editor", "new images", "photo.jpg",
                                   "@/editor", "@/new images/photo.jpg"},
                      RelativeCase{"ImageNamedLikeAnOption", "./editor", "./new images", "-rf.jpg",
                                   "@/editor", "@/new images/-rf.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real editor started through the desktop shell: the stand-in program, which waits to be
// released and then writes down each argument it was given. Anything a shell ran would land in
// the working folder.
class RealEditorTest : public InWorkingFolder, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealEditorTest, ImagePathArrivesAsExactlyOneArgument) {
    writeSettingsWith({Setting("ImageEditor", standIn("image editor"))});
    frmMain& w = startOnDesktop();
    const QString image = show(w, QString::fromUtf8(GetParam()));

    w.cbEditImage_Click();
    w.WaitForIdle();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    // The click came back while the editor still runs.
    EXPECT_FALSE(data.exists("arguments"));
    data.write("release", "");
    EXPECT_EQ(handed(), std::vector<std::string>{files::Utf8Of(files::ToCorePath(image))});

    for (const std::filesystem::path& folder :
         {std::filesystem::path(workingFolder), data.path(), data.file("new images"),
          data.file("programs"), program.path()}) {
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::path(files::JoinPath(folder, "pwned"))))
            << "something else ran in " << folder;
    }
}

// Names that a shell, POSIX or Windows', would take apart or run.
const char* const kShellNames[] = {
    "photo with blanks.jpg",
    "it's me.jpg",
    "$(touch pwned).jpg",
    "`touch pwned`.jpg",
    "-rf.jpg",
#ifdef _WIN32
    "a & copy nul pwned & b.jpg",
    "%COMSPEC% ^& copy nul pwned.jpg",
    "\xc3\xa9t\xc3\xa9 (1) & copy nul pwned.jpg",
#else
    "say \"cheese\".jpg",
    "a\";touch pwned;\".jpg",
    "a\" & touch pwned & \".jpg",
    "\xc3\xa9t\xc3\xa9 | touch pwned.jpg",
#endif
};

INSTANTIATE_TEST_SUITE_P(Names, RealEditorTest, ::testing::ValuesIn(kShellNames),
                         [](const auto& info) { return "Name" + std::to_string(info.index); });

// The editor dialog, the real one, as the window sets it up: it lets the person move through
// folders and offers only files that can be run.
TEST(EditorDialog, OffersFoldersAndProgramsOnly) {
    TempFolder folder;
    folder.folder("sub folder");
    folder.write("photo.jpg", "not a program");
    const std::string editor = "gimp" + kProgramSuffix;
    folder.write(editor, "#!/bin/sh\n");
    MakeExecutable(folder.file(editor));

    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // The file model fills in from a thread of its own.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 2; }, 5000));
        QTest::qWait(100);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        dialog->reject();
    });
    desktop::QtDialogs qt;
    desktop::CommonDialog dialog(qt, nullptr);
    external_programs::PrepareEditorDialog(dialog);
    dialog.FileName = FromCorePath(folder.file(editor));
    EXPECT_FALSE(dialog.ShowOpen());
    listed.sort();
    EXPECT_EQ(listed, QStringList({FromCorePath(editor), "sub folder"}));
}

}  // namespace
