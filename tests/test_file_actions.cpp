// Copying, deleting and removing identical files on real files in temporary folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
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
    // At equal size two seeds give strings that differ at every index, because the part added to
    // the seed depends on the index alone. That part runs 0, 31, 62 and so on, up to 248 at index
    // 8 and back to 28 at index 9 (279 % 251), and repeats after 251 bytes, so a piece copied to
    // the wrong offset is likely to show.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + static_cast<char>(i * 31 % 251));
    }
    return bytes;
}

// A folder of new images, a headshot folder and an additional copy folder.
class FileActionsTest : public ::testing::Test {
protected:
    // Must stay declared before the three folders: members are initialised in the order of their
    // declaration, and each folder's initialiser calls temp.
    TempFolder temp;
    std::filesystem::path fresh = temp.folder("new");
    std::filesystem::path heads = temp.folder("heads");
    std::filesystem::path extra = temp.folder("extra");

    static void Write(const std::filesystem::path& folder, const std::filesystem::path& name,
                      const std::string& bytes) {
        testing_support::WriteBytes(files::JoinPath(folder, name), bytes);
    }
    static std::string Read(const std::filesystem::path& folder,
                            const std::filesystem::path& name) {
        return testing_support::ReadBytes(files::JoinPath(folder, name));
    }
    static bool Exists(const std::filesystem::path& folder, const std::filesystem::path& name) {
        return files::FileExists(files::JoinPath(folder, name));
    }
};

// Copying ------------------------------------------------------------------------------------

TEST_F(FileActionsTest, CopyReplacesTheCounterpartAndFillsTheAdditionalFolder) {
    // The old headshot has 34 bytes and the new photo 9, so a copy that wrote over the old bytes
    // without shortening the file would leave a tail, and the comparison below would see it.
    Write(fresh, "smith.jpg", "new photo");
    Write(heads, "smith.jpg", "old photo, longer than the new one");
    Write(extra, "smith.jpg", "old extra");
    const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", heads, extra);
    ASSERT_FALSE(outcome.failure) << files::Utf8Of(outcome.failure->what);
    EXPECT_EQ(outcome.headshotCopy, files::JoinPath(heads, "smith.jpg"));
    EXPECT_TRUE(outcome.additionalCopyMade);
    EXPECT_EQ(Read(heads, "smith.jpg"), "new photo");
    EXPECT_EQ(Read(extra, "smith.jpg"), "new photo");
    // The source is read again too: copying must not move or alter the new photo.
    EXPECT_EQ(Read(fresh, "smith.jpg"), "new photo");
}

// An additional folder is optional. Neither an empty path nor one that no longer exists counts as
// a failure; the outcome only says that no second copy was made. The second round also copies over
// the headshot that the first round left.
TEST_F(FileActionsTest, CopyWithoutOrWithAGoneAdditionalFolderMakesOnlyTheHeadshotCopy) {
    Write(fresh, "smith.jpg", "new photo");
    for (const fs::path& additional : {fs::path(), temp.file("removed-meanwhile")}) {
        const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", heads, additional);
        EXPECT_FALSE(outcome.failure);
        EXPECT_FALSE(outcome.additionalCopyMade);
        EXPECT_EQ(Read(heads, "smith.jpg"), "new photo");
    }
    // The gone folder must not be created on the way, or a folder the user removed would come
    // back.
    EXPECT_FALSE(temp.exists("removed-meanwhile"));
}

// One way of having no usable headshot folder, with the refusal it must lead to. The two ways have
// different codes, so a caller can tell a folder never set from one that has vanished.
struct HeadshotFolderCase {
    const char* label;
    bool set;  // false: the folder is empty text; true: it names a folder that does not exist
    Refusal refusal;
};

void PrintTo(const HeadshotFolderCase& c, std::ostream* out) {
    *out << c.label;
}

// Takes the folders from the fixture and the parameter from WithParamInterface; TEST_P needs both,
// as FileActionsTest itself has no parameter.
class CopyRefusal : public FileActionsTest,
                    public ::testing::WithParamInterface<HeadshotFolderCase> {};

TEST_P(CopyRefusal, CopiesNothingAndAsksForTheHeadshotFolder) {
    // A name no other file on the machine has: an empty folder would have put it in the root.
    const std::string name = "lunetra-refused-" + std::to_string(std::random_device{}()) + ".jpg";
    Write(fresh, name, "new photo");
    // The path under temp is only named, never created, so it is missing for certain.
    const fs::path folder = GetParam().set ? temp.file("gone") : fs::path();
    const auto outcome = file_actions::CopyNewImage(fresh, name, folder, extra);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(), make_error_code(GetParam().refusal));
    // The message has to tell the user what to do next, so its wording is checked along with the
    // code.
    EXPECT_NE(outcome.failure->error.code().message().find("Set Headshot Folder"),
              std::string::npos);
    EXPECT_NE(files::Utf8Of(outcome.failure->what).find(name), std::string::npos);
    // Joins the name to an empty folder just as a copy without the check would, and looks whether
    // a file landed there.
    EXPECT_FALSE(files::FileExists(files::JoinPath("", name)));
    // The additional folder exists and could be written, yet it gets nothing either: the refusal
    // comes before both copies.
    EXPECT_TRUE(temp.list("extra").empty());
    EXPECT_FALSE(temp.exists("gone"));
}

INSTANTIATE_TEST_SUITE_P(
    HeadshotFolder, CopyRefusal,
    ::testing::Values(HeadshotFolderCase{"Empty", false, Refusal::NoHeadshotFolder},
                      HeadshotFolderCase{"Missing", true, Refusal::HeadshotFolderMissing}),
    [](const auto& info) { return std::string(info.param.label); });

// Source and target are one path here. A copy that opened its target for writing first would empty
// the only photo before reading it, so the case has to be refused before any byte is written.
TEST_F(FileActionsTest, CopyOntoItselfIsRefusedAndTheFileStaysWhole) {
    Write(heads, "smith.jpg", "the only copy");
    const auto outcome = file_actions::CopyNewImage(heads, "smith.jpg", heads, "");
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(), make_error_code(files::FileError::SameFile));
    EXPECT_EQ(Read(heads, "smith.jpg"), "the only copy");
    // The exact listing also shows that no temporary file was left beside the photo.
    EXPECT_EQ(temp.list("heads"), std::vector<std::string>{"smith.jpg"});
}

// Replacing a headshot must be all or nothing. When the new bytes do not fit, the old ones have to
// be there still, unshortened, and whatever was written so far has to be gone.
TEST_F(FileActionsTest, CopyOntoAFullDiskLeavesTheOldHeadshotWholeAndNoTemporaryFile) {
    // The new image is written before the disk fills (or a write limit is set), the old
    // headshot after: it fits, its replacement does not.
    const std::filesystem::path small = temp.folder("small");
    // In numbers: the old headshot takes 102,400 bytes of the 262,144 allowed, while the new photo
    // needs 409,600. It would not fit even if the old headshot were deleted first, so the failure
    // does not hang on the order in which space is freed.
    const std::string old = Bytes(100 * 1024, 'o');
    Write(fresh, "smith.jpg", Bytes(400 * 1024, 'n'));
    FULL_DISK_OR_SKIP(disk, small, 256 * 1024);
    Write(small, "smith.jpg", old);
    const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", small, extra);
    ASSERT_TRUE(outcome.failure);
    // Two codes are accepted because the limit can be met in two ways: a disk that is full reports
    // no space, a limit on the size of a written file reports a file too large.
    EXPECT_TRUE(outcome.failure->error.code() == std::errc::no_space_on_device ||
                outcome.failure->error.code() == std::errc::file_too_large)
        << outcome.failure->error.code().message();
    EXPECT_EQ(files::Utf8Of(outcome.failure->what),
              "Could not copy \"smith.jpg\" to \"" + files::Utf8Of(small) + "\"");
    EXPECT_EQ(Read(small, "smith.jpg"), old);
    EXPECT_EQ(temp.list("small"), std::vector<std::string>{"smith.jpg"});
    // The additional copy comes after the headshot copy, so a failure of the first leaves the
    // second untried.
    EXPECT_FALSE(outcome.additionalCopyMade);
    EXPECT_TRUE(temp.list("extra").empty());
}

// A headshot folder whose listing a person may not read, holding the headshot under another
// letter case ("Smith.jpg" for "smith.jpg"): whether a counterpart is there cannot be told, so
// the copy fails with the reason rather than write a second headshot beside the first.
TEST_F(FileActionsTest, CopyIntoAFolderThatCannotBeLookedInFailsAndWritesNoSecondHeadshot) {
    Write(fresh, "smith.jpg", "new photo");
    Write(heads, "Smith.jpg", "old photo");
    // The body below runs as another user, who must be able to pass through the temporary folder
    // to reach the ones inside it.
    fs::permissions(temp.path(), fs::perms(0755));
    fs::permissions(heads, fs::perms(0333));  // files made, but no listing
    std::string whyNot;
    // The outcome comes back as one string, and a copy that wrongly succeeds yields "copied to
    // ..." so that the comparison below fails with a telling text. The expectations are checked
    // out here, after the rights are back.
    const std::optional<std::string> seen = testing_support::AsUserWithoutRights(
        [&] {
            const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", heads, "");
            return outcome.failure ? files::Utf8Of(fs::path(outcome.failure->what)) + ": " +
                                         outcome.failure->error.code().message()
                                   : "copied to " + files::Utf8Of(outcome.headshotCopy);
        },
        whyNot);
    // Has to come before the skip as well as before the checks: GTEST_SKIP returns from the test,
    // and the listing below needs a folder that can be read.
    fs::permissions(heads, fs::perms(0755));
    if (!seen) {
        GTEST_SKIP() << whyNot;
    }
    EXPECT_EQ(*seen, "Could not copy \"smith.jpg\" to \"" + files::Utf8Of(heads) +
                         "\": Permission denied");
    // On a file system that tells letter case apart, a second headshot would show up here as
    // "smith.jpg" next to "Smith.jpg".
    EXPECT_EQ(temp.list("heads"), std::vector<std::string>{"Smith.jpg"});
    EXPECT_EQ(Read(heads, "Smith.jpg"), "old photo");
}

// The headshot is replaced first and the additional copy made second, with no way back from the
// second to the first. A failure therefore does not mean that nothing was done: headshotCopy is
// filled in along with it, and the text has to tell both halves.
TEST_F(FileActionsTest, AFailingSecondCopyKeepsTheFirstAndNamesTheAdditionalFolder) {
    Write(fresh, "smith.jpg", "new photo");
    Write(extra, "smith.jpg", "locked extra");
    LOCK_OR_SKIP(locked, files::JoinPath(extra, "smith.jpg"));
    const auto outcome = file_actions::CopyNewImage(fresh, "smith.jpg", heads, extra);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(files::Utf8Of(outcome.failure->what),
              "Replaced the headshot \"smith.jpg\" in \"" + files::Utf8Of(heads) +
                  "\", but could not copy it to \"" + files::Utf8Of(extra) + "\"");
    EXPECT_EQ(outcome.headshotCopy, files::JoinPath(heads, "smith.jpg"));
    EXPECT_EQ(Read(heads, "smith.jpg"), "new photo");
    EXPECT_EQ(Read(extra, "smith.jpg"), "locked extra");
    // Only the locked file itself may be there; a half-made replacement beside it would be listed
    // too.
    EXPECT_EQ(temp.list("extra"), std::vector<std::string>{"smith.jpg"});
}

// What another program may do to a file or a folder at the worst moment.

// Writes the bytes to a new file and renames it over the path, as a program saving a file does.
bool RenameOver(const std::filesystem::path& path, const std::string& bytes) {
    // Written beside the target, so both lie in one folder and the rename need not cross file
    // systems. The name then leads to a different file, while a handle opened earlier still leads
    // to the old one where the system allows such a rename.
    const fs::path written = testing_support::WithEnding(path, ".new");
    testing_support::WriteBytes(written, bytes);
    std::error_code error;
    fs::rename(written, path, error);
    if (error) {
        fs::remove(written, error);
    }
    return !error;
}

// Writes other bytes of the same size into the file itself and puts its old times back, as a
// careless editor or a sync tool may.
bool RewriteInPlace(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code error;
    // Read before the file is opened for writing, since the write below changes it.
    const auto written = fs::last_write_time(fs::path(path), error);
    // With std::ios::in added to the stream's own out mode an existing file is opened without
    // being emptied, and a missing one is not created. Without it the file would shrink to nothing
    // for a moment, and it would no longer be a rewrite in place.
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::in);
    if (error || !out) {
        return false;
    }
    out << bytes;
    // Closed before the time is put back: bytes still in the buffer would otherwise be written
    // afterwards and set a new time.
    out.close();
    fs::last_write_time(fs::path(path), written, error);
    return !error;
}

// The folder of new photos becomes a link to the headshot folder, its photos moved aside.
bool SwapForLinkToHeadshots(const std::filesystem::path& heads,
                            const std::filesystem::path& fresh) {
    std::error_code error;
    // The folder "new" becomes "new-moved", which frees its name for the link. Anyone who goes by
    // the path now reaches the headshots, while anyone who holds the opened folder still reaches
    // the photos.
    fs::rename(fresh, testing_support::WithEnding(fresh, "-moved"), error);
    if (error) {
        return false;
    }
    fs::create_directory_symlink(fs::path(heads), fs::path(fresh), error);
    return !error;
}

// A new photo that another program changes while it is copied over its headshot.
enum class Clock { Fine, Coarse };
void PrintTo(Clock clock, std::ostream* out) {
    *out << (clock == Clock::Fine ? "a fine clock" : "a clock kept to the second");
}
// One kind of change made to the source while its copy is under way. The functions capture
// nothing, so each converts to a plain function pointer.
struct MidCopyCase {
    const char* label;
    // Changes the source in the middle of the copy; false when the system refused it (Windows
    // shuts writers out of a copy's source).
    bool (*meanwhile)(const fs::path& source);
};

void PrintTo(const MidCopyCase& c, std::ostream* out) {
    *out << c.label;
}

// 3,145,728 bytes: with the change made after the first 1,048,576, two thirds of the photo are
// still to be copied.
const std::size_t kThreePieces = std::size_t{3} << 20;

// Each change is run on both clocks, as a clock kept to the second may give a file the same time
// before and after a quick change, so that times alone would not tell.
class MidCopy : public FileActionsTest,
                public ::testing::WithParamInterface<std::tuple<MidCopyCase, Clock>> {};

TEST_P(MidCopy, LeavesTheOldHeadshotAndSaysSoOrCopiesThePhotoAsItWas) {
    const auto& [c, clock] = GetParam();
    std::unique_ptr<testing_support::CoarseClockDisk> disk;
    if (clock == Clock::Coarse) {
        std::string whyNot;
        // Made before the photo is written, so that the photo is created under the coarse clock
        // and not only changed under it.
        disk = testing_support::CoarseClockDisk::Make(fresh, whyNot);
        if (!disk) {
            GTEST_SKIP() << whyNot;
        }
    }
    const std::string photo = Bytes(kThreePieces, 'n');
    Write(fresh, "a.jpg", photo);
    Write(heads, "a.jpg", "old headshot");
    const std::filesystem::path source = files::JoinPath(fresh, "a.jpg");
    // Set from what the change reports, and it decides which of the two outcomes below is
    // expected: a refused change must leave an ordinary, complete copy.
    bool changed = false;
    files::CopyOptions options;
    options.afterPiece = [&](std::uint64_t copied) {
        // The hook is given the running total of bytes copied. Comparing for equality makes the
        // change happen once, after the first piece; if that total were never reported, the test
        // would expect a plain copy.
        if (copied == (std::uint64_t{1} << 20)) {
            changed = c.meanwhile(source);
        }
    };
    // CopyFile reports by throwing. The code is kept instead of letting the exception end the
    // test, because both outcomes are judged after it, and an error that stays empty means
    // success.
    std::error_code failure;
    try {
        files::CopyFile(source, files::JoinPath(heads, "a.jpg"), true, options);
    } catch (const fs::filesystem_error& error) {
        failure = error.code();
    }
    if (changed) {
        EXPECT_EQ(failure, files::make_error_code(files::FileError::ChangedWhileCopied))
            << failure.message();
        // A whole piece had been copied before the change, and still the headshot must hold its
        // old bytes: the target may not be touched until the source is known to have stayed the
        // same.
        EXPECT_EQ(Read(heads, "a.jpg"), "old headshot");
    } else {
        EXPECT_FALSE(failure) << failure.message();
        EXPECT_EQ(Read(heads, "a.jpg"), photo) << "the headshot is not the photo as it was";
    }
    // Holds for either outcome: neither a failed nor a finished copy may leave a temporary file
    // among the headshots.
    EXPECT_EQ(temp.list("heads"), std::vector<std::string>{"a.jpg"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MidCopy,
    ::testing::Combine(::testing::Values(MidCopyCase{"Truncated",
                                                     [](const fs::path& source) {
                                                         // Cuts the photo to 1,000 bytes, less than the first
                                                         // piece already copied, so the next read meets the
                                                         // end of the file early.
                                                         std::error_code error;
                                                         fs::resize_file(fs::path(source), 1000,
                                                                         error);
                                                         return !error;
                                                     }},
                                         MidCopyCase{"Grown",
                                                     [](const fs::path& source) {
                                                         // Adds 4 bytes at the end, making 3,145,732. A copy
                                                         // that stops at the size it first saw would read the
                                                         // old bytes in full and has to notice the growth in
                                                         // some other way.
                                                         std::ofstream out(
                                                             fs::path(source),
                                                             std::ios::binary | std::ios::app);
                                                         out << "more";
                                                         return static_cast<bool>(out);
                                                     }},
                                         MidCopyCase{"RewrittenInPlaceWithItsTimesPutBack",
                                                     [](const fs::path& source) {
                                                         // The hardest change to notice: size and last write
                                                         // time are the same as before, and only the bytes
                                                         // differ. The copy would otherwise be a mix, its
                                                         // first piece from 'n' and the rest from 'm'.
                                                         return RewriteInPlace(
                                                             source, Bytes(kThreePieces, 'm'));
                                                     }}),
                       ::testing::Values(Clock::Fine, Clock::Coarse)),
    [](const auto& info) {
        // Joins both parameters into one test name, such as TruncatedCoarseClock. GoogleTest wants
        // names that differ and hold no spaces, which rules out the text printed for a Clock.
        return std::string(std::get<0>(info.param).label) +
               (std::get<1>(info.param) == Clock::Fine ? "FineClock" : "CoarseClock");
    });

// The caller can hand over the identity of the photo the user was looking at. If the name leads to
// another file by the time of the copy, nothing is copied, because nobody has seen that file and
// agreed to it.
TEST_F(FileActionsTest, APhotoChangedSinceItWasShownIsNotCopied) {
    Write(fresh, "a.jpg", "as shown");
    Write(heads, "a.jpg", "old headshot");
    // Taken while the first file still has the name; the rename after it puts a new file there.
    const files::FileIdentity shown = files::IdentifyFile(files::JoinPath(fresh, "a.jpg"));
    ASSERT_TRUE(RenameOver(files::JoinPath(fresh, "a.jpg"), "not shown"));
    const auto outcome = file_actions::CopyNewImage(fresh, "a.jpg", heads, extra, &shown);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(),
              files::make_error_code(files::FileError::ChangedSinceSeen));
    // An empty path says that no headshot was made, unlike in a failure of the additional copy,
    // where the path is filled in.
    EXPECT_TRUE(outcome.headshotCopy.empty());
    EXPECT_EQ(Read(heads, "a.jpg"), "old headshot");
    EXPECT_TRUE(temp.list("extra").empty());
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

// A selection by index, the names in the order in which they must go, and the lowest index
// deleted. That index is 0 when nothing was deleted, so 0 alone does not tell whether the first
// entry went; the list of deleted names does.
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

// The list is worked from its end to its start: with 2 and 5 selected, p5.jpg goes first and
// p2.jpg second, and 2 is reported. Going downward keeps the indexes of entries still to be
// deleted valid if a caller drops the deleted ones from its list.
TEST_P(DeleteSelection, DeletesDownwardAndReportsTheLowestIndex) {
    const auto entries = EightEntries(GetParam().selected);
    for (const auto& entry : entries) {
        Write(fresh, entry.name, "x");
    }
    const auto outcome = file_actions::DeleteSelected(fresh, entries);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(testing_support::Utf8Names(outcome.deleted), GetParam().deletedInOrder);
    EXPECT_EQ(outcome.lowestDeletedIndex, GetParam().lowest);
    for (const auto& entry : entries) {
        // Goes through all eight files, so a deletion that took an unselected neighbour would be
        // seen as well.
        EXPECT_EQ(Exists(fresh, entry.name), !entry.selected) << entry.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DeleteSelection,
    ::testing::Values(DeleteCase{"TwoAndFive", {2, 5}, {"p5.jpg", "p2.jpg"}, 2},
                      DeleteCase{"FromSixToTheEnd", {6, 7}, {"p7.jpg", "p6.jpg"}, 6},
                      DeleteCase{"Nothing", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// With 1, 3 and 5 selected, p5.jpg is deleted, p3.jpg refuses, and p1.jpg is not tried any more.
// The outcome then holds both the failure and what was deleted before it, and a caller has to use
// both to bring its list up to date.
TEST_F(FileActionsTest, AFailingDeletionStopsThereAndKeepsTheEntriesBelow) {
    const auto entries = EightEntries({1, 3, 5});
    for (const auto& entry : entries) {
        Write(fresh, entry.name, "x");
    }
    LOCK_OR_SKIP(locked, files::JoinPath(fresh, "p3.jpg"));
    const auto outcome = file_actions::DeleteSelected(fresh, entries);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(files::Utf8Of(outcome.failure->what),
              "Could not delete \"p3.jpg\" from \"" + files::Utf8Of(fresh) + "\"");
    EXPECT_EQ(outcome.failure->error.code(), testing_support::UnchangeableFile::Refusal())
        << outcome.failure->error.code().message();
    EXPECT_EQ(testing_support::Utf8Names(outcome.deleted), std::vector<std::string>{"p5.jpg"});
    EXPECT_TRUE(Exists(fresh, "p3.jpg"));
    EXPECT_TRUE(Exists(fresh, "p1.jpg"));
}

// The callback gets the number already deleted and the number selected, not the length of the
// list, and its answer decides whether the next file goes. Stopping this way sets cancelled and is
// not a failure.
TEST_F(FileActionsTest, ProgressIsToldBeforeEachDeletionAndCanStopIt) {
    const auto entries = EightEntries({1, 3, 5});
    for (const auto& entry : entries) {
        Write(fresh, entry.name, "x");
    }
    std::vector<std::pair<std::size_t, std::size_t>> told;
    const auto outcome =
        file_actions::DeleteSelected(fresh, entries, [&](std::size_t done, std::size_t total) {
            told.emplace_back(done, total);
            // Traced for three files: told 0 of 3 it answers true and p5.jpg goes, told 1 of 3
            // true and p3.jpg goes, told 2 of 3 false and p1.jpg stays.
            return done < 2;  // the person cancels once two files have gone
        });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(testing_support::Utf8Names(outcome.deleted),
              (std::vector<std::string>{"p5.jpg", "p3.jpg"}));
    EXPECT_TRUE(Exists(fresh, "p1.jpg"));
}

// Another program makes the folder a link to the headshot folder while a deletion runs: the
// deletion goes on in the folder it opened, and no headshot goes.
TEST_F(FileActionsTest, DeletionStaysInTheFolderItOpened) {
    const auto entries = EightEntries({1, 3});
    for (const auto& entry : entries) {
        Write(fresh, entry.name, "new");
        Write(heads, entry.name, "headshot");
    }
    bool swapped = false;
    const auto outcome = file_actions::DeleteSelected(
        fresh, entries, {}, [&](const fs::path& name, files::ClaimStep step) {
            // Deletion runs downward, so p3.jpg is the first of the two and the folder is swapped
            // before anything has gone. Both deletions then happen under a path that leads to the
            // headshots, where files of the same names are waiting.
            if (name == "p3.jpg" && step == files::ClaimStep::BeforeClaim) {
                swapped = SwapForLinkToHeadshots(heads, fresh);
            }
        });
    ASSERT_FALSE(outcome.failure) << files::Utf8Of(outcome.failure->what);
    EXPECT_EQ(testing_support::Utf8Names(outcome.deleted),
              (std::vector<std::string>{"p3.jpg", "p1.jpg"}));
    for (const auto& entry : entries) {
        // Checks all eight headshots, whether or not the swap was allowed.
        EXPECT_EQ(Read(heads, entry.name), "headshot") << entry.name;
    }
    if (swapped) {
        // Eight photos less the two deleted: they went from the folder that was opened, under its
        // new name.
        EXPECT_EQ(temp.list("new-moved").size(), 6u);
    }
}

TEST_F(FileActionsTest, AFolderThatTookAPhotosNameIsNotDeleted) {
    const auto entries = EightEntries({2, 4});
    for (const auto& entry : entries) {
        Write(fresh, entry.name, "x");
    }
    // Puts a folder with a file inside in the place of p4.jpg after the list was made. As 4 is the
    // higher index it is met first, so the run stops there and p2.jpg has to stay.
    fs::remove(fs::path(files::JoinPath(fresh, "p4.jpg")));
    fs::create_directory(fs::path(files::JoinPath(fresh, "p4.jpg")));
    Write(files::JoinPath(fresh, "p4.jpg"), "inside.jpg", "kept");
    const auto outcome = file_actions::DeleteSelected(fresh, entries);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(), files::make_error_code(files::FileError::NotAFile));
    EXPECT_EQ(Read(files::JoinPath(fresh, "p4.jpg"), "inside.jpg"), "kept");
    EXPECT_TRUE(Exists(fresh, "p2.jpg"));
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

// 2,621,440 bytes, so the comparison needs several reads and ends on one that is not full.
const std::size_t kBig = (std::size_t{5} << 20) / 2;  // more than two reading chunks

std::string WithByteChanged(std::string bytes, std::size_t at) {
    // Exclusive or with a value other than zero changes the byte whatever it was, so the result is
    // sure to differ at this one place and to keep its size.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    return bytes;
}

class IdenticalPair : public FileActionsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(IdenticalPair, OnlyTheSameBytesAreRemoved) {
    Write(fresh, "a.jpg", GetParam().image);
    // An empty counterpart stands for none, except where a removal is expected: the IdenticalEmpty
    // row needs a real headshot of zero bytes, or it would test the same as a missing one.
    if (!GetParam().counterpart.empty() || GetParam().removed) {
        Write(heads, "a.jpg", GetParam().counterpart);
    }
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg"});
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(Exists(fresh, "a.jpg"), !GetParam().removed);
    // The headshot must come out unchanged wherever there is one, also when the image beside it
    // was deleted.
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

// A pair that differs in the middle of the run must not end it. The b.jpg pair has 5 and 6 bytes
// and is kept, and c.jpg after it still goes; the removed names come in the order of the list
// given.
TEST_F(FileActionsTest, RemovesTheFirstAndThirdOfThreeInOneRun) {
    Write(fresh, "a.jpg", "same a");
    Write(heads, "a.jpg", "same a");
    Write(fresh, "b.jpg", "new b");
    Write(heads, "b.jpg", "old bb");
    Write(fresh, "c.jpg", "same c");
    Write(heads, "c.jpg", "same c");
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg", "b.jpg", "c.jpg"});
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(testing_support::Utf8Names(outcome.removed),
              (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(temp.list("new"), std::vector<std::string>{"b.jpg"});
    EXPECT_EQ(temp.list("heads"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
}

// Ways in which the folder of new images is the headshot folder.
struct SameFolderCase {
    const char* label;
    // Makes or spells the second path to the headshot folder. An empty path means that it could
    // not be made, and the test is then skipped.
    fs::path (*folder)(const TempFolder& temp, const fs::path& heads);
};

void PrintTo(const SameFolderCase& c, std::ostream* out) {
    *out << c.label;
}

class SameFolder : public FileActionsTest, public ::testing::WithParamInterface<SameFolderCase> {};

// If both folders are one, every photo is identical to its counterpart because it is its
// counterpart, and a removal would delete every headshot. The check has to recognise the folder
// itself, since the paths as text can differ.
TEST_P(SameFolder, IsRefusedAndNothingIsDeleted) {
    Write(heads, "a.jpg", "the only copy");
    const std::filesystem::path folder = GetParam().folder(temp, heads);
    if (folder.empty()) {
        // Symbolic links need a privilege on Windows, and wine has none.
        GTEST_SKIP() << "cannot make a symbolic link here";
    }
    const auto outcome = file_actions::RemoveIdenticals(heads, folder, {"a.jpg"});
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(), make_error_code(Refusal::SameFolder));
    EXPECT_EQ(Read(heads, "a.jpg"), "the only copy");
    // CheckRemoval gives the same refusal without any names, so a caller can ask before it starts
    // a removal.
    EXPECT_EQ(file_actions::CheckRemoval(heads, folder)->error.code(),
              make_error_code(Refusal::SameFolder));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SameFolder,
    ::testing::Values(
        SameFolderCase{"SamePath", [](const TempFolder&, const fs::path& h) { return h; }},
        SameFolderCase{"OtherSpelling", [](const TempFolder&,
                                           const fs::path& h) { return files::JoinPath(h, "."); }},
        SameFolderCase{"SymbolicLink",
                       [](const TempFolder& t, const fs::path& h) {
                           std::error_code error;
                           // The link and its target have different names and paths, so only
                           // following the link shows that they are one folder.
                           fs::create_directory_symlink(fs::path(h), fs::path(t.file("link")),
                                                        error);
                           return error ? fs::path() : t.file("link");
                       }}),
    [](const auto& info) { return std::string(info.param.label); });

// Ways in which a new image is the very file of its counterpart.
enum class Link { Hard, NewIsSymbolic, HeadshotIsSymbolic };

// Serves both the test names and the printed parameter. The return after the switch is for a value
// outside the enumeration.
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

// Here the folders are different and only the files in them are one, so the check on the folders
// cannot catch it and each pair has to be looked at.
class LinkedPair : public FileActionsTest, public ::testing::WithParamInterface<Link> {};

// The two names always read as the same bytes, so a comparison of contents alone would call them
// identical and delete one. That both can still be read at the end shows that neither the photo
// nor a link to it was lost.
TEST_P(LinkedPair, IsNeverDeleted) {
    const std::filesystem::path image = files::JoinPath(fresh, "a.jpg");
    const std::filesystem::path headshot = files::JoinPath(heads, "a.jpg");
    std::error_code error;
    switch (GetParam()) {
        case Link::Hard:
            Write(heads, "a.jpg", "one photo");
            fs::create_hard_link(fs::path(headshot), fs::path(image), error);
            break;
        case Link::NewIsSymbolic:
            Write(heads, "a.jpg", "one photo");
            fs::create_symlink(fs::path(headshot), fs::path(image), error);
            break;
        case Link::HeadshotIsSymbolic:
            Write(fresh, "a.jpg", "one photo");
            // The case where a deletion would do the most harm: the only bytes lie in the folder
            // of new photos, and the headshot would become a link to nothing.
            fs::create_symlink(fs::path(image), fs::path(headshot), error);
            break;
    }
    if (error) {
        // Symbolic links need a privilege on Windows, and wine has none.
        GTEST_SKIP() << "cannot make a link: " << error.message();
    }
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg"});
    EXPECT_FALSE(outcome.failure);
    // Being one file is no failure of the run; the image is simply not removed.
    EXPECT_TRUE(outcome.removed.empty());
    EXPECT_EQ(Read(fresh, "a.jpg"), "one photo");
    EXPECT_EQ(Read(heads, "a.jpg"), "one photo");
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedPair,
                         ::testing::Values(Link::Hard, Link::NewIsSymbolic,
                                           Link::HeadshotIsSymbolic),
                         [](const auto& info) { return std::string(Name(info.param)); });

// Another program acts on a pair at one moment of the removal. Whatever it does, no photo may be
// lost: the file deleted is the one found identical, every other file keeps its bytes.
struct RaceCase {
    const char* label;
    // The moment at which the other program acts: before the photo is claimed, once it is claimed,
    // or once it has been compared and is about to go.
    files::ClaimStep at;
    // What the other program does, given the folders; false when the system refused it (Windows
    // shuts other programs out of a claimed file).
    bool (*meanwhile)(const std::filesystem::path& heads, const std::filesystem::path& fresh);
    bool removed;           // the photo compared, with the headshot's bytes, was deleted
    const char* underName;  // what fresh/a.jpg holds afterwards: "p", "q", or "" for nothing
    const char* keptAs;     // where the compared photo went, when not under its name
};

void PrintTo(const RaceCase& c, std::ostream* out) {
    *out << c.label;
}

// Used only to make the recorded steps readable, as in "a.jpg@Claimed".
const char* StepName(files::ClaimStep step) {
    switch (step) {
        case files::ClaimStep::BeforeClaim:
            return "BeforeClaim";
        case files::ClaimStep::Claimed:
            return "Claimed";
        case files::ClaimStep::Compared:
            return "Compared";
    }
    return "";
}

// Each case acts on a.jpg alone; b.jpg is an undisturbed identical pair that shows whether the run
// still goes on afterwards.
class RemovalRace : public FileActionsTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(RemovalRace, LosesNoPhoto) {
    const RaceCase& c = GetParam();
    // Two photos of the same size that differ in every byte, so neither can be taken for the other
    // by its size, and a mix of both would equal neither.
    const std::string p = Bytes(kBig, 'p');
    const std::string q = Bytes(kBig, 'q');
    Write(fresh, "a.jpg", p);
    Write(heads, "a.jpg", p);
    Write(fresh, "b.jpg", "same b");
    Write(heads, "b.jpg", "same b");
    bool happened = false;
    std::vector<std::string> steps;
    const auto outcome = file_actions::RemoveIdenticals(
        heads, fresh, {"a.jpg", "b.jpg"}, {}, [&](const fs::path& name, files::ClaimStep step) {
            steps.push_back(files::Utf8Of(name) + "@" + StepName(step));
            // Acts at one step of one file. The callback runs inside the removal, so the change
            // falls exactly between two of its steps and needs no second thread or timing.
            if (name == "a.jpg" && step == c.at) {
                happened = c.meanwhile(heads, fresh);
            }
        });
    ASSERT_FALSE(outcome.failure) << files::Utf8Of(outcome.failure->what);
    // The headshots are never touched, whatever the folder of new photos became.
    EXPECT_EQ(Read(heads, "a.jpg").size(), kBig);
    EXPECT_EQ(Read(heads, "b.jpg"), "same b");
    // The rest of the run goes on, in the folder as it was opened.
    EXPECT_EQ(files::Utf8Of(outcome.removed.back()), "b.jpg");
    if (!happened) {
        // Refused by the system: the removal went on as if nothing had been tried.
        EXPECT_EQ(testing_support::Utf8Names(outcome.removed),
                  (std::vector<std::string>{"a.jpg", "b.jpg"}));
        // The expectations of the row describe what follows a change that took place, so they do
        // not apply here.
        return;
    }
    // After a swap the path of the new photos leads to the headshots, so their a.jpg would be
    // found there whatever happened. The photos themselves have to be looked for in the folder's
    // new place, "new-moved".
    const bool swapped = c.meanwhile == SwapForLinkToHeadshots;
    const fs::path folder = swapped ? testing_support::WithEnding(fresh, "-moved") : fresh;
    // b.jpg is removed in every case, so the first name is "a.jpg" if the compared photo went and
    // "b.jpg" if it was kept.
    EXPECT_EQ(outcome.removed.front() == "a.jpg", c.removed);
    const std::string under = std::string(c.underName);
    if (under.empty()) {
        EXPECT_FALSE(Exists(folder, "a.jpg"));
    } else {
        ASSERT_TRUE(Exists(folder, "a.jpg"));
        EXPECT_EQ(Read(folder, "a.jpg"), under == "p" ? p : q) << "a.jpg holds other bytes";
    }
    // A photo that could not get its old name back must be reported with the name it has now, or
    // the user would not find it; in the other cases nothing may be reported as renamed.
    if (*c.keptAs != '\0') {
        ASSERT_EQ(outcome.renamed.size(), 1u);
        EXPECT_EQ(outcome.renamed[0].keptAs, c.keptAs);
        EXPECT_EQ(Read(folder, c.keptAs), p);
    } else {
        EXPECT_TRUE(outcome.renamed.empty());
    }
    // Nothing is left under a private name.
    for (const auto& entry : fs::directory_iterator(fs::path(folder))) {
        // Looks for a mark in the file names of the folder, as a photo left under such a name
        // would be on the disk and yet look lost to the user.
        EXPECT_EQ(entry.path().filename().string().find(".lunetra-"), std::string::npos)
            << entry.path();
    }
}

// The rows follow one rule: what counts is the photo that was claimed, not what its name leads to
// later. A change before the claim changes what is compared, and a change of the name after it
// does not. The row "Nothing" returns true so that the full checks run for an undisturbed removal
// as well.
INSTANTIATE_TEST_SUITE_P(
    Meanwhile, RemovalRace,
    ::testing::Values(
        RaceCase{"Nothing", files::ClaimStep::Compared,
                 [](const fs::path&, const fs::path&) { return true; }, true, "", ""},
        // Another photo renamed over the name before the claim is what gets compared: it differs,
        // and stays.
        RaceCase{"OtherPhotoRenamedOverTheNameBeforeTheClaim", files::ClaimStep::BeforeClaim,
                 [](const fs::path&, const fs::path& fresh) {
                     // The old photo is gone through the rename itself; its bytes live on in the
                     // headshot.
                     return RenameOver(files::JoinPath(fresh, "a.jpg"), Bytes(kBig, 'q'));
                 },
                 false, "q", ""},
        // Renamed over the name once the photo is claimed: the claimed photo is the one compared
        // and deleted, and the newcomer keeps the name.
        RaceCase{"OtherPhotoRenamedOverTheNameWhileClaimed", files::ClaimStep::Claimed,
                 [](const fs::path&, const fs::path& fresh) {
                     return RenameOver(files::JoinPath(fresh, "a.jpg"), Bytes(kBig, 'q'));
                 },
                 true, "q", ""},
        RaceCase{"OtherPhotoRenamedOverTheNameAfterTheComparison", files::ClaimStep::Compared,
                 [](const fs::path&, const fs::path& fresh) {
                     return RenameOver(files::JoinPath(fresh, "a.jpg"), Bytes(kBig, 'q'));
                 },
                 true, "q", ""},
        // Other bytes of the same size written into the photo with its times put back: a clock
        // would not tell, the comparison of what was claimed does.
        RaceCase{"RewrittenInPlaceWithItsTimesPutBack", files::ClaimStep::BeforeClaim,
                 [](const fs::path&, const fs::path& fresh) {
                     return RewriteInPlace(files::JoinPath(fresh, "a.jpg"), Bytes(kBig, 'q'));
                 },
                 false, "q", ""},
        RaceCase{"FolderSwappedForALinkToTheHeadshotsBeforeTheClaim", files::ClaimStep::BeforeClaim,
                 SwapForLinkToHeadshots, true, "", ""},
        RaceCase{"FolderSwappedForALinkToTheHeadshotsWhileClaimed", files::ClaimStep::Claimed,
                 SwapForLinkToHeadshots, true, "", ""},
        RaceCase{"FolderSwappedForALinkToTheHeadshotsAfterTheComparison",
                 files::ClaimStep::Compared, SwapForLinkToHeadshots, true, "", ""},
        // The headshot compared is no longer the headshot: the new photo may be the last copy.
        RaceCase{"HeadshotReplacedByTheSameBytesAfterTheComparison", files::ClaimStep::Compared,
                 [](const fs::path& heads, const fs::path&) {
                     // The bytes are the same as before, so reading the headshot again would show
                     // no difference. Only the identity of the file tells that it is not the one
                     // that was compared.
                     return RenameOver(files::JoinPath(heads, "a.jpg"), Bytes(kBig, 'p'));
                 },
                 false, "p", ""},
        // Kept, and the name taken meanwhile: both stay, the claimed one beside the other.
        RaceCase{"NameTakenWhileAChangedPairIsGivenBack", files::ClaimStep::Compared,
                 [](const std::filesystem::path& heads, const std::filesystem::path& fresh) {
                     // Both changes are needed: the new headshot makes the removal give the photo
                     // back, and the newcomer holds the name it would go back to. So q stays as
                     // a.jpg and the claimed photo becomes "a (kept).jpg".
                     return RenameOver(files::JoinPath(fresh, "a.jpg"), Bytes(kBig, 'q')) &&
                            RenameOver(files::JoinPath(heads, "a.jpg"), Bytes(kBig, 'p'));
                 },
                 false, "q", "a (kept).jpg"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileActionsTest, RemovalGoesOnPastEntriesThatAreGoneOddOrLockedAndTellsThemAll) {
    // gone.jpg was listed but is gone; folder.jpg is a folder; locked.jpg cannot be deleted;
    // last.jpg is identical and must go all the same.
    Write(heads, "gone.jpg", "photo");
    Write(heads, "folder.jpg", "photo");
    fs::create_directory(fs::path(files::JoinPath(fresh, "folder.jpg")));
    Write(fresh, "locked.jpg", "photo");
    Write(heads, "locked.jpg", "photo");
    Write(fresh, "last.jpg", "photo");
    Write(heads, "last.jpg", "photo");
    // Locked only after all files are written, and kept until the test ends, so the removal meets
    // the lock.
    LOCK_OR_SKIP(locked, files::JoinPath(fresh, "locked.jpg"));
    const auto outcome = file_actions::RemoveIdenticals(
        heads, fresh, {"folder.jpg", "gone.jpg", "last.jpg", "locked.jpg"});
    // Two kinds of trouble are kept apart: failure is for what stops or refuses the whole run,
    // failures has one entry for each file that could not be dealt with while the others went on.
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(testing_support::Utf8Names(outcome.removed), std::vector<std::string>{"last.jpg"});
    ASSERT_EQ(outcome.failures.size(), 3u);
    // In the order of the names given. last.jpg stands between the second and the third and must
    // be missing here, as it was removed.
    const std::vector<std::pair<std::string, std::error_code>> expected = {
        {"folder.jpg", files::make_error_code(files::FileError::NotAFile)},
        {"gone.jpg", std::make_error_code(std::errc::no_such_file_or_directory)},
        {"locked.jpg", testing_support::UnchangeableFile::Refusal()}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The name is searched for with its quotation marks, so it has to appear as the message
        // quotes it and not as part of a longer name.
        EXPECT_NE(files::Utf8Of(outcome.failures[i].what).find("\"" + expected[i].first + "\""),
                  std::string::npos)
            << files::Utf8Of(outcome.failures[i].what);
        EXPECT_EQ(outcome.failures[i].error.code(), expected[i].second)
            << expected[i].first << ": " << outcome.failures[i].error.code().message();
    }
    EXPECT_EQ(Read(fresh, "locked.jpg"), "photo");
    EXPECT_EQ(temp.list("new"), (std::vector<std::string>{"folder.jpg", "locked.jpg"}));
}

// Headshots listed but not to be looked at (their folder readable, not searchable, for a
// person), as on a share that goes away in the middle: nothing is removed, and each is told.
TEST_F(FileActionsTest, RemovalTellsEveryHeadshotItCannotLookAtAndRemovesNothing) {
    for (const char* name : {"a.jpg", "b.jpg"}) {
        Write(fresh, name, "photo");
        Write(heads, name, "photo");
    }
    fs::permissions(temp.path(), fs::perms(0755));
    // Anyone may delete in the folder of new photos, so if both stay it is because of the
    // headshots and not for want of rights there.
    fs::permissions(fresh, fs::perms(0777));
    // Without the execute bit the names in the folder can be listed but the files behind them
    // cannot be reached, so each comparison fails on its own.
    fs::permissions(heads, fs::perms(0644));
    std::string whyNot;
    const std::optional<std::string> seen = testing_support::AsUserWithoutRights(
        [&] {
            const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"a.jpg", "b.jpg"});
            // Starts with the number removed, so a wrong removal shows in the same string as the
            // missing messages.
            std::string said = "removed " + std::to_string(outcome.removed.size());
            for (const file_actions::Failure& failure : outcome.failures) {
                said += "; " + files::Utf8Of(fs::path(failure.what)) + ": " +
                        failure.error.code().message();
            }
            return said;
        },
        whyNot);
    // Put back before the skip as well, since the skip leaves the test at once.
    fs::permissions(heads, fs::perms(0755));
    if (!seen) {
        GTEST_SKIP() << whyNot;
    }
    const std::string told =
        " with its headshot in \"" + files::Utf8Of(heads) + "\": Permission denied";
    EXPECT_EQ(*seen, "removed 0; Could not compare \"a.jpg\"" + told +
                         "; Could not compare \"b.jpg\"" + told);
    EXPECT_EQ(temp.list("new"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

// Opening a fifo to read normally waits until someone opens it to write, and nobody does here: a
// removal that opened it like a photo would hang. It has to be recognised as no ordinary file and
// told as one failure, while last.jpg is removed as usual.
TEST_F(FileActionsTest, AFifoInAPhotosPlaceIsToldAndNeverWaitedOn) {
    Write(heads, "pipe.jpg", "photo");
    Write(fresh, "last.jpg", "photo");
    Write(heads, "last.jpg", "photo");
    std::string whyNot;
    if (testing_support::MakeNotAFile(files::JoinPath(fresh, "pipe.jpg"),
                                      testing_support::NotAFile::Fifo, whyNot)
            .empty()) {
        GTEST_SKIP() << whyNot;
    }
    const auto outcome = file_actions::RemoveIdenticals(heads, fresh, {"last.jpg", "pipe.jpg"});
    EXPECT_EQ(testing_support::Utf8Names(outcome.removed), std::vector<std::string>{"last.jpg"});
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].error.code(),
              files::make_error_code(files::FileError::SpecialFile));
}

TEST_F(FileActionsTest, RemovalWithoutAHeadshotFolderIsRefused) {
    Write(fresh, "a.jpg", "photo");
    for (const fs::path& folder : {fs::path(), temp.file("gone")}) {
        const auto outcome = file_actions::RemoveIdenticals(folder, fresh, {"a.jpg"});
        ASSERT_TRUE(outcome.failure);
        // Only the category is compared, because the two rounds are refused for different reasons,
        // an unset folder and a missing one.
        EXPECT_EQ(outcome.failure->error.code().category(), file_actions::RefusalCategory());
        EXPECT_TRUE(Exists(fresh, "a.jpg"));
    }
}

// Looks at sizes and not at contents: "12345" and "abcde" count as equal with 5 bytes each, 3
// against 5 do not. A missing file throws instead of answering false, so a caller cannot take it
// for a mere difference.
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
    const std::vector<fs::path> names = {"a.jpg", "b.jpg"};
    // The answers come in the order of the names, one for each, so a caller can pair them by
    // index.
    EXPECT_EQ(file_actions::HaveCounterparts(heads, names), (std::vector<bool>{false, true}));
    // An unset folder has no counterparts; the names must not be looked up without a folder in
    // front of them.
    EXPECT_EQ(file_actions::HaveCounterparts("", names), (std::vector<bool>{false, false}));
}

}  // namespace
