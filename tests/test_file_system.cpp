/*
 * Runs the file functions (copy, delete, whole read, atomic write, listing, identity) against real
 * files in a temporary folder. The fixture gives each test a folder of its own, and the tests
 * check the bytes, the exact listing and the error thrown, so a leftover temporary file shows up
 * as well as a wrong byte. Failing operations run from one table: a row prepares the folder, its
 * state is recorded, the operation must throw a fitting error, and the state must then be
 * unchanged. Several tests skip themselves, giving the reason, where the platform, the user's
 * rights or the file system cannot produce the situation.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "files/file_system.h"
#include "files/paths.h"
#include "files/same_contents.h"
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
        // Keyed by name, so two snapshots compare equal only if the same names hold the same
        // bytes. A file added, removed or renamed makes them differ too.
        std::map<std::string, std::string> files;
        for (const std::string& name : temp.list()) {
            // Follows links: a link to a regular file is recorded with that file's bytes, while a
            // folder, a pipe, a socket or a link to a device fails the test and is never opened.
            // Opening a pipe that has no writer would hang the test.
            if (fs::is_regular_file(fs::path(temp.file(name)))) {
                files[name] = temp.read(name);
            } else {
                files[name] = "<not a file>";
            }
        }
        return files;
    }

    // googletest builds a new fixture object for every test, so no test sees files that another
    // one left.
    TempFolder temp;
};

// A name that exists as the other kind, a missing name and an empty path all answer false; none of
// them may throw.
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
    // The whole listing is compared, not just the copy's name, so a temporary file left beside the
    // photos fails the test.
    EXPECT_EQ(temp.list(), (std::vector<std::string>{"copy.jpg", "new.jpg", "old.jpg"}));
}

TEST_F(FileSystem, CopyOfAnEmptyFile) {
    temp.write("empty.jpg", "");
    temp.write("old.jpg", "old");
    // The destination must shrink to nothing: a copy that wrote its zero bytes over the old file
    // without cutting it would leave "old" in place.
    files::CopyFile(temp.file("empty.jpg"), temp.file("old.jpg"));
    EXPECT_EQ(temp.read("old.jpg"), "");
}

// File names beyond ASCII reach the system whole: on Windows through UTF-16, never the ANSI
// code page, which could not hold all of these.
TEST_F(FileSystem, NonAsciiNamesAreCopiedComparedAndDeleted) {
    // The name is spelled as UTF-8 bytes, so it does not depend on the encoding of this source. A
    // hex escape takes in every hex digit that follows it, so keep a character other than 0-9 and
    // a-f, or another escape, after each one.
    const std::string name = "M\xC3\xBCller \xC5\x81ukasz \xE6\x9D\xB1.jpg";
    const std::filesystem::path newFile =
        files::JoinPath(temp.folder("new"), testing_support::Utf8Path(name));
    const std::filesystem::path oldFile =
        files::JoinPath(temp.folder("heads"), testing_support::Utf8Path(name));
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

// A name that is not UTF-8 (on Windows: UTF-16 with a lone surrogate) beside the name it would
// turn into if it were taken for text (U+FFFD in its place): each is listed and acted on as
// itself.
TEST_F(FileSystem, ANameThatIsNoTextIsActedOnExactlyBesideItsTwin) {
#ifdef _WIN32
    // 0xDCE9 is a low surrogate, and no high surrogate stands before it, so the name has no valid
    // UTF-8 form.
    const std::filesystem::path odd = L"caf\xDCE9.jpg";
#else
    // In UTF-8 the byte 0xE9 opens a three-byte sequence, but a dot follows it instead of a
    // continuation byte.
    const std::filesystem::path odd = "caf\xE9.jpg";
#endif
    // EF BF BD is U+FFFD in UTF-8, the character that a lossy conversion puts where it cannot
    // decode. A conversion anywhere in the code under test would therefore land on this file
    // instead of the odd one.
    const std::filesystem::path twin = testing_support::Utf8Path("caf\xEF\xBF\xBD.jpg");
    const std::filesystem::path fresh = temp.folder("new");
    const std::filesystem::path heads = temp.folder("heads");
    try {
        // Some file systems refuse such a name outright. That is a limit of the machine and not a
        // failure of the code, hence the skip.
        testing_support::WriteBytes(files::JoinPath(fresh, odd), "the odd one");
    } catch (const std::exception& failure) {
        GTEST_SKIP() << "this file system takes no such name: " << failure.what();
    }
    testing_support::WriteBytes(files::JoinPath(fresh, twin), "its twin");
    testing_support::WriteBytes(files::JoinPath(heads, twin), "the twin's headshot");
    const auto listed = files::ListFiles(fresh, ".jpg");
    if (listed.size() != 2) {
        GTEST_SKIP() << "this file system keeps no such name apart from its twin";
    }
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), odd) != listed.end());

    // The twin already has a headshot in the destination folder. If the odd name were turned into
    // text on the way, this copy would overwrite it, which the two reads below tell apart.
    files::CopyFile(files::JoinPath(fresh, odd), files::JoinPath(heads, odd));
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(heads, odd)), "the odd one");
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(heads, twin)), "the twin's headshot");
    EXPECT_TRUE(files::SameContents(files::JoinPath(fresh, odd), files::JoinPath(heads, odd)));

    files::DeleteFile(files::JoinPath(fresh, odd));
    // Only the twin may remain. Had the deletion gone by the converted name, the twin would be
    // gone and the odd file still there.
    EXPECT_TRUE(files::ListFiles(fresh, ".jpg") == std::vector<std::filesystem::path>{twin});
}

TEST_F(FileSystem, SizeWriteTimeAndWholeFile) {
    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end. The carriage return and line feed must come back unchanged, so a read in text mode
    // would fail here.
    temp.write("a.jpg", std::string("\0\r\n\xFF", 4));
    EXPECT_EQ(files::FileSize(temp.file("a.jpg")), 4u);
    // The bound equals the size: exactly 4 bytes under a limit of 4 is still allowed.
    EXPECT_EQ(files::ReadWholeFile(temp.file("a.jpg"), 4), std::string("\0\r\n\xFF", 4));
    // A time the file system's own clock would never give by chance: 2001-09-09 01:46:40 UTC.
    const auto written = std::chrono::sys_seconds(std::chrono::seconds(1'000'000'000));
    fs::last_write_time(fs::path(temp.file("a.jpg")), std::chrono::file_clock::from_sys(written));
    // Rounded down to whole seconds, so a fraction that the conversion between clocks may add does
    // not matter.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(files::LastWriteTime(temp.file("a.jpg"))),
              written);
}

// A read never goes past its bound: a file one byte over it is refused, not cut short.
TEST_F(FileSystem, AWholeFileOverTheBoundIsRefused) {
    temp.write("big.jpg", std::string(200'000, 'x'));
    try {
        // The file has 200,000 bytes and the bound is 199,999, so a single byte too many must be
        // refused. The last check reads the same file with a bound of 200,000 and gets all of it.
        files::ReadWholeFile(temp.file("big.jpg"), 199'999);
        ADD_FAILURE() << "a file over the bound was read";
    } catch (const fs::filesystem_error& failure) {
        EXPECT_EQ(failure.code(), std::errc::file_too_large) << failure.what();
        EXPECT_EQ(failure.path1(), fs::path(temp.file("big.jpg")));
    }
    EXPECT_EQ(files::ReadWholeFile(temp.file("big.jpg"), 200'000).size(), 200'000u);
}

// A device where a photo should be (a link to /dev/zero, which never ends; on Windows a reserved
// name such as NUL, a device in any folder): whole-file reads, copies and comparisons refuse it
// at once, naming it, rather than reading for ever.
TEST_F(FileSystem, ADeviceIsRefusedWithoutBeingRead) {
    std::string whyNot;
    // An empty path means that no device can be made here, and whyNot then says why.
    const std::filesystem::path path = testing_support::MakeNotAFile(
        temp.file("odd.jpg"), testing_support::NotAFile::Device, whyNot);
    if (path.empty()) {
        GTEST_SKIP() << whyNot;
    }
    temp.write("new.jpg", "the new photo");
    // The lambdas hold path and temp by reference and run within this test, while both are alive.
    // Each entry reads the device by a different route, and its name goes into the trace so that a
    // failure tells which one it was.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"whole file", [&] { files::ReadWholeFile(path, 1 << 20); }},
        {"copy", [&] { files::CopyFile(path, temp.file("copy.jpg")); }},
        {"same contents", [&] { files::SameContents(path, temp.file("new.jpg")); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        try {
            read();
            ADD_FAILURE() << "no failure reported";
        } catch (const fs::filesystem_error& failure) {
            EXPECT_EQ(failure.code(), files::FileError::SpecialFile) << failure.what();
            // The error must name the device, also where the call takes a second, ordinary file.
            EXPECT_EQ(failure.path1(), fs::path(path)) << failure.what();
        }
    }
    // The refused copy must not leave a destination behind, not even an empty one.
    EXPECT_FALSE(files::FileExists(temp.file("copy.jpg")));
}

TEST_F(FileSystem, DeleteRemovesTheFileForGood) {
    temp.write("a.jpg", "x");
    files::DeleteFile(temp.file("a.jpg"));
    // An empty listing shows that the file was not merely renamed to something else in the same
    // folder.
    EXPECT_TRUE(temp.list().empty());
}

#ifndef _WIN32
// The two files start with different permissions, 0700 for the source and 0640 for the
// destination. The replaced file must still have 0640; 0700 would mean that the source's
// permissions came along with its bytes.
TEST_F(FileSystem, AReplacedFileKeepsItsPermissions) {
    temp.write("new.jpg", "new");
    temp.write("old.jpg", "old");
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(fs::path(temp.file("new.jpg")), fs::perms::owner_all);
    fs::permissions(fs::path(temp.file("old.jpg")), kept);
    files::CopyFile(temp.file("new.jpg"), temp.file("old.jpg"));
    EXPECT_EQ(temp.read("old.jpg"), "new");
    EXPECT_EQ(fs::status(fs::path(temp.file("old.jpg"))).permissions(), kept);
}
#endif

// The failures: each leaves every file as it was, adds no temporary file, and names the file and
// the reason.
enum class Reason { Missing, Refused, InUse, SameFile, NotAFile, Special };

// A file without any write permission (on Windows: with the read-only attribute) until the case
// ends, when it gets them back so that its folder can be removed.
class ReadOnly {
public:
    explicit ReadOnly(fs::path path) : path_(std::move(path)) {
        // Uses path_, since the parameter has already been moved from. Only the three write bits
        // go; the file stays readable, so the snapshots can still read it.
        fs::permissions(fs::path(path_),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    ~ReadOnly() {
        // A destructor must not throw, so the error is taken here and dropped. Only the owner's
        // write bit comes back, not those of the group and others.
        std::error_code ignored;
        fs::permissions(fs::path(path_), fs::perms::owner_write, fs::perm_options::add, ignored);
    }

private:
    fs::path path_;
};

// What a case holds on to while it runs.
struct Holds {
    // Each member undoes its hold on the file when it is destroyed, and stays null in the cases
    // that do not need it.
    std::unique_ptr<UnchangeableFile> lock;
    std::unique_ptr<testing_support::FileInUse> inUse;
    std::unique_ptr<ReadOnly> readOnly;
};

// One row of the table: how to set up the folder, the operation that must fail, and what its error
// has to say.
struct Failure {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    // Sets up the folder; returns why the case cannot be set up here, or empty text.
    std::function<std::string(const TempFolder&, Holds&)> prepare;
    // Must throw fs::filesystem_error; returning normally fails the case.
    std::function<void(const TempFolder&)> act;
    Reason reason;
    // Relative to the temporary folder, with forward slashes, as in "missing/new.jpg".
    const char* namedFile;  // the file that the failure names
};

// googletest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as Failure. Without it a failing case would be printed as the raw bytes of the
// struct.
void PrintTo(const Failure& c, std::ostream* out) {
    *out << c.name;
}

// Compares with portable std::errc conditions, so an errno value and a Windows error code both
// match through their category. The switch has no default, which lets a compiler warn when a new
// Reason is not handled.
bool Matches(const std::error_code& code, Reason reason) {
    switch (reason) {
        case Reason::Missing:
            return code == std::errc::no_such_file_or_directory;
        case Reason::Refused:
            // POSIX has two refusals, EPERM and EACCES. Which one comes depends on what forbids
            // the change, so either will do.
            return code == std::errc::operation_not_permitted ||
                   code == std::errc::permission_denied;
        case Reason::InUse:
            // Accepts a plain refusal as well as "busy", since not every system has a separate
            // answer for a file that someone holds open.
            return code == std::errc::device_or_resource_busy ||
                   code == std::errc::permission_denied;
        case Reason::SameFile:
            return code == FileError::SameFile;
        case Reason::NotAFile:
            return code == FileError::NotAFile;
        case Reason::Special:
            return code == FileError::SpecialFile;
    }
    // Reached only with a value outside the enum, as each case above returns.
    return false;
}

// The usual starting point: a new photo and an old one for it to replace. It cannot fail to set
// up, so it returns empty text, and it takes Holds only to fit Failure::prepare.
std::string Photos(const TempFolder& temp, Holds&) {
    temp.write("new.jpg", "the new photo");
    temp.write("old.jpg", "the old photo");
    return {};
}

// Makes old.jpg unchangeable through a helper. The photo must be written first, for it could not
// be written afterwards. The helper's reason is handed on: empty text lets the case run, anything
// else skips it.
std::string LockOld(const TempFolder& temp, Holds& holds) {
    Photos(temp, holds);
    std::string whyNot;
    holds.lock = UnchangeableFile::Make(temp.file("old.jpg"), whyNot);
    return whyNot;
}

// Read-only by its own permission bits, which refuse root as they refuse anyone: root's right to
// write everything must not turn a photo its owner protected into one that is replaced.
std::string ReadOnlyOld(const TempFolder& temp, Holds& holds) {
    Photos(temp, holds);
    // Comes after Photos, because old.jpg has to be written while it still has its write
    // permission.
    holds.readOnly = std::make_unique<ReadOnly>(temp.file("old.jpg"));
    return {};
}

// A pipe, a socket or a link to a device where a photo is expected: a copy must never replace
// the node with a file (as root, a link to /dev/null would otherwise replace /dev/null), a read
// must never wait for a pipe's writer, and a deletion must leave the link.
enum class Special { PipeLinkedAsOld, SocketAsOld, DeviceLinkedAsDev };

// Starts from the two photos and then puts a special node among them. In the pipe and socket cases
// the node takes the name old.jpg; in the device case old.jpg is a photo again and the link is
// dev.jpg.
std::string MakeSpecial(const TempFolder& temp, Holds& holds, Special kind) {
    Photos(temp, holds);
#ifdef _WIN32
    (void)kind;
    return "a Windows folder holds no pipes, sockets or links to devices";
#else
    const std::string old = temp.file("old.jpg");
    // Frees the name: neither create_symlink nor bind replaces a file that is already there.
    fs::remove(fs::path(old));
    switch (kind) {
        case Special::PipeLinkedAsOld:
            if (::mkfifo(temp.file("pipe").c_str(), 0644) != 0) {
                return std::string("cannot make a pipe: ") + std::strerror(errno);
            }
            // The target is relative, so it is resolved from the link's own folder and leads to
            // the pipe just made beside it.
            fs::create_symlink("pipe", fs::path(old));
            break;
        case Special::SocketAsOld: {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path has a fixed size and must also hold the closing zero. With the 108 bytes it
            // has on Linux, a path of 107 characters fits and one of 108 is turned away here,
            // before memcpy could write past the array.
            if (old.size() >= sizeof address.sun_path) {
                ::close(s);
                return "the temporary folder's path is too long for a socket";
            }
            // The extra byte is the closing zero of the path.
            std::memcpy(address.sun_path, old.c_str(), old.size() + 1);
            // bind is what creates the node in the folder. The node stays after the descriptor is
            // closed, so the case needs no open socket.
            const bool bound =
                ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(s);
            if (!bound) {
                return std::string("cannot make a socket: ") + std::strerror(errno);
            }
            break;
        }
        case Special::DeviceLinkedAsDev:
            // The photo removed above is written again, since this case needs an ordinary
            // destination next to the link.
            temp.write("old.jpg", "the old photo");
            fs::create_symlink("/dev/null", fs::path(temp.file("dev.jpg")));
            break;
    }
    return {};
#endif
}

// Like LockOld, but old.jpg is held in use rather than protected, for as long as holds lives.
std::string OpenOld(const TempFolder& temp, Holds& holds) {
    Photos(temp, holds);
    std::string whyNot;
    holds.inUse = testing_support::FileInUse::Make(temp.file("old.jpg"), whyNot);
    return whyNot;
}

// Gives one file two names, old.jpg and link.jpg, so that a copy between them has the same file at
// both ends although the paths differ.
std::string LinkOld(const TempFolder& temp, bool hard) {
    temp.write("old.jpg", "the old photo");
    std::error_code error;
    const fs::path target = fs::path(temp.file("old.jpg"));
    const fs::path link = fs::path(temp.file("link.jpg"));
    if (hard) {
        fs::create_hard_link(target, link, error);
    } else {
        fs::create_symlink(target, link, error);
    }
    // A file system without links, or a user who may not make them, turns into a reason to skip.
    return error ? "cannot make a link: " + error.message() : std::string();
}

// Source is a name in the temporary folder, and old.jpg is always the destination.
void CopyOntoOld(const TempFolder& temp, const char* source) {
    files::CopyFile(temp.file(source), temp.file("old.jpg"));
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that FileSystem already has.
class FileSystemFailures : public FileSystem, public ::testing::WithParamInterface<Failure> {};

// Runs one row of the table. The order matters: prepare, record, act, compare.
TEST_P(FileSystemFailures, LeaveEverythingAsItWas) {
    const Failure& c = GetParam();
    // A local variable, so its locks are released before the fixture's folder goes. They are still
    // in force while the second snapshot is taken.
    Holds holds;
    if (const std::string whyNot = c.prepare(temp, holds); !whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    // Taken after the preparation, so that links, pipes and folders made for the case count as
    // part of what must survive.
    const auto before = snapshot();
    try {
        c.act(temp);
        ADD_FAILURE() << "no failure reported";
    } catch (const fs::filesystem_error& failure) {
        // Only fs::filesystem_error is caught. An exception of another type leaves the test body,
        // and googletest reports it as a failure.
        EXPECT_TRUE(Matches(failure.code(), c.reason)) << failure.code().message();
        EXPECT_FALSE(failure.code().message().empty());
        const fs::path named = fs::path(temp.file(c.namedFile));
        // An operation on two files may put the one at fault in either place, so both are
        // accepted. An error that names neither file fails.
        EXPECT_TRUE(failure.path1() == named || failure.path2() == named) << failure.what();
    }
    // Catches a changed or missing file as well as a temporary file that the failed operation left
    // behind.
    EXPECT_EQ(snapshot(), before);
}

// Each row becomes a test of its own, named after the row by the function at the end, so it can be
// picked with a test filter and skipped without touching the others.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSystemFailures,
    ::testing::Values(
        Failure{"CopyOfAMissingSource", Photos,
                [](const TempFolder& t) { CopyOntoOld(t, "missing.jpg"); }, Reason::Missing,
                "missing.jpg"},
        Failure{"CopyIntoAMissingFolder", Photos,
                [](const TempFolder& t) {
                    // The source exists, so the "no such file" comes from the destination's
                    // folder, and the error has to name the destination.
                    files::CopyFile(t.file("new.jpg"),
                                    files::JoinPath(t.file("missing"), "new.jpg"));
                },
                Reason::Missing, "missing/new.jpg"},
        Failure{"CopyOntoAnUnchangeableFile", LockOld,
                [](const TempFolder& t) { CopyOntoOld(t, "new.jpg"); }, Reason::Refused, "old.jpg"},
        Failure{
            "CopyOntoAFolder",
            [](const TempFolder& t, Holds& holds) {
                Photos(t, holds);
                // A folder with a photo's name. It must not be replaced, nor may the photo be put
                // inside it.
                t.folder("folder.jpg");
                return std::string();
            },
            [](const TempFolder& t) { files::CopyFile(t.file("new.jpg"), t.file("folder.jpg")); },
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
                [](const TempFolder& t) { files::DeleteFile(t.file("old.jpg")); }, Reason::Refused,
                "old.jpg"},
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
                    // Photos are not needed. The snapshot holds just this folder, which must still
                    // be there after the refused deletion.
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
                [](const TempFolder& t) { files::ReadWholeFile(t.file("missing.jpg"), 1 << 20); },
                Reason::Missing, "missing.jpg"},
        Failure{
            "WriteOntoAnUnchangeableFile", LockOld,
            [](const TempFolder& t) { files::WriteFileAtomically(t.file("old.jpg"), "new text"); },
            Reason::Refused, "old.jpg"},
        Failure{"CopyOntoAReadOnlyFile", ReadOnlyOld,
                [](const TempFolder& t) { CopyOntoOld(t, "new.jpg"); }, Reason::Refused, "old.jpg"},
        Failure{"DeleteOfAReadOnlyFile", ReadOnlyOld,
                [](const TempFolder& t) { files::DeleteFile(t.file("old.jpg")); }, Reason::Refused,
                "old.jpg"},
        Failure{
            "WriteOntoAReadOnlyFile", ReadOnlyOld,
            [](const TempFolder& t) { files::WriteFileAtomically(t.file("old.jpg"), "new text"); },
            Reason::Refused, "old.jpg"},
        Failure{"CopyOntoALinkToAPipe",
                [](const TempFolder& t, Holds& h) {
                    // Following the link would write into the pipe, and renaming over it would
                    // destroy the link. The snapshot lists both names, old.jpg and pipe.
                    return MakeSpecial(t, h, Special::PipeLinkedAsOld);
                },
                [](const TempFolder& t) { CopyOntoOld(t, "new.jpg"); }, Reason::Special, "old.jpg"},
        Failure{
            "WriteOntoALinkToAPipe",
            [](const TempFolder& t, Holds& h) {
                // The atomic write must refuse the same node as the copy does.
                return MakeSpecial(t, h, Special::PipeLinkedAsOld);
            },
            [](const TempFolder& t) { files::WriteFileAtomically(t.file("old.jpg"), "new text"); },
            Reason::Special, "old.jpg"},
        Failure{"ReadOfAPipe",
                [](const TempFolder& t, Holds& h) {
                    // Nobody writes to this pipe, so a read that opened it in the ordinary way
                    // would hang the test instead of failing it.
                    return MakeSpecial(t, h, Special::PipeLinkedAsOld);
                },
                [](const TempFolder& t) { files::ReadWholeFile(t.file("old.jpg"), 1 << 20); },
                Reason::Special, "old.jpg"},
        Failure{"SizeOfAPipe",
                [](const TempFolder& t, Holds& h) {
                    // The size of a pipe says nothing about its content, so an error is expected
                    // and not a number such as 0.
                    return MakeSpecial(t, h, Special::PipeLinkedAsOld);
                },
                [](const TempFolder& t) { files::FileSize(t.file("old.jpg")); }, Reason::Special,
                "old.jpg"},
        Failure{"DeleteOfALinkToAPipe",
                [](const TempFolder& t, Holds& h) {
                    // Here the link itself is at stake: it must still exist after the refused
                    // deletion.
                    return MakeSpecial(t, h, Special::PipeLinkedAsOld);
                },
                [](const TempFolder& t) { files::DeleteFile(t.file("old.jpg")); }, Reason::Special,
                "old.jpg"},
        Failure{
            "CopyOntoASocket",
            [](const TempFolder& t, Holds& h) { return MakeSpecial(t, h, Special::SocketAsOld); },
            [](const TempFolder& t) { CopyOntoOld(t, "new.jpg"); }, Reason::Special, "old.jpg"},
        Failure{"CopyFromALinkToADevice",
                [](const TempFolder& t, Holds& h) {
                    // The device is the source this time. /dev/null reports its end at once, so a
                    // copy that did not refuse it would succeed and leave old.jpg empty.
                    return MakeSpecial(t, h, Special::DeviceLinkedAsDev);
                },
                [](const TempFolder& t) { CopyOntoOld(t, "dev.jpg"); }, Reason::Special, "dev.jpg"},
        Failure{"DeleteOfALinkToADevice",
                [](const TempFolder& t, Holds& h) {
                    // The error names dev.jpg, the link, and not the device it leads to.
                    return MakeSpecial(t, h, Special::DeviceLinkedAsDev);
                },
                [](const TempFolder& t) { files::DeleteFile(t.file("dev.jpg")); }, Reason::Special,
                "dev.jpg"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// The photo has 512 KB and the disk room for 64 KB, so the copy must fail on the way. The old
// photo must remain whole, with no partial temporary file beside it.
TEST_F(FileSystem, CopyOntoAFullDiskLeavesTheOldFileWhole) {
    const std::string photo(512 * 1024, 'n');
    temp.write("new.jpg", photo);
    const std::filesystem::path disk = temp.folder("disk");
    FULL_DISK_OR_SKIP(full, disk, 64 * 1024);
    const std::filesystem::path old = files::JoinPath(disk, "new.jpg");
    // Written once the limit is in force; its 13 bytes fit easily.
    testing_support::WriteBytes(old, "the old photo");

    try {
        files::CopyFile(temp.file("new.jpg"), old);
        ADD_FAILURE() << "a copy onto a full disk reported success";
    } catch (const fs::filesystem_error& failure) {
        // Writing past a limit on file size gives "file too large" where a full disk gives "no
        // space", so both count as running out of room.
        EXPECT_TRUE(failure.code() == std::errc::no_space_on_device ||
                    failure.code() == std::errc::file_too_large)
            << failure.what();
        EXPECT_EQ(failure.path1(), fs::path(old)) << failure.what();
    }
    EXPECT_EQ(testing_support::ReadBytes(old), "the old photo");
    EXPECT_EQ(temp.list("disk"), std::vector<std::string>{"new.jpg"});
}

// The longest name a file system allows fits its temporary file too, new or replaced.
TEST_F(FileSystem, ALongestNameIsCopiedAndReplaced) {
    // 251 letters and the four characters of ".jpg" make 255, the usual limit for one name. A
    // temporary name formed by adding even one character to this one would be refused.
    const std::string name = std::string(251, 'n') + ".jpg";
    const std::filesystem::path source = files::JoinPath(temp.folder("new"), name);
    const std::filesystem::path destination = files::JoinPath(temp.folder("heads"), name);
    try {
        testing_support::WriteBytes(source, "the new photo");
    } catch (const std::exception& failure) {
        GTEST_SKIP() << "this file system takes no name of 255 characters: " << failure.what();
    }
    // The first copy creates the destination. The source is then rewritten, so that the second
    // copy has to replace it with other bytes.
    files::CopyFile(source, destination);
    testing_support::WriteBytes(source, "a newer photo");
    files::CopyFile(source, destination);
    EXPECT_EQ(testing_support::ReadBytes(destination), "a newer photo");
    EXPECT_EQ(temp.list("heads"), std::vector<std::string>{name});
}

// Writing into a folder tidies the temporary files that a crashed or killed run left there, and
// only those: not one that a running copy holds, nor a user's file of a similar name.
class LeftTemporaries
    : public FileSystem,
      public ::testing::WithParamInterface<std::pair<const char*, void (*)(const TempFolder&)>> {};

TEST_P(LeftTemporaries, AreRemovedAtTheNextWrite) {
    temp.folder("heads");
    temp.write("new.jpg", "the new photo");
    // The first four names each depart in one point from the two written below: five characters in
    // place of six, an underscore among them, no leading dot, and an extension after .tmp. The
    // last two have the full form; one is held open and the other is fresh.
    const std::vector<std::string> keep = {".lunetra-AbC12.tmp",  ".lunetra-AbC1_3.tmp",
                                           "lunetra-AbC123.tmp",  ".lunetra-AbC123.tmp.jpg",
                                           ".lunetra-Held01.tmp", ".lunetra-Fresh1.tmp"};
    for (const std::string& name : keep) {
        temp.write("heads/" + name, "keep");
    }
    temp.write("heads/.lunetra-AbC123.tmp", "left by a crash");
    temp.write("heads/.lunetra-zz9ZZ9.tmp", "");
    // Left a while ago; one written a moment ago may be a copy's between its close and its rename.
    for (const char* left :
         {"heads/.lunetra-AbC123.tmp", "heads/.lunetra-zz9ZZ9.tmp", "heads/.lunetra-Held01.tmp"}) {
        // The held file is made five minutes old along with the two that must go, so its age
        // cannot be what saves it.
        fs::last_write_time(fs::path(temp.file(left)),
                            fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    // Written again after the loop above, so that its write time is as close as possible to the
    // write under test.
    temp.write("heads/.lunetra-Fresh1.tmp", "a copy about to be renamed");
    std::string whyNot;
    // Must live until the listing is checked, since the file counts as held only while this object
    // exists.
    const auto held =
        testing_support::HeldOpen::Make(temp.file("heads/.lunetra-Held01.tmp"), whyNot);
    ASSERT_TRUE(held) << whyNot;

    GetParam().second(temp);

    // Everything in keep plus the file just written, sorted to match the order of the listing. The
    // two old leftovers are absent.
    std::vector<std::string> expected = keep;
    expected.push_back("old.jpg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(temp.list("heads"), expected);
}

// Both ways of writing have to tidy up. The lambdas capture nothing, because the parameter type
// stores a plain function pointer, to which only such lambdas convert.
INSTANTIATE_TEST_SUITE_P(Writes, LeftTemporaries,
                         ::testing::Values(std::make_pair("Copy",
                                                          [](const TempFolder& t) {
                                                              files::CopyFile(
                                                                  t.file("new.jpg"),
                                                                  t.file("heads/old.jpg"));
                                                          }),
                                           std::make_pair("WholeFileWrite",
                                                          [](const TempFolder& t) {
                                                              files::WriteFileAtomically(
                                                                  t.file("heads/old.jpg"), "x");
                                                          })),
                         [](const auto& info) { return std::string(info.param.first); });

// A copy that fails after its temporary file was made, and cannot remove it either (the folder
// stops taking changes in the middle, as a share that goes away does): the file is this
// program's own, so the next write to that folder removes it at once, not a minute later.
TEST_F(FileSystem, ATemporaryFileAFailedCopyCouldNotRemoveGoesAtTheNextWriteThere) {
    temp.folder("heads");
    temp.write("new.jpg", "the new photo");
    temp.write("heads/old.jpg", "the old photo");
    std::unique_ptr<testing_support::UnwritableFolder> locked;
    std::string whyNot;
    files::CopyOptions options;
    // Called during the copy, when the temporary file already exists. The folder is locked at the
    // first call only; if that failed, whyNot is filled and later calls do not try again.
    options.afterPiece = [&](std::uint64_t) {
        if (!locked && whyNot.empty()) {
            locked = testing_support::UnwritableFolder::Make(temp.file("heads"), whyNot);
        }
    };
    bool failed = false;
    try {
        files::CopyFile(temp.file("new.jpg"), temp.file("heads/old.jpg"), true, options);
    } catch (const fs::filesystem_error&) {
        failed = true;
    }
    // Checked before anything else, for without the lock the copy simply succeeds and there is
    // nothing to test.
    if (!locked) {
        GTEST_SKIP() << whyNot;
    }
    // The folder must take changes again, or the next write could neither tidy up nor create its
    // file.
    locked.reset();
    EXPECT_TRUE(failed) << "copied into a folder that took no change";
    // Confirms the starting point: without a leftover file here, the last check would prove
    // nothing.
    ASSERT_EQ(temp.list("heads").size(), 2u) << "the temporary file is left beside the old photo";
    EXPECT_EQ(temp.read("heads/old.jpg"), "the old photo");

    // Writes a different name, so the leftover goes because of a write to the folder and not
    // because the same photo was copied again.
    files::WriteFileAtomically(temp.file("heads/other.jpg"), "x");
    EXPECT_EQ(temp.list("heads"), (std::vector<std::string>{"old.jpg", "other.jpg"}));
}

// A file that may be written in a folder that takes no new file (cp can write it, so must this):
// written in place, the same file afterwards, with no temporary file anywhere.
TEST_F(FileSystem, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const std::filesystem::path heads = temp.folder("heads");
    // The two writes cover both directions: the photo grows from 13 to 38 bytes and the settings
    // shrink from 53 to 24. If the file were not cut to its new length, the last 29 bytes of the
    // old settings would remain.
    temp.write("new.jpg", "the new photo, longer than the old one");
    temp.write("heads/old.jpg", "the old photo");
    temp.write("heads/settings.ini", "[Main]\r\nLastFolder=a much longer folder than the next");
    const files::FileIdentity before = files::IdentifyFile(temp.file("heads/old.jpg"));
    std::string whyNot;
    // Stays in force to the end of the test, so every write below meets a folder that takes no new
    // file.
    const auto unwritable = testing_support::UnwritableFolder::Make(heads, whyNot);
    if (!unwritable) {
        GTEST_SKIP() << whyNot;
    }
    files::CopyFile(temp.file("new.jpg"), temp.file("heads/old.jpg"));
    EXPECT_EQ(temp.read("heads/old.jpg"), "the new photo, longer than the old one");
    // The same file number shows that the bytes went into the existing file. Replacing it through
    // a rename would have given it another number. Only this part is compared, as a write changes
    // the rest.
    EXPECT_EQ(files::IdentifyFile(temp.file("heads/old.jpg")).file, before.file);
    files::WriteFileAtomically(temp.file("heads/settings.ini"), "[Main]\r\nLastFolder=short");
    EXPECT_EQ(temp.read("heads/settings.ini"), "[Main]\r\nLastFolder=short");
    // A new file has nowhere to go; the failure names it.
    try {
        files::CopyFile(temp.file("new.jpg"), temp.file("heads/new.jpg"));
        ADD_FAILURE() << "a new file in a folder that takes none reported success";
    } catch (const fs::filesystem_error& failure) {
        EXPECT_EQ(failure.path1(), fs::path(temp.file("heads/new.jpg"))) << failure.what();
    }
    EXPECT_EQ(temp.list("heads"), (std::vector<std::string>{"old.jpg", "settings.ini"}));
}

// Without a temporary file the old bytes are overwritten as the copy goes along, so a failure
// half-way has to restore them. The numbers force that: 512 KB go onto a disk of 256 KB that holds
// a headshot of 100 KB.
TEST_F(FileSystem, AWriteInPlaceOnAFullDiskPutsTheOldBytesBack) {
    const std::string photo(512 * 1024, 'n');
    temp.write("new.jpg", photo);
    const std::filesystem::path disk = temp.folder("disk");
    std::string whyNot;
    const auto full = testing_support::FullDisk::Make(disk, 256 * 1024, whyNot);
    if (!full) {
        GTEST_SKIP() << whyNot;
    }
    const std::string old(100 * 1024, 'o');
    const std::filesystem::path headshot = files::JoinPath(disk, "smith.jpg");
    testing_support::WriteBytes(headshot, old);
    // Made after the headshot, which could not be created once the folder is locked. Being
    // declared after full, it is also released first.
    const auto unwritable = testing_support::UnwritableFolder::Make(disk, whyNot);
    if (!unwritable) {
        GTEST_SKIP() << whyNot;
    }
    try {
        files::CopyFile(temp.file("new.jpg"), headshot);
        ADD_FAILURE() << "a copy onto a full disk reported success";
    } catch (const fs::filesystem_error& failure) {
        EXPECT_TRUE(failure.code() == std::errc::no_space_on_device ||
                    failure.code() == std::errc::file_too_large)
            << failure.what();
        EXPECT_EQ(failure.path1(), fs::path(headshot)) << failure.what();
    }
    // Compared inside EXPECT_TRUE, so a failure does not print both 100 KB strings.
    EXPECT_TRUE(testing_support::ReadBytes(headshot) == old) << "the old headshot was not put back";
    EXPECT_EQ(temp.list("disk"), std::vector<std::string>{"smith.jpg"});
}

TEST_F(FileSystem, AnIdentityTellsTheSameFileUntouchedFromOneReplacedOrChanged) {
    temp.write("a.jpg", "photo");
    temp.write("b.jpg", "other");
    const std::filesystem::path a = temp.file("a.jpg");
    const files::FileIdentity before = files::IdentifyFile(a);
    // Asking twice about an untouched file must give equal identities, or every later comparison
    // would report a change.
    EXPECT_EQ(files::IdentifyFile(a), before);

    std::error_code error;
    // Not every file system has hard links; without one, the checks in the block below are left
    // out.
    fs::create_hard_link(fs::path(a), fs::path(temp.file("link.jpg")), error);
    if (!error) {
        const files::FileIdentity link = files::IdentifyFile(temp.file("link.jpg"));
        EXPECT_EQ(link.file, before.file);
        EXPECT_EQ(link.device, before.device);
        EXPECT_TRUE(files::SameFile(a, temp.file("link.jpg")));
    }
    // The bytes stay the same and only the write time moves. A whole hour is more than the
    // coarsest time stamps of common file systems can hide.
    fs::last_write_time(fs::path(a), fs::last_write_time(fs::path(a)) + std::chrono::hours(1));
    EXPECT_NE(files::IdentifyFile(a), before) << "a changed time went unseen";

    const files::FileIdentity touched = files::IdentifyFile(a);
    fs::rename(fs::path(temp.file("b.jpg")), fs::path(a));
    // Both files existed at the same time, so they cannot share a file number; the name a.jpg now
    // leads to what was b.jpg.
    EXPECT_NE(files::IdentifyFile(a).file, touched.file) << "a file renamed over it went unseen";
    EXPECT_FALSE(files::SameFile(a, temp.file("link.jpg")));
    EXPECT_THROW(files::IdentifyFile(temp.file("missing.jpg")), fs::filesystem_error);
}

#ifndef _WIN32
TEST_F(FileSystem, PipesAndLinksToDevicesAreNoFiles) {
    // Both special nodes get a .jpg name, so the extension cannot be what keeps them out of the
    // listing below.
    ASSERT_EQ(::mkfifo(temp.file("pipe.jpg").c_str(), 0644), 0) << std::strerror(errno);
    fs::create_symlink("/dev/null", fs::path(temp.file("dev.jpg")));
    EXPECT_FALSE(files::FileExists(temp.file("pipe.jpg")));
    EXPECT_FALSE(files::FileExists(temp.file("dev.jpg")));
    // Any user may write to /dev/null, so the answer has to come from the kind of file and not
    // from its permissions.
    EXPECT_FALSE(files::FileIsWritable(temp.file("dev.jpg")));
    EXPECT_TRUE(files::ListFiles(temp.path(), ".jpg").empty());
}

// New files get 0666 less the user's mask from the system itself: the mask is never set to read
// it, which would give the files another thread creates meanwhile the wrong permissions.
TEST_F(FileSystem, NewFilesTakeTheUsersMaskWhileAnotherThreadCreatesFiles) {
    // 0666 without the bits of 027 is 0640, the value expected throughout. The mask belongs to the
    // whole process, so it is set before the second thread starts.
    const mode_t mask = ::umask(027);
    temp.write("new.jpg", "the new photo");
    // A copy carries no set-user-ID or set-group-ID bit of its source.
    fs::permissions(fs::path(temp.file("new.jpg")), fs::perms::owner_all | fs::perms::group_read |
                                                        fs::perms::set_uid | fs::perms::set_gid);
    const std::string others = temp.folder("others");
    std::atomic<bool> stop = false;
    std::atomic<int> wrong = 0;
    // Creates and removes files without pause while the main thread copies. If a copy set the mask
    // to 0 just to read it, a file created here in that moment would get 0666 and be counted.
    std::thread creator([&] {
        for (int i = 0; !stop; ++i) {
            const std::string path = files::JoinPath(others, std::to_string(i % 64));
            // O_EXCL makes sure that the file is new, since an existing one would keep its old
            // permissions. The 64 names can be used again because each round removes its file.
            const int d = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat info {};
            // 07777 drops the file type but keeps the set-ID and sticky bits, so an unexpected one
            // of those counts as wrong too.
            if (d >= 0 && ::fstat(d, &info) == 0 && (info.st_mode & 07777) != 0640) {
                ++wrong;
            }
            ::close(d);
            ::unlink(path.c_str());
        }
    });
    std::vector<mode_t> modes;
    for (int i = 0; i < 200; ++i) {
        const std::string copy = temp.file("copy" + std::to_string(i) + ".jpg");
        // Alternates the two ways of writing, 100 files each, so both must give new files the same
        // permissions.
        if (i % 2 == 0) {
            files::CopyFile(temp.file("new.jpg"), copy);
        } else {
            files::WriteFileAtomically(copy, "settings");
        }
        struct stat info {};
        ::stat(copy.c_str(), &info);
        modes.push_back(info.st_mode & 07777);
    }
    // The thread is stopped and joined before the mask is put back; otherwise its last files could
    // get the old mask and count as wrong.
    stop = true;
    creator.join();
    ::umask(mask);
    EXPECT_EQ(wrong, 0) << "files of another thread got other permissions";
    EXPECT_EQ(std::count(modes.begin(), modes.end(), mode_t{0640}), 200);
}

TEST_F(FileSystem, AReplacedFileKeepsItsPermissionsButNoSetIdBits) {
    temp.write("new.jpg", "new");
    temp.write("old.jpg", "old");
    // Starts at 02600 and must end at 0600: the ordinary bits survive the replacement, the
    // set-group-ID bit does not.
    fs::permissions(fs::path(temp.file("old.jpg")),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::set_gid);
    files::CopyFile(temp.file("new.jpg"), temp.file("old.jpg"));
    EXPECT_EQ(fs::status(fs::path(temp.file("old.jpg"))).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}
#endif

TEST_F(FileSystem, ListFilesGivesTheFilesOfOneKindSortedLetterCaseAside) {
    // Four names have the extension in some mix of capitals. The other three come close: a longer
    // extension, a different one, and "jpg" with no dot.
    for (const char* name : {"b.jpg", "A2.JPG", "c.Jpg", "a1.jpg", "d.jpeg", "e.png", "jpg"}) {
        temp.write(name, "x");
    }
    temp.folder("folder.jpg");
    // Sorting by bytes would put "A2.JPG" before "a1.jpg", since capitals come first in ASCII. The
    // folder called folder.jpg is left out.
    const std::vector<std::string> expected = {"a1.jpg", "A2.JPG", "b.jpg", "c.Jpg"};
#ifndef _WIN32
    temp.write(".hidden.jpg", "x");  // on Windows the hidden attribute hides, not the name
#endif
    EXPECT_EQ(testing_support::Utf8Names(files::ListFiles(temp.path(), ".jpg")), expected);
    EXPECT_TRUE(files::ListFiles(temp.folder("empty"), ".jpg").empty());
    // A missing folder is an error and not an empty list, so a caller can tell it from a folder
    // without photos.
    EXPECT_THROW(files::ListFiles(temp.file("gone"), ".jpg"), fs::filesystem_error);
}

// A photo this program is reading (to show it, or to compare it) may be deleted meanwhile, on
// Windows too, where a file that is open without leave to delete it cannot be deleted.
TEST_F(FileSystem, AFileBeingReadMayBeDeletedMeanwhile) {
    // 4 MiB, so that one comparison takes long enough for the deletion to fall into it.
    const std::string photo(4 << 20, 'x');
    files::WriteFileAtomically(temp.file("a.jpg"), photo);
    // -1 means that there is no file to compare yet; the reader then only counts.
    std::atomic<int> reading{-1};
    std::atomic<int> comparisons{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            // Read once per turn, so the check and the file name use the same round even if the
            // main thread moves on in between.
            if (const int round = reading; round >= 0) {
                try {
                    files::SameContents(temp.file("a.jpg"),
                                        temp.file("b" + std::to_string(round) + ".jpg"));
                } catch (const fs::filesystem_error&) {
                    // deleted before it was opened
                }
            }
            // Counted after failed and idle turns as well, so the main thread, which waits for
            // this number to grow, is not left waiting.
            ++comparisons;
        }
    });
    for (int round = 0; round < 20; ++round) {
        const std::filesystem::path b = temp.file("b" + std::to_string(round) + ".jpg");
        files::WriteFileAtomically(b, photo);
        reading = round;
        // Two comparisons begun since: the reader has the file open nearly all the time.
        const int before = comparisons;
        // The turn under way may still belong to the previous round. With before at 7, that turn
        // makes it 8, and the next one, which began after reading was set, makes it 9.
        while (comparisons < before + 2) {
            std::this_thread::yield();
        }
        // The macro catches what the deletion throws. An exception leaving the test here would
        // destroy the running thread object, which ends the whole program.
        EXPECT_NO_THROW(files::DeleteFile(b)) << "round " << round;
    }
    done = true;
    reader.join();
}

// A headshot that another reader has open for a moment (a virus scanner, the search indexer, this
// program's own comparison in the background) is replaced all the same once it lets go, on
// Windows too, which refuses to rename over a file while it is open.
TEST_F(FileSystem, AFileReadForAMomentIsReplacedOnceItIsLetGo) {
    temp.write("old.jpg", "the old photo");
    temp.write("new.jpg", "the new photo");
    std::ifstream reader(fs::path(temp.file("old.jpg")), std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    // Lets go after 150 milliseconds, by which time the copy has normally begun. Where renaming
    // over an open file is refused, the copy has to wait and try again.
    std::thread lettingGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        reader.close();
    });
    // Caught by the macro so that the join below is reached; a std::thread destroyed before it is
    // joined terminates the program.
    EXPECT_NO_THROW(CopyOntoOld(temp, "new.jpg"));
    lettingGo.join();
    EXPECT_EQ(temp.read("old.jpg"), "the new photo");
}

// Beyond the 260 characters that Windows once allowed a path (Lunetra.exe declares itself
// long-path aware, and every call takes the wide path): a photo copied over its headshot,
// compared, listed, read, its settings written, and deleted.
TEST_F(FileSystem, APathOfThreeHundredCharactersWorksLikeAnyOther) {
    std::filesystem::path folder = temp.path();
    // Each turn adds 40 characters, 39 of name and a separator: a start of 20 reaches 300 after
    // seven turns. Every single name stays far below the limit for one name, so only the whole
    // path is long.
    while (folder.native().size() < 300) {
        folder = files::JoinPath(folder, "a folder name of forty letters, or more");
    }
    fs::create_directories(fs::path(folder));
    const std::filesystem::path fresh = files::JoinPath(folder, "new.jpg");
    const std::filesystem::path old = files::JoinPath(folder, "old.jpg");
    ASSERT_GT(old.native().size(), 300u);
    files::WriteFileAtomically(fresh, "the new photo");
    files::WriteFileAtomically(old, "the old photo");

    files::CopyFile(fresh, old);
    EXPECT_EQ(files::ReadWholeFile(old, 100), "the new photo");
    EXPECT_TRUE(files::SameContents(fresh, old));
    // Equal bytes in two separate files: the contents match, but the identity must not.
    EXPECT_FALSE(files::SameFile(fresh, old));
    EXPECT_EQ(testing_support::Utf8Names(files::ListFiles(folder, ".jpg")),
              (std::vector<std::string>{"new.jpg", "old.jpg"}));
    EXPECT_TRUE(files::FolderTakesNewFiles(folder));
    files::DeleteFile(old);
    EXPECT_FALSE(files::FileExists(old));
    EXPECT_TRUE(files::FileExists(fresh));
}

}  // namespace
