// Copying, deleting and removing identical files on real files in temporary folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "file_actions/file_actions.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "tests/support/failing_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using file_actions::ListEntry;
using file_actions::Refusal;
using testing_support::TempFolder;

// Bytes that differ from picture to picture: `size` bytes derived from `seed`.
std::string Bytes(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + static_cast<char>(i * 31 % 251));
    }
    return bytes;
}

// A folder of new images, a headshot folder and an additional copy folder.
class FileActionsTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::string fresh = temp.folder("new");
    std::string heads = temp.folder("heads");
    std::string extra = temp.folder("extra");

    static void Write(const std::string& folder, const std::string& name,
                      const std::string& bytes) {
        testing_support::WriteBytes(files::JoinPath(folder, name), bytes);
    }
    static std::string Read(const std::string& folder, const std::string& name) {
        return testing_support::ReadBytes(files::JoinPath(folder, name));
    }
    static bool Exists(const std::string& folder, const std::string& name) {
        return files::FileExists(files::JoinPath(folder, name));
    }
};

// Copying ------------------------------------------------------------------------------------

TEST_F(FileActionsTest, CopyReplacesTheCounterpartAndFillsTheAdditionalFolder) {
    Write(fresh, "smith.jpg", "new photo");
    Write(heads, "smith.jpg", "old photo, longer than the new one");
    Write(extra, "smith.jpg", "old extra");
    const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", heads, extra);
    ASSERT_FALSE(outcome.failure) << outcome.failure->what;
    EXPECT_EQ(outcome.headshotCopy, files::JoinPath(heads, "smith.jpg"));
    EXPECT_TRUE(outcome.additionalCopyMade);
    EXPECT_EQ(Read(heads, "smith.jpg"), "new photo");
    EXPECT_EQ(Read(extra, "smith.jpg"), "new photo");
    EXPECT_EQ(Read(fresh, "smith.jpg"), "new photo");
}

TEST_F(FileActionsTest, CopyWithoutOrWithAGoneAdditionalFolderMakesOnlyTheHeadshotCopy) {
    Write(fresh, "smith.jpg", "new photo");
    for (const std::string& additional : {std::string(), temp.file("removed-meanwhile")}) {
        const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", heads, additional);
        EXPECT_FALSE(outcome.failure);
        EXPECT_FALSE(outcome.additionalCopyMade);
        EXPECT_EQ(Read(heads, "smith.jpg"), "new photo");
    }
    EXPECT_FALSE(temp.exists("removed-meanwhile"));
}

struct HeadshotFolderCase {
    const char* label;
    bool set;  // false: the folder is empty text; true: it names a folder that does not exist
    Refusal refusal;
};

void PrintTo(const HeadshotFolderCase& c, std::ostream* out) {
    *out << c.label;
}

class CopyRefusal : public FileActionsTest,
                    public ::testing::WithParamInterface<HeadshotFolderCase> {};

TEST_P(CopyRefusal, CopiesNothingAndAsksForTheHeadshotFolder) {
    // A name no other file on the machine has: an empty folder would have put it in the root.
    const std::string name = "lunetra-refused-" + std::to_string(std::random_device{}()) + ".jpg";
    Write(fresh, name, "new photo");
    const std::string folder = GetParam().set ? temp.file("gone") : std::string();
    const auto outcome = file_actions::CopyNewImage(fresh, name, folder, extra);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(), make_error_code(GetParam().refusal));
    EXPECT_NE(outcome.failure->error.code().message().find("Set Headshot Folder"),
              std::string::npos);
    EXPECT_NE(outcome.failure->what.find(name), std::string::npos);
    EXPECT_FALSE(files::FileExists(files::JoinPath("", name)));
    EXPECT_TRUE(temp.list("extra").empty());
    EXPECT_FALSE(temp.exists("gone"));
}

INSTANTIATE_TEST_SUITE_P(
    HeadshotFolder, CopyRefusal,
    ::testing::Values(HeadshotFolderCase{"Empty", false, Refusal::NoHeadshotFolder},
                      HeadshotFolderCase{"Missing", true, Refusal::HeadshotFolderMissing}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileActionsTest, CopyOntoItselfIsRefusedAndTheFileStaysWhole) {
    Write(heads, "smith.jpg", "the only copy");
    const auto outcome = file_actions::CopyNewImage(heads, "smith.jpg", heads, "");
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(), make_error_code(files::FileError::SameFile));
    EXPECT_EQ(Read(heads, "smith.jpg"), "the only copy");
    EXPECT_EQ(temp.list("heads"), std::vector<std::string>{"smith.jpg"});
}

TEST_F(FileActionsTest, CopyOntoAFullDiskLeavesTheOldHeadshotWholeAndNoTemporaryFile) {
    // The new image is written before the disk fills (or a write limit is set), the old
    // headshot after: it fits, its replacement does not.
    const std::string small = temp.folder("small");
    const std::string old = Bytes(100 * 1024, 'o');
    Write(fresh, "smith.jpg", Bytes(400 * 1024, 'n'));
    FULL_DISK_OR_SKIP(disk, small, 256 * 1024);
    Write(small, "smith.jpg", old);
    const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", small, extra);
    ASSERT_TRUE(outcome.failure);
    EXPECT_TRUE(outcome.failure->error.code() == std::errc::no_space_on_device ||
                outcome.failure->error.code() == std::errc::file_too_large)
        << outcome.failure->error.code().message();
    EXPECT_EQ(outcome.failure->what, "Could not copy \"smith.jpg\" to \"" + small + "\"");
    EXPECT_EQ(Read(small, "smith.jpg"), old);
    EXPECT_EQ(temp.list("small"), std::vector<std::string>{"smith.jpg"});
    EXPECT_FALSE(outcome.additionalCopyMade);
    EXPECT_TRUE(temp.list("extra").empty());
}

TEST_F(FileActionsTest, AFailingSecondCopyKeepsTheFirstAndNamesTheAdditionalFolder) {
    Write(fresh, "smith.jpg", "new photo");
    Write(extra, "smith.jpg", "locked extra");
    LOCK_OR_SKIP(locked, files::JoinPath(extra, "smith.jpg"));
    const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", heads, extra);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->what, "Replaced the headshot \"smith.jpg\" in \"" + heads +
                                         "\", but could not copy it to \"" + extra + "\"");
    EXPECT_EQ(outcome.headshotCopy, files::JoinPath(heads, "smith.jpg"));
    EXPECT_EQ(Read(heads, "smith.jpg"), "new photo");
    EXPECT_EQ(Read(extra, "smith.jpg"), "locked extra");
    EXPECT_EQ(temp.list("extra"), std::vector<std::string>{"smith.jpg"});
}

// Deleting -----------------------------------------------------------------------------------

std::vector<ListEntry> EightEntries(const std::vector<int>& selected) {
    std::vector<ListEntry> entries;
    for (int i = 0; i < 8; ++i) {
        entries.push_back({"p" + std::to_string(i) + ".jpg", false});
    }
    for (const int i : selected) {
        entries[static_cast<std::size_t>(i)].selected = true;
    }
    return entries;
}

struct DeleteCase {
    const char* label;
    std::vector<int> selected;
    std::vector<std::string> deletedInOrder;
    int lowest;
};

void PrintTo(const DeleteCase& c, std::ostream* out) {
    *out << c.label;
}

class DeleteSelection : public FileActionsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteSelection, DeletesDownwardAndReportsTheLowestIndex) {
    const auto entries = EightEntries(GetParam().selected);
    for (const auto& entry : entries) {
        Write(fresh, entry.name, "x");
    }
    const auto outcome = file_actions::DeleteSelected(fresh, entries);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.deleted, GetParam().deletedInOrder);
    EXPECT_EQ(outcome.lowestDeletedIndex, GetParam().lowest);
    for (const auto& entry : entries) {
        EXPECT_EQ(Exists(fresh, entry.name), !entry.selected) << entry.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DeleteSelection,
    ::testing::Values(DeleteCase{"TwoAndFive", {2, 5}, {"p5.jpg", "p2.jpg"}, 2},
                      DeleteCase{"FromSixToTheEnd", {6, 7}, {"p7.jpg", "p6.jpg"}, 6},
                      DeleteCase{"Nothing", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileActionsTest, AFailingDeletionStopsThereAndKeepsTheEntriesBelow) {
    const auto entries = EightEntries({1, 3, 5});
    for (const auto& entry : entries) {
        Write(fresh, entry.name, "x");
    }
    LOCK_OR_SKIP(locked, files::JoinPath(fresh, "p3.jpg"));
    const auto outcome = file_actions::DeleteSelected(fresh, entries);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->what, "Could not delete \"p3.jpg\" from \"" + fresh + "\"");
    // Immutable on Linux refuses with EPERM, the read-only attribute on Windows with EACCES.
    EXPECT_TRUE(outcome.failure->error.code() == std::errc::operation_not_permitted ||
                outcome.failure->error.code() == std::errc::permission_denied)
        << outcome.failure->error.code().message();
    EXPECT_EQ(outcome.deleted, std::vector<std::string>{"p5.jpg"});
    EXPECT_TRUE(Exists(fresh, "p3.jpg"));
    EXPECT_TRUE(Exists(fresh, "p1.jpg"));
}

TEST_F(FileActionsTest, ProgressIsToldBeforeEachDeletionAndCanStopIt) {
    const auto entries = EightEntries({1, 3, 5});
    for (const auto& entry : entries) {
        Write(fresh, entry.name, "x");
    }
    std::vector<std::pair<std::size_t, std::size_t>> told;
    const auto outcome =
        file_actions::DeleteSelected(fresh, entries, [&](std::size_t done, std::size_t total) {
            told.emplace_back(done, total);
            return done < 2;  // the person cancels once two files have gone
        });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(outcome.deleted, (std::vector<std::string>{"p5.jpg", "p3.jpg"}));
    EXPECT_TRUE(Exists(fresh, "p1.jpg"));
}

// Removing identical files -------------------------------------------------------------------

struct PairCase {
    const char* label;
    std::string counterpart;  // empty: none
    std::string image;
    bool removed;
};

void PrintTo(const PairCase& c, std::ostream* out) {
    *out << c.label;
}

const std::size_t kBig = (std::size_t{5} << 20) / 2;  // more than two reading chunks

std::string WithByteChanged(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    return bytes;
}

class IdenticalPair : public FileActionsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(IdenticalPair, OnlyTheSameBytesAreRemoved) {
    Write(fresh, "a.jpg", GetParam().image);
    if (!GetParam().counterpart.empty() || GetParam().removed) {
        Write(heads, "a.jpg", GetParam().counterpart);
    }
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg"});
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(Exists(fresh, "a.jpg"), !GetParam().removed);
    if (Exists(heads, "a.jpg")) {
        EXPECT_EQ(Read(heads, "a.jpg"), GetParam().counterpart);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, IdenticalPair,
    ::testing::Values(
        PairCase{"Identical", "photo", "photo", true}, PairCase{"IdenticalEmpty", "", "", true},
        PairCase{"IdenticalOverSeveralChunks", Bytes(kBig, 'a'), Bytes(kBig, 'a'), true},
        PairCase{"SameSizeFirstByteDiffers", "photo", "Photo", false},
        PairCase{"SameSizeLastByteDiffersFarIn", Bytes(kBig, 'a'),
                 WithByteChanged(Bytes(kBig, 'a'), kBig - 1), false},
        PairCase{"SameSizeDiffersInTheSecondChunk", Bytes(kBig, 'a'),
                 WithByteChanged(Bytes(kBig, 'a'), (std::size_t{1} << 20) + 7), false},
        PairCase{"OtherSize", "photo", "photo!", false},
        PairCase{"NoCounterpart", "", "photo", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileActionsTest, RemovesTheFirstAndThirdOfThreeInOneRun) {
    Write(fresh, "a.jpg", "same a");
    Write(heads, "a.jpg", "same a");
    Write(fresh, "b.jpg", "new b");
    Write(heads, "b.jpg", "old bb");
    Write(fresh, "c.jpg", "same c");
    Write(heads, "c.jpg", "same c");
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg", "b.jpg", "c.jpg"});
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.removed, (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(temp.list("new"), std::vector<std::string>{"b.jpg"});
    EXPECT_EQ(temp.list("heads"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
}

// Ways in which the folder of new images is the headshot folder.
struct SameFolderCase {
    const char* label;
    std::string (*folder)(const TempFolder& temp, const std::string& heads);
};

void PrintTo(const SameFolderCase& c, std::ostream* out) {
    *out << c.label;
}

class SameFolder : public FileActionsTest, public ::testing::WithParamInterface<SameFolderCase> {};

TEST_P(SameFolder, IsRefusedAndNothingIsDeleted) {
    Write(heads, "a.jpg", "the only copy");
    const std::string folder = GetParam().folder(temp, heads);
    if (folder.empty()) {
        // Symbolic links need a privilege on Windows, and wine has none.
        GTEST_SKIP() << "cannot make a symbolic link here";
    }
    const auto outcome = file_actions::RemoveIdenticals(heads, folder, {"a.jpg"});
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(), make_error_code(Refusal::SameFolder));
    EXPECT_EQ(Read(heads, "a.jpg"), "the only copy");
    EXPECT_EQ(file_actions::CheckRemoval(heads, folder)->error.code(),
              make_error_code(Refusal::SameFolder));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SameFolder,
    ::testing::Values(SameFolderCase{"SamePath",
                                     [](const TempFolder&, const std::string& h) { return h; }},
                      SameFolderCase{"OtherSpelling",
                                     [](const TempFolder&, const std::string& h) {
                                         return files::JoinPath(h, ".");
                                     }},
                      SameFolderCase{"SymbolicLink",
                                     [](const TempFolder& t, const std::string& h) {
                                         std::error_code error;
                                         fs::create_directory_symlink(files::ToPath(h),
                                                                      files::ToPath(t.file("link")),
                                                                      error);
                                         return error ? std::string() : t.file("link");
                                     }}),
    [](const auto& info) { return std::string(info.param.label); });

// Ways in which a new image is the very file of its counterpart.
enum class Link { Hard, NewIsSymbolic, HeadshotIsSymbolic };

const char* Name(Link link) {
    switch (link) {
        case Link::Hard:
            return "Hard";
        case Link::NewIsSymbolic:
            return "NewIsSymbolic";
        case Link::HeadshotIsSymbolic:
            return "HeadshotIsSymbolic";
    }
    return "";
}

void PrintTo(Link link, std::ostream* out) {
    *out << Name(link);
}

class LinkedPair : public FileActionsTest, public ::testing::WithParamInterface<Link> {};

TEST_P(LinkedPair, IsNeverDeleted) {
    const std::string image = files::JoinPath(fresh, "a.jpg");
    const std::string headshot = files::JoinPath(heads, "a.jpg");
    std::error_code error;
    switch (GetParam()) {
        case Link::Hard:
            Write(heads, "a.jpg", "one photo");
            fs::create_hard_link(files::ToPath(headshot), files::ToPath(image), error);
            break;
        case Link::NewIsSymbolic:
            Write(heads, "a.jpg", "one photo");
            fs::create_symlink(files::ToPath(headshot), files::ToPath(image), error);
            break;
        case Link::HeadshotIsSymbolic:
            Write(fresh, "a.jpg", "one photo");
            fs::create_symlink(files::ToPath(image), files::ToPath(headshot), error);
            break;
    }
    if (error) {
        // Symbolic links need a privilege on Windows, and wine has none.
        GTEST_SKIP() << "cannot make a link: " << error.message();
    }
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg"});
    EXPECT_FALSE(outcome.failure);
    EXPECT_TRUE(outcome.removed.empty());
    EXPECT_EQ(Read(fresh, "a.jpg"), "one photo");
    EXPECT_EQ(Read(heads, "a.jpg"), "one photo");
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedPair,
                         ::testing::Values(Link::Hard, Link::NewIsSymbolic,
                                           Link::HeadshotIsSymbolic),
                         [](const auto& info) { return std::string(Name(info.param)); });

// Another program changes a pair after it was found identical and before the new image is
// deleted: the new image may then be the only copy of its bytes, and must stay.
struct RaceCase {
    const char* label;
    // What happens in between, given the headshot and the new image.
    void (*meanwhile)(const std::string& headshot, const std::string& image);
    bool removed;
};

void RenameOver(const std::string& path, const std::string& bytes) {
    testing_support::WriteBytes(path + ".new", bytes);
    fs::rename(files::ToPath(path + ".new"), files::ToPath(path));
}

class RemovalRace : public FileActionsTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(RemovalRace, DeletesOnlyWhatWasComparedUnchanged) {
    const std::string photo = Bytes(kBig, 'p');
    Write(fresh, "a.jpg", photo);
    Write(heads, "a.jpg", photo);
    Write(fresh, "b.jpg", "same b");
    Write(heads, "b.jpg", "same b");
    const std::string headshot = files::JoinPath(heads, "a.jpg");
    const std::string image = files::JoinPath(fresh, "a.jpg");
    std::vector<std::string> told;
    const auto outcome = file_actions::RemoveIdenticals(
        heads, fresh, {"a.jpg", "b.jpg"}, {}, [&](const std::string& name) {
            told.push_back(name);
            if (name == "a.jpg") {
                GetParam().meanwhile(headshot, image);
            }
        });
    EXPECT_FALSE(outcome.failure) << outcome.failure->what;
    EXPECT_EQ(told, (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(Exists(fresh, "a.jpg"), !GetParam().removed);
    EXPECT_EQ(outcome.changed,
              GetParam().removed ? std::vector<std::string>{} : std::vector<std::string>{"a.jpg"});
    // The rest of the run goes on.
    EXPECT_FALSE(Exists(fresh, "b.jpg"));
}

INSTANTIATE_TEST_SUITE_P(
    Meanwhile, RemovalRace,
    ::testing::Values(
        RaceCase{"Nothing", [](const std::string&, const std::string&) {}, true},
        RaceCase{"HeadshotReplacedBySameSizedOtherBytes",
                 [](const std::string& headshot, const std::string&) {
                     RenameOver(headshot, Bytes(kBig, 'q'));
                 },
                 false},
        RaceCase{"HeadshotReplacedByTheSameBytes",
                 // Another file all the same: what was compared is gone, and nothing was
                 // compared with what is there now.
                 [](const std::string& headshot, const std::string&) {
                     RenameOver(headshot, Bytes(kBig, 'p'));
                 },
                 false},
        RaceCase{"HeadshotRemoved",
                 [](const std::string& headshot, const std::string&) {
                     fs::remove(files::ToPath(headshot));
                 },
                 false},
        RaceCase{"HeadshotGrown",
                 [](const std::string& headshot, const std::string&) {
                     std::ofstream(files::ToPath(headshot), std::ios::binary | std::ios::app)
                         << "more";
                 },
                 false},
        RaceCase{"NewImageReplacedBySameSizedOtherBytes",
                 [](const std::string&, const std::string& image) {
                     RenameOver(image, Bytes(kBig, 'q'));
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileActionsTest, RemovalWithoutAHeadshotFolderIsRefused) {
    Write(fresh, "a.jpg", "photo");
    for (const std::string& folder : {std::string(), temp.file("gone")}) {
        const auto outcome = file_actions::RemoveIdenticals(folder, fresh, {"a.jpg"});
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->error.code().category(), file_actions::RefusalCategory());
        EXPECT_TRUE(Exists(fresh, "a.jpg"));
    }
}

TEST_F(FileActionsTest, AFailingStepEndsTheRemovalThereAndKeepsWhatWasDone) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        Write(fresh, name, "same");
        Write(heads, name, "same");
    }
    LOCK_OR_SKIP(locked, files::JoinPath(fresh, "b.jpg"));
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->what, "Could not delete \"b.jpg\" from \"" + fresh + "\"");
    EXPECT_EQ(outcome.removed, std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(temp.list("new"), (std::vector<std::string>{"b.jpg", "c.jpg"}));
}

TEST_F(FileActionsTest, ANewImageGoneSinceTheListWasReadEndsTheRemoval) {
    Write(heads, "a.jpg", "photo");
    Write(heads, "b.jpg", "photo");
    Write(fresh, "b.jpg", "photo");
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg", "b.jpg"});
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(),
              std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_NE(outcome.failure->what.find("\"a.jpg\""), std::string::npos);
    EXPECT_TRUE(Exists(fresh, "b.jpg"));
}

TEST_F(FileActionsTest, CompareFileSizeNeedsBothFiles) {
    Write(fresh, "a.jpg", "12345");
    Write(heads, "a.jpg", "abcde");
    Write(heads, "b.jpg", "abc");
    EXPECT_TRUE(file_actions::CompareFileSize(files::JoinPath(heads, "a.jpg"),
                                              files::JoinPath(fresh, "a.jpg")));
    EXPECT_FALSE(file_actions::CompareFileSize(files::JoinPath(heads, "b.jpg"),
                                               files::JoinPath(fresh, "a.jpg")));
    EXPECT_THROW(file_actions::CompareFileSize(files::JoinPath(heads, "c.jpg"),
                                               files::JoinPath(fresh, "a.jpg")),
                 fs::filesystem_error);
}

TEST_F(FileActionsTest, CounterpartsAreTheHeadshotsOfTheSameName) {
    Write(heads, "b.jpg", "x");
    const std::vector<std::string> names = {"a.jpg", "b.jpg"};
    EXPECT_EQ(file_actions::HaveCounterparts(heads, names), (std::vector<bool>{false, true}));
    EXPECT_EQ(file_actions::HaveCounterparts("", names), (std::vector<bool>{false, false}));
}

}  // namespace
