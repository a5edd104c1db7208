#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "files/file_system.h"
#include "files/paths.h"
#include "tests/support/failing_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using files::FileError;
using testing_support::TempFolder;
using testing_support::UnchangeableFile;

class FileSystem : public ::testing::Test {
protected:
    // Every file in the folder and its bytes: a failed operation must leave this as it was.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const std::string& name : temp.list()) {
            if (fs::is_regular_file(files::ToPath(temp.file(name)))) {
                files[name] = temp.read(name);
            } else {
                files[name] = "<not a file>";
            }
        }
        return files;
    }

    TempFolder temp;
};

TEST_F(FileSystem, ExistenceTellsFilesFromFolders) {
    temp.write("a.jpg", "x");
    EXPECT_TRUE(files::FileExists(temp.file("a.jpg")));
    EXPECT_FALSE(files::FolderExists(temp.file("a.jpg")));
    EXPECT_TRUE(files::FolderExists(temp.path()));
    EXPECT_FALSE(files::FileExists(temp.path()));
    EXPECT_FALSE(files::FileExists(temp.file("missing.jpg")));
    EXPECT_FALSE(files::FolderExists(temp.file("missing")));
    EXPECT_FALSE(files::FileExists(""));
    EXPECT_FALSE(files::FolderExists(""));
}

TEST_F(FileSystem, CopyCreatesOrReplacesWithoutAQuestion) {
    const std::string photo(300 * 1024, '\xD8');  // more than one read of the copy loop
    temp.write("new.jpg", photo);
    files::CopyFile(temp.file("new.jpg"), temp.file("copy.jpg"));
    EXPECT_EQ(temp.read("copy.jpg"), photo);

    temp.write("old.jpg", "an older and longer photo");
    files::CopyFile(temp.file("new.jpg"), temp.file("old.jpg"));
    EXPECT_EQ(temp.read("old.jpg"), photo);
    EXPECT_EQ(temp.read("new.jpg"), photo);
    EXPECT_EQ(temp.list(), (std::vector<std::string>{"copy.jpg", "new.jpg", "old.jpg"}));
}

TEST_F(FileSystem, CopyOfAnEmptyFile) {
    temp.write("empty.jpg", "");
    temp.write("old.jpg", "old");
    files::CopyFile(temp.file("empty.jpg"), temp.file("old.jpg"));
    EXPECT_EQ(temp.read("old.jpg"), "");
}

// File names beyond ASCII reach the system whole: on Windows through UTF-16, never the ANSI
// code page, which could not hold all of these.
TEST_F(FileSystem, NonAsciiNamesAreCopiedComparedAndDeleted) {
    const std::string name = "M\xC3\xBCller \xC5\x81ukasz \xE6\x9D\xB1.jpg";
    const std::string newFile = files::JoinPath(temp.folder("new"), name);
    const std::string oldFile = files::JoinPath(temp.folder("heads"), name);
    testing_support::WriteBytes(newFile, "the new photo");
    testing_support::WriteBytes(oldFile, "old");
    ASSERT_TRUE(files::FileExists(oldFile));

    files::CopyFile(newFile, oldFile);
    EXPECT_EQ(testing_support::ReadBytes(oldFile), "the new photo");
    EXPECT_EQ(files::FileSize(oldFile), files::FileSize(newFile));
    EXPECT_EQ(temp.list("heads"), std::vector<std::string>{name});

    files::DeleteFile(newFile);
    EXPECT_FALSE(files::FileExists(newFile));
    EXPECT_TRUE(temp.list("new").empty());
}

TEST_F(FileSystem, SizeWriteTimeAndWholeFile) {
    temp.write("a.jpg", std::string("\0\r\n\xFF", 4));
    EXPECT_EQ(files::FileSize(temp.file("a.jpg")), 4u);
    EXPECT_EQ(files::ReadWholeFile(temp.file("a.jpg")), std::string("\0\r\n\xFF", 4));
    // A time the file system's own clock would never give by chance: 2001-09-09 01:46:40 UTC.
    const auto written = std::chrono::sys_seconds(std::chrono::seconds(1'000'000'000));
    fs::last_write_time(files::ToPath(temp.file("a.jpg")),
                        std::chrono::file_clock::from_sys(written));
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(files::LastWriteTime(temp.file("a.jpg"))),
              written);
}

TEST_F(FileSystem, DeleteRemovesTheFileForGood) {
    temp.write("a.jpg", "x");
    files::DeleteFile(temp.file("a.jpg"));
    EXPECT_TRUE(temp.list().empty());
}

#ifndef _WIN32
TEST_F(FileSystem, AReplacedFileKeepsItsPermissions) {
    temp.write("new.jpg", "new");
    temp.write("old.jpg", "old");
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(files::ToPath(temp.file("new.jpg")), fs::perms::owner_all);
    fs::permissions(files::ToPath(temp.file("old.jpg")), kept);
    files::CopyFile(temp.file("new.jpg"), temp.file("old.jpg"));
    EXPECT_EQ(temp.read("old.jpg"), "new");
    EXPECT_EQ(fs::status(files::ToPath(temp.file("old.jpg"))).permissions(), kept);
}
#endif

// The failures: each leaves every file as it was, adds no temporary file, and names the file and
// the reason.
enum class Reason { Missing, Refused, InUse, SameFile, NotAFile };

// What a case holds on to while it runs.
struct Holds {
    std::unique_ptr<UnchangeableFile> lock;
    std::unique_ptr<testing_support::FileInUse> inUse;
};

struct Failure {
    const char* name;
    // Sets up the folder; returns why the case cannot be set up here, or empty text.
    std::function<std::string(const TempFolder&, Holds&)> prepare;
    std::function<void(const TempFolder&)> act;
    Reason reason;
    const char* namedFile;  // the file that the failure names
};

void PrintTo(const Failure& c, std::ostream* out) {
    *out << c.name;
}

bool Matches(const std::error_code& code, Reason reason) {
    switch (reason) {
        case Reason::Missing:
            return code == std::errc::no_such_file_or_directory;
        case Reason::Refused:
            return code == std::errc::operation_not_permitted ||
                   code == std::errc::permission_denied;
        case Reason::InUse:
            return code == std::errc::device_or_resource_busy ||
                   code == std::errc::permission_denied;
        case Reason::SameFile:
            return code == FileError::SameFile;
        case Reason::NotAFile:
            return code == FileError::NotAFile;
    }
    return false;
}

std::string Photos(const TempFolder& temp, Holds&) {
    temp.write("new.jpg", "the new photo");
    temp.write("old.jpg", "the old photo");
    return {};
}

std::string LockOld(const TempFolder& temp, Holds& holds) {
    Photos(temp, holds);
    std::string whyNot;
    holds.lock = UnchangeableFile::Make(temp.file("old.jpg"), whyNot);
    return whyNot;
}

std::string OpenOld(const TempFolder& temp, Holds& holds) {
    Photos(temp, holds);
    std::string whyNot;
    holds.inUse = testing_support::FileInUse::Make(temp.file("old.jpg"), whyNot);
    return whyNot;
}

std::string LinkOld(const TempFolder& temp, bool hard) {
    temp.write("old.jpg", "the old photo");
    std::error_code error;
    const fs::path target = files::ToPath(temp.file("old.jpg"));
    const fs::path link = files::ToPath(temp.file("link.jpg"));
    if (hard) {
        fs::create_hard_link(target, link, error);
    } else {
        fs::create_symlink(target, link, error);
    }
    return error ? "cannot make a link: " + error.message() : std::string();
}

void CopyOntoOld(const TempFolder& temp, const char* source) {
    files::CopyFile(temp.file(source), temp.file("old.jpg"));
}

class FileSystemFailures : public FileSystem, public ::testing::WithParamInterface<Failure> {};

TEST_P(FileSystemFailures, LeaveEverythingAsItWas) {
    const Failure& c = GetParam();
    Holds holds;
    if (const std::string whyNot = c.prepare(temp, holds); !whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    const auto before = snapshot();
    try {
        c.act(temp);
        ADD_FAILURE() << "no failure reported";
    } catch (const fs::filesystem_error& failure) {
        EXPECT_TRUE(Matches(failure.code(), c.reason)) << failure.code().message();
        EXPECT_FALSE(failure.code().message().empty());
        const fs::path named = files::ToPath(temp.file(c.namedFile));
        EXPECT_TRUE(failure.path1() == named || failure.path2() == named) << failure.what();
    }
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileSystemFailures,
    ::testing::Values(
        Failure{"CopyOfAMissingSource", Photos,
                [](const TempFolder& t) { CopyOntoOld(t, "missing.jpg"); }, Reason::Missing,
                "missing.jpg"},
        Failure{"CopyIntoAMissingFolder", Photos,
                [](const TempFolder& t) {
                    files::CopyFile(t.file("new.jpg"),
                                       files::JoinPath(t.file("missing"), "new.jpg"));
                },
                Reason::Missing, "missing/new.jpg"},
        Failure{"CopyOntoAnUnchangeableFile", LockOld,
                [](const TempFolder& t) { CopyOntoOld(t, "new.jpg"); }, Reason::Refused, "old.jpg"},
        Failure{"CopyOntoAFolder",
                [](const TempFolder& t, Holds& holds) {
                    Photos(t, holds);
                    t.folder("folder.jpg");
                    return std::string();
                },
                [](const TempFolder& t) {
                    files::CopyFile(t.file("new.jpg"), t.file("folder.jpg"));
                },
                Reason::NotAFile, "folder.jpg"},
        Failure{"CopyOntoItself", Photos, [](const TempFolder& t) { CopyOntoOld(t, "old.jpg"); },
                Reason::SameFile, "old.jpg"},
        Failure{"CopyOntoItsHardLink", [](const TempFolder& t, Holds&) { return LinkOld(t, true); },
                [](const TempFolder& t) { CopyOntoOld(t, "link.jpg"); }, Reason::SameFile,
                "old.jpg"},
        Failure{"CopyOntoItsSymbolicLink",
                [](const TempFolder& t, Holds&) { return LinkOld(t, false); },
                [](const TempFolder& t) { CopyOntoOld(t, "link.jpg"); }, Reason::SameFile,
                "old.jpg"},
        Failure{"DeleteOfAnUnchangeableFile", LockOld,
                [](const TempFolder& t) { files::DeleteFile(t.file("old.jpg")); },
                Reason::Refused, "old.jpg"},
        Failure{"CopyOntoAFileInUse", OpenOld,
                [](const TempFolder& t) { CopyOntoOld(t, "new.jpg"); }, Reason::InUse, "old.jpg"},
        Failure{"DeleteOfAFileInUse", OpenOld,
                [](const TempFolder& t) { files::DeleteFile(t.file("old.jpg")); }, Reason::InUse,
                "old.jpg"},
        Failure{"DeleteOfAMissingFile", Photos,
                [](const TempFolder& t) { files::DeleteFile(t.file("missing.jpg")); },
                Reason::Missing, "missing.jpg"},
        Failure{"DeleteOfAFolder",
                [](const TempFolder& t, Holds&) {
                    t.folder("folder.jpg");
                    return std::string();
                },
                [](const TempFolder& t) { files::DeleteFile(t.file("folder.jpg")); },
                Reason::NotAFile, "folder.jpg"},
        Failure{"SizeOfAMissingFile", Photos,
                [](const TempFolder& t) { files::FileSize(t.file("missing.jpg")); },
                Reason::Missing, "missing.jpg"},
        Failure{"WriteTimeOfAMissingFile", Photos,
                [](const TempFolder& t) { files::LastWriteTime(t.file("missing.jpg")); },
                Reason::Missing, "missing.jpg"},
        Failure{"ReadOfAMissingFile", Photos,
                [](const TempFolder& t) { files::ReadWholeFile(t.file("missing.jpg")); },
                Reason::Missing, "missing.jpg"},
        Failure{"WriteOntoAnUnchangeableFile", LockOld,
                [](const TempFolder& t) {
                    files::WriteFileAtomically(t.file("old.jpg"), "new text");
                },
                Reason::Refused, "old.jpg"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST_F(FileSystem, CopyOntoAFullDiskLeavesTheOldFileWhole) {
    const std::string photo(512 * 1024, 'n');
    temp.write("new.jpg", photo);
    const std::string disk = temp.folder("disk");
    FULL_DISK_OR_SKIP(full, disk, 64 * 1024);
    const std::string old = files::JoinPath(disk, "new.jpg");
    testing_support::WriteBytes(old, "the old photo");

    try {
        files::CopyFile(temp.file("new.jpg"), old);
        ADD_FAILURE() << "a copy onto a full disk reported success";
    } catch (const fs::filesystem_error& failure) {
        EXPECT_TRUE(failure.code() == std::errc::no_space_on_device ||
                    failure.code() == std::errc::file_too_large)
            << failure.what();
        EXPECT_EQ(failure.path1(), files::ToPath(old)) << failure.what();
    }
    EXPECT_EQ(testing_support::ReadBytes(old), "the old photo");
    EXPECT_EQ(temp.list("disk"), std::vector<std::string>{"new.jpg"});
}

TEST_F(FileSystem, ListFilesGivesTheFilesOfOneKindSortedLetterCaseAside) {
    for (const char* name : {"b.jpg", "A2.JPG", "c.Jpg", "a1.jpg", "d.jpeg", "e.png", "jpg"}) {
        temp.write(name, "x");
    }
    temp.folder("folder.jpg");
    const std::vector<std::string> expected = {"a1.jpg", "A2.JPG", "b.jpg", "c.Jpg"};
#ifndef _WIN32
    temp.write(".hidden.jpg", "x");  // on Windows the hidden attribute hides, not the name
#endif
    EXPECT_EQ(files::ListFiles(temp.path(), ".jpg"), expected);
    EXPECT_TRUE(files::ListFiles(temp.folder("empty"), ".jpg").empty());
    EXPECT_THROW(files::ListFiles(temp.file("gone"), ".jpg"), fs::filesystem_error);
}

}  // namespace
