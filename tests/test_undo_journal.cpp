// Undoing copies, deletions and removals on real files, and what a session that ended without
// tidying leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file_actions/file_actions.h"
#include "file_actions/undo_journal.h"
#include "files/claim.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using file_actions::UndoJournal;
using testing_support::TempFolder;

// Every file below the folders that a person sees (the hidden aside folder left out), with its
// bytes.
using Contents = std::map<std::filesystem::path, std::string>;

// The members are public because the test cases below are plain lambdas outside the class that
// reach the folders through a reference to the fixture. GoogleTest builds a new fixture for each
// test, so no test sees files of another.
class UndoTest : public ::testing::Test {
public:
    // Must stay declared before the three folders: members are initialised in the order of
    // declaration, and their initialisers call temp.folder().
    TempFolder temp;
    std::filesystem::path fresh = temp.folder("new");
    std::filesystem::path heads = temp.folder("heads");
    std::filesystem::path extra = temp.folder("extra");

    void write(const std::filesystem::path& folder, const std::string& name,
               const std::string& bytes) {
        testing_support::WriteBytes(files::JoinPath(folder, testing_support::Utf8Path(name)),
                                    bytes);
    }
    // Keys are full paths, so a file that moves from one folder to another changes the snapshot
    // even if its bytes stay the same. The listing does not go into subfolders.
    Contents contents() const {
        Contents all;
        for (const std::filesystem::path& folder : {fresh, heads, extra}) {
            for (const auto& item : fs::directory_iterator(fs::path(folder))) {
                const std::filesystem::path name = fs::path(item.path().filename());
                // A file set aside has to count as gone. With the aside folder listed, a snapshot
                // would also depend on the journal's own bookkeeping, and the folder would be read
                // as if it were a file.
                if (name != files::kAsideFolderName) {
                    all[fs::path(item.path())] = testing_support::ReadBytes(fs::path(item.path()));
                }
            }
        }
        return all;
    }
    // A new photo a.jpg replacing its headshot, b.jpg identical to its own, c.jpg new.
    void photos() {
        write(fresh, "a.jpg", "new a");
        write(heads, "a.jpg", "old a");
        write(extra, "a.jpg", "extra a");
        write(fresh, "b.jpg", "same b");
        write(heads, "b.jpg", "same b");
        write(fresh, "c.jpg", "new c");
    }
    // Gives an entry for each of the three photos in a fixed order, with the flag set for those
    // named: selected({"c.jpg"}) yields a.jpg false, b.jpg false, c.jpg true. A name other than
    // these three is dropped without a word, so a new photo has to be added to the loop as well.
    std::vector<file_actions::ListEntry> selected(const std::vector<std::string>& names) const {
        std::vector<file_actions::ListEntry> entries;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            entries.push_back({name, std::find(names.begin(), names.end(), name) != names.end()});
        }
        return entries;
    }
};

struct ActionCase {
    const char* label;
    // A plain function pointer, so the lambdas given for it cannot capture anything; what they
    // need comes in through the two parameters.
    void (*act)(UndoTest& test, UndoJournal& journal);
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the struct. It must therefore stay in the namespace of ActionCase.
void PrintTo(const ActionCase& c, std::ostream* out) {
    *out << c.label;
}

class EachAction : public UndoTest, public ::testing::WithParamInterface<ActionCase> {};

// Runs one action, takes it back with a single undo and compares the folders with the snapshot
// from before. Whatever the action touched, be it one file or three on several threads, has to
// form one step, or canUndo() would still be true after that undo.
TEST_P(EachAction, IsUndoneByteForByteAndCostsNoCopy) {
    photos();
    const Contents before = contents();
    const files::FileIdentity oldHeadshot = files::IdentifyFile(files::JoinPath(heads, "a.jpg"));
    UndoJournal journal;
    // As the program does: the headshot folder made ready at the start, the others by the
    // action that first sets a file aside there.
    journal.prepare(heads);
    GetParam().act(*this, journal);
    // Without this, an action that did nothing would pass the comparison after the undo.
    ASSERT_NE(contents(), before) << "the action changed nothing";
    ASSERT_TRUE(journal.canUndo());
    const auto outcome = journal.undo();
    // The streamed message is evaluated only when the expectation fails, that is when there is a
    // failure, so front() is not called on an empty list. The same pattern is used further down.
    EXPECT_TRUE(outcome.failures.empty()) << files::Utf8Of(outcome.failures.front().what);
    EXPECT_EQ(contents(), before);
    EXPECT_FALSE(journal.canUndo());
    // The headshot that came back is the very file it was, not a copy of its bytes.
    const files::FileIdentity back = files::IdentifyFile(files::JoinPath(heads, "a.jpg"));
    // Only the file number is compared. It stays with a file that is renamed within a volume,
    // while a copy made next to the original gets another. The cases that leave the headshot of
    // a.jpg alone meet this without any work by the undo.
    EXPECT_EQ(back.file, oldHeadshot.file);
    journal.discard();
    EXPECT_FALSE(fs::exists(fs::path(files::JoinPath(fresh, files::kAsideFolderName))));
    EXPECT_FALSE(fs::exists(fs::path(files::JoinPath(heads, files::kAsideFolderName))));
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Actions, EachAction,
    ::testing::Values(
        ActionCase{"Replace",
                   [](UndoTest& t, UndoJournal& journal) {
                       EXPECT_FALSE(file_actions::CopyNewImage(t.fresh, "a.jpg", t.heads, "",
                                                               nullptr, &journal)
                                        .failure);
                   }},
        ActionCase{"ReplaceAndTheSecondCopy",
                   [](UndoTest& t, UndoJournal& journal) {
                       EXPECT_FALSE(file_actions::CopyNewImage(t.fresh, "a.jpg", t.heads, t.extra,
                                                               nullptr, &journal)
                                        .failure);
                   }},
        ActionCase{"ReplaceAllAtOnceOnSeveralThreads",
                   [](UndoTest& t, UndoJournal& journal) {
                       const auto outcome = file_actions::CopyNewImages(
                           t.fresh, {"a.jpg", "b.jpg", "c.jpg"}, t.heads, t.extra, {}, &journal);
                       // Reported one by one ahead of the count, so that a wrong count comes with
                       // the name and error of each file that failed.
                       for (const auto& failure : outcome.failures) {
                           ADD_FAILURE()
                               << files::Utf8Of(failure.what) << ": " << failure.error.what();
                       }
                       // b.jpg is counted too, although its headshot already holds the same bytes:
                       // an identical file is copied like the others.
                       EXPECT_EQ(outcome.copied.size(), 3u);
                   }},
        ActionCase{"CopyWhereNoHeadshotWas",
                   [](UndoTest& t, UndoJournal& journal) {
                       EXPECT_FALSE(file_actions::CopyNewImage(t.fresh, "c.jpg", t.heads, t.extra,
                                                               nullptr, &journal)
                                        .failure);
                   }},
        ActionCase{"DeleteOfTwo",
                   [](UndoTest& t, UndoJournal& journal) {
                       // b.jpg is in the list without being selected and has to stay.
                       EXPECT_FALSE(file_actions::DeleteSelected(
                                        t.fresh, t.selected({"a.jpg", "c.jpg"}), {}, {}, &journal)
                                        .failure);
                   }},
        ActionCase{"RemoveIdenticals",
                   [](UndoTest& t, UndoJournal& journal) {
                       const auto outcome = file_actions::RemoveIdenticals(
                           t.heads, t.fresh, {"a.jpg", "b.jpg", "c.jpg"}, {}, {}, &journal);
                       // a.jpg is passed over because "new a" differs from "old a", and c.jpg
                       // because it has no headshot to match.
                       EXPECT_EQ(testing_support::Utf8Names(outcome.removed),
                                 std::vector<std::string>{"b.jpg"});
                   }}),
    [](const auto& info) { return std::string(info.param.label); });

// Takes a snapshot between the actions and checks that the undos pass through them in reverse,
// last action first. Each step depends on the one before it: only after the copy does a.jpg match
// its headshot, so the removal then has a.jpg and b.jpg to work on instead of b.jpg alone.
TEST_F(UndoTest, StepByStepBackToTheStart) {
    photos();
    const Contents start = contents();
    UndoJournal journal;
    file_actions::CopyNewImage(fresh, "a.jpg", heads, extra, nullptr, &journal);
    const Contents afterCopy = contents();
    file_actions::RemoveIdenticals(heads, fresh, {"a.jpg", "b.jpg", "c.jpg"}, {}, {}, &journal);
    const Contents afterRemoval = contents();
    file_actions::DeleteSelected(fresh, selected({"c.jpg"}), {}, {}, &journal);
    // Checked before any undo: one step for each of the three actions. The wording from nextUndo()
    // counts the selected photos, here one of the three listed.
    ASSERT_EQ(journal.steps(), 3u);
    EXPECT_EQ(files::Utf8Of(journal.nextUndo()), "Delete 1 photo");
    journal.undo();
    EXPECT_EQ(contents(), afterRemoval);
    EXPECT_EQ(files::Utf8Of(journal.nextUndo()), "Remove identical files");
    journal.undo();
    EXPECT_EQ(contents(), afterCopy);
    journal.undo();
    EXPECT_EQ(contents(), start);
    EXPECT_FALSE(journal.canUndo());
}

// Undo must lose neither file. The newcomer keeps the name c.jpg, the deleted photo returns as "c
// (kept).jpg", and the outcome lists this as a failure, although the photo is back, so that the
// user learns the new name.
TEST_F(UndoTest, ANameTakenSinceIsNotOverwrittenAndThePhotoComesBackBesideIt) {
    photos();
    UndoJournal journal;
    file_actions::DeleteSelected(fresh, selected({"c.jpg"}), {}, {}, &journal);
    write(fresh, "c.jpg", "another c");
    const auto outcome = journal.undo();
    // An ASSERT, since the lines after it index the first failure.
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_NE(files::Utf8Of(outcome.failures[0].what).find("\"c (kept).jpg\""), std::string::npos)
        << files::Utf8Of(outcome.failures[0].what);
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(fresh, "c.jpg")), "another c");
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(fresh, "c (kept).jpg")), "new c");
}

// Undoing a replacement normally removes the copy and returns the old headshot to its name. Once
// the copy has been changed it holds somebody's work, so it stays and the old headshot goes beside
// it.
TEST_F(UndoTest, AHeadshotCopyChangedSinceStaysAndTheOldOneComesBackBesideIt) {
    photos();
    UndoJournal journal;
    file_actions::CopyNewImage(fresh, "a.jpg", heads, "", nullptr, &journal);
    write(heads, "a.jpg", "edited since");
    journal.undo();
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(heads, "a.jpg")), "edited since");
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(heads, "a (kept).jpg")), "old a");
}

TEST_F(UndoTest, DiscardDeletesForGoodWhatWasSetAside) {
    photos();
    UndoJournal journal;
    file_actions::DeleteSelected(fresh, selected({"a.jpg"}), {}, {}, &journal);
    // No headshot of c.jpg was there, so this sets nothing aside; the discard must still leave the
    // new copy in place, which the snapshot shows.
    file_actions::CopyNewImage(fresh, "c.jpg", heads, "", nullptr, &journal);
    const Contents after = contents();
    journal.discard();
    EXPECT_EQ(contents(), after);
    EXPECT_FALSE(fs::exists(fs::path(files::JoinPath(fresh, files::kAsideFolderName))));
    EXPECT_FALSE(journal.canUndo());
    EXPECT_TRUE(file_actions::FindLeftovers({fresh, heads}).empty());
}

TEST_F(UndoTest, AReadOnlyPhotoIsKeptAsADeletionWithoutUndoKeepsIt) {
    photos();
    const fs::path photo = fs::path(files::JoinPath(fresh, "c.jpg"));
    // Setting aside is a move, and a read-only file can usually be moved without an error. The
    // refusal expected below therefore has to be kept up on the undo path too, or a protected
    // photo would vanish from its folder.
    fs::permissions(photo, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    UndoJournal journal;
    const auto outcome = file_actions::DeleteSelected(fresh, selected({"c.jpg"}), {}, {}, &journal);
    // Restored before the first ASSERT, which leaves the test at once when it fails and would
    // otherwise leave a read-only file in the temporary folder.
    fs::permissions(photo, fs::perms::owner_all);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error.code(), std::make_error_code(std::errc::permission_denied))
        << outcome.failure->error.code().message();
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(fresh, "c.jpg")), "new c");
    // A step in which nothing was set aside must not be offered for undo.
    EXPECT_FALSE(journal.canUndo());
}

// A session folder as a session that stopped without tidying left it: `notes` the session's
// notes, or none; `files` the other files in it, by name.
fs::path LeftSession(const fs::path& folder, const std::string* notes,
                     const std::map<std::string, std::string>& files) {
    // No lock is put in the session folder, and the tests that use this expect its files to be
    // found as leftovers, unlike those of a running session.
    const fs::path session =
        fs::path(files::JoinPath(files::JoinPath(folder, files::kAsideFolderName), "lunetra-old001"));
    fs::create_directories(session);
    // A pointer, so that a session without a notes file can be told from one whose notes file is
    // empty.
    if (notes != nullptr) {
        testing_support::WriteBytes(session / fs::path(files::kAsideNotesName), *notes);
    }
    for (const auto& [name, bytes] : files) {
        testing_support::WriteBytes(session / name, bytes);
    }
    return session;
}

TEST_F(UndoTest, WhatAnEarlierVersionLeftWithNotesOfTheirOwnIsFoundAndPutBack) {
    photos();
    const Contents start = contents();
    // It deleted c.jpg, and replaced a.jpg's headshot with a copy it noted.
    fs::rename(fs::path(files::JoinPath(fresh, "c.jpg")), fs::path(temp.file("c.jpg")));
    // In this layout each file set aside has a note of its own, paired by number: 42.photo holds
    // the bytes, 42.note the kind, a dash and the name to return to, one per line.
    LeftSession(fresh, nullptr,
                {{"42.photo", testing_support::ReadBytes(temp.file("c.jpg"))},
                 {"42.note", "deleted\n-\nc.jpg"}});
    fs::remove(fs::path(temp.file("c.jpg")));
    const fs::path headshot = files::JoinPath(heads, "a.jpg");
    const fs::path session = LeftSession(heads, nullptr, {{"7.note", "replaced\n-\na.jpg"}});
    // Moved rather than rewritten, so the name is free for the copy and the old headshot remains
    // the same file.
    fs::rename(fs::path(headshot), session / "7.photo");
    testing_support::WriteBytes(headshot, "the copy");
    // Must be read after the copy is written, because the identity includes its size and times.
    const files::FileIdentity copy = files::IdentifyFile(headshot);
    // The identity goes in as six numbers with spaces between, in this order: device, file,
    // fileHigh, size, modified, changed; size is 8 for "the copy". It tells the copy from a file
    // somebody put there later, so that putting back can remove it and give the old headshot its
    // own name again.
    testing_support::WriteBytes(
        session / "7.placed",
        std::to_string(copy.device) + " " + std::to_string(copy.file) + " " +
            std::to_string(copy.fileHigh) + " " + std::to_string(copy.size) + " " +
            std::to_string(copy.modified) + " " + std::to_string(copy.changed));

    const auto leftovers = file_actions::FindLeftovers({fresh, heads});
    ASSERT_EQ(leftovers.size(), 2u);
    const auto outcome = file_actions::PutBackLeftovers(leftovers);
    EXPECT_TRUE(outcome.failures.empty()) << files::Utf8Of(outcome.failures.front().what);
    EXPECT_EQ(contents(), start);
    EXPECT_FALSE(fs::exists(fs::path(files::JoinPath(fresh, files::kAsideFolderName))));
    EXPECT_FALSE(fs::exists(fs::path(files::JoinPath(heads, files::kAsideFolderName))));
}

TEST_F(UndoTest, NotesCutShortOrNamingAnythingButAFileOfTheSessionAreIgnored) {
    photos();
    // Frees the name, so that the photo from the session can return as c.jpg without "(kept)".
    fs::remove(fs::path(files::JoinPath(fresh, "c.jpg")));
    using namespace std::string_literals;
    // Records end with a zero byte, and their lines are number, kind, dash and name. The s suffix
    // keeps those zero bytes, at the first of which a plain literal would end. The split into
    // pieces matters too: escapes are resolved before neighbouring literals are joined, whereas
    // "\02" written in one piece would be a single octal escape.
    const std::string notes = "1\ndeleted\n-\nc.jpg\0"s       // sound
                              "../../d\ndeleted\n-\nd.jpg\0"s // no file of the session
                              "2\ndeleted\n-\nsub/e.jpg\0"s   // a name in another folder
                              "3\nmoved\n-\nf.jpg\0"s         // no such kind
                              "\0\0"s                          // the end of a file cut short
                              "4\ndeleted\n-\ng.jpg"s;        // cut short
    const fs::path session = LeftSession(fresh, &notes,
                                         {{"1.photo", "deleted c"},
                                          {"2.photo", "e"},
                                          {"3.photo", "f"},
                                          {"4.photo", "g"}});
    // The bait for the note numbered "../../d": two folders up from the session is the photo
    // folder itself, so following that note would take this file and turn it into d.jpg.
    testing_support::WriteBytes(files::JoinPath(fresh, "d.photo"), "not the session's");

    const auto leftovers = file_actions::FindLeftovers({fresh});
    // One of the notes is sound; the others are passed over without spoiling it, although three of
    // them have a file with their number.
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(files::Utf8Of(leftovers[0].name), "c.jpg");
    const auto outcome = file_actions::PutBackLeftovers(leftovers);
    EXPECT_TRUE(outcome.failures.empty()) << files::Utf8Of(outcome.failures.front().what);
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(fresh, "c.jpg")), "deleted c");
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(fresh, "d.photo")), "not the session's");
    EXPECT_FALSE(fs::exists(fs::path(files::JoinPath(fresh, "d.jpg"))));
    // What no sound note names stays where it is, kept.
    for (const char* kept : {"2.photo", "3.photo", "4.photo"}) {
        EXPECT_TRUE(fs::exists(session / kept)) << kept;
    }
}

TEST_F(UndoTest, AFolderMadeReadyAndNeverUsedLeavesNothingBehind) {
    photos();
    const Contents start = contents();
    {
        UndoJournal journal;
        journal.prepare(heads);
        journal.prepare(temp.file("no such folder"));  // tells nothing, and makes nothing
        // prepare() makes the aside folder at once, before any file needs it.
        EXPECT_TRUE(fs::exists(fs::path(files::JoinPath(heads, files::kAsideFolderName))));
        // Another session running meanwhile takes nothing of it for leftovers.
        EXPECT_TRUE(file_actions::FindLeftovers({heads}).empty());
        journal.discard();
    }
    EXPECT_EQ(contents(), start);
    // Checked apart from the snapshot, because contents() leaves the aside folder out.
    EXPECT_FALSE(fs::exists(fs::path(files::JoinPath(heads, files::kAsideFolderName))));
    EXPECT_FALSE(fs::exists(fs::path(temp.file("no such folder"))));
}

// What another program puts under the headshot's name while the copy over it is written: the
// copy looks at its destination once, before the data, and the journal only when it sets the
// old file aside.
struct MidCopyCase {
    const char* label;
    const char* name;  // a.jpg has a headshot, c.jpg none
    void (*meanwhile)(const fs::path& headshot);
    bool copied;            // the copy takes the name
    const char* afterUndo;  // what the name holds after an undo; nullptr: no file
};

void PrintTo(const MidCopyCase& c, std::ostream* out) {
    *out << c.label;
}

class HeadshotMidCopy : public UndoTest, public ::testing::WithParamInterface<MidCopyCase> {};

// Drives the journal by hand in the order a copy needs: begin, a copy with the journal's options,
// then recordCopy on success or abandonCopy on an exception, and end in both cases. The other
// program's change is made from the copy's own progress callback, so it falls at the same point in
// each run without a second thread.
TEST_P(HeadshotMidCopy, NothingButTheOldHeadshotIsSetAsideAndNoNoteIsLeft) {
    photos();
    const fs::path headshot = files::JoinPath(heads, GetParam().name);
    // On the heap so that reset() can end the session in the middle of the test.
    auto journal = std::make_unique<UndoJournal>();
    files::CopyOptions options;
    options.afterPiece = [&](std::uint64_t) { GetParam().meanwhile(headshot); };
    // Takes the options over and returns them with the journal's part added, so that the file at
    // the destination is set aside when the copy takes its name. The callback set above has to
    // survive this.
    options = journal->keepingOld(std::move(options));
    journal->begin(files::Words("Copy"));
    bool copied = true;
    try {
        files::CopyFile(files::JoinPath(fresh, GetParam().name), headshot, true, options);
        journal->recordCopy(headshot);
    } catch (const fs::filesystem_error&) {
        copied = false;
        // Withdraws what was noted for the copy that failed. Otherwise an empty step would be left
        // for undo, and a note for a later start to find.
        journal->abandonCopy(headshot);
    }
    journal->end();
    ASSERT_EQ(copied, GetParam().copied);
    if (copied) {
        EXPECT_EQ(testing_support::ReadBytes(headshot),
                  testing_support::ReadBytes(files::JoinPath(fresh, GetParam().name)));
        ASSERT_TRUE(journal->canUndo());
        // What returns is the file that stood there when the copy took the name. With "WrittenTo"
        // that is "written meanwhile" and not "old a"; with "Deleted" nothing was there to set
        // aside, so the undo just removes the copy.
        const auto outcome = journal->undo();
        EXPECT_TRUE(outcome.failures.empty()) << files::Utf8Of(outcome.failures.front().what);
    } else {
        // A folder in the headshot's place stays there, with what it holds.
        EXPECT_TRUE(fs::exists(fs::path(files::JoinPath(headshot, "inside.txt"))));
        EXPECT_FALSE(journal->canUndo());
    }
    if (GetParam().afterUndo == nullptr) {
        // Asks for a file and not for mere existence: in the folder case the name is still taken,
        // by a directory.
        EXPECT_FALSE(files::FileExists(headshot));
    } else {
        EXPECT_EQ(testing_support::ReadBytes(headshot), GetParam().afterUndo);
    }
    // Nothing of the copy is left in the aside folder but the session's lock (a temporary file
    // of its own) and its notes.
    const fs::path aside = files::JoinPath(heads, files::kAsideFolderName);
    std::vector<std::string> left;
    // The aside folder may be gone by now, and iterating over a missing one would throw.
    if (fs::exists(fs::path(aside))) {
        for (const auto& item : fs::recursive_directory_iterator(fs::path(aside))) {
            if (!item.is_directory() && item.path().extension() != ".tmp" &&
                item.path().filename() != fs::path(files::kAsideNotesName)) {
                left.push_back(item.path().filename().string());
            }
        }
    }
    EXPECT_EQ(left, std::vector<std::string>{});
    // The session then stops without tidying: no note names a file a later start would offer.
    journal.reset();
    EXPECT_TRUE(file_actions::FindLeftovers({heads}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Meanwhile, HeadshotMidCopy,
    ::testing::Values(
        MidCopyCase{"Deleted", "a.jpg", [](const fs::path& h) { fs::remove(fs::path(h)); }, true,
                    nullptr},
        MidCopyCase{"ReplacedByAFolder", "a.jpg",
                    [](const fs::path& h) {
                        // The file has to go first, since a folder cannot be created under a name
                        // that a file holds.
                        fs::remove(fs::path(h));
                        fs::create_directory(fs::path(h));
                        testing_support::WriteBytes(files::JoinPath(h, "inside.txt"), "kept");
                    },
                    false, nullptr},
        MidCopyCase{"WrittenTo", "a.jpg",
                    [](const fs::path& h) { testing_support::WriteBytes(h, "written meanwhile"); },
                    true, "written meanwhile"},
        // A headshot put where none was: replaced only as a headshot there from the start is,
        // kept for the undo.
        MidCopyCase{"PutWhereNoneWas", "c.jpg",
                    [](const fs::path& h) { testing_support::WriteBytes(h, "put meanwhile"); },
                    true, "put meanwhile"}),
    [](const auto& info) { return std::string(info.param.label); });

// A session that ended without tidying: its journal gone, what it set aside left behind.
enum class Answer { PutBack, Delete };

void PrintTo(Answer answer, std::ostream* out) {
    *out << (answer == Answer::PutBack ? "PutBack" : "Delete");
}

class Leftovers : public UndoTest, public ::testing::WithParamInterface<Answer> {};

// Leaves files set aside in three folders, ends the session and gives one of the two answers.
// Either one must settle the matter: no leftovers to ask about again, and no aside folder in any
// of the three.
TEST_P(Leftovers, AreFoundAtTheNextStartAndAnsweredAsTheUserSays) {
    photos();
    // Headshots for b.jpg and c.jpg in the second folder, so that the three copies made there each
    // replace a file and set one aside.
    write(extra, "b.jpg", "extra b");
    write(extra, "c.jpg", "extra c");
    const Contents start = contents();
    Contents after;
    {
        // Leaving this block destroys the journal without a discard(), which stands for the crash:
        // the files and notes stay, but the session no longer counts as running.
        UndoJournal crashed;
        file_actions::CopyNewImage(fresh, "a.jpg", heads, "", nullptr, &crashed);
        // Three replaced at once on several threads: their notes are written side by side.
        EXPECT_EQ(file_actions::CopyNewImages(fresh, {"a.jpg", "b.jpg", "c.jpg"}, extra, "", {},
                                              &crashed, 3)
                      .copied.size(),
                  3u);
        file_actions::DeleteSelected(fresh, selected({"a.jpg", "c.jpg"}), {}, {}, &crashed);
        after = contents();
        // While it runs, another session does not take its files for leftovers.
        EXPECT_TRUE(file_actions::FindLeftovers({fresh, heads}).empty());
    }
    const auto leftovers = file_actions::FindLeftovers({fresh, heads, extra});
    // One old headshot in heads, three replaced files in extra and two deleted photos in fresh
    // make six.
    ASSERT_EQ(leftovers.size(), 6u);
    if (GetParam() == Answer::PutBack) {
        const auto outcome = file_actions::PutBackLeftovers(leftovers);
        EXPECT_TRUE(outcome.failures.empty()) << files::Utf8Of(outcome.failures.front().what);
        // The photos come back; the copy over the headshot is taken back as well.
        EXPECT_EQ(contents(), start);
    } else {
        const auto outcome = file_actions::DeleteLeftovers(leftovers);
        EXPECT_TRUE(outcome.failures.empty()) << files::Utf8Of(outcome.failures.front().what);
        // Deleting leftovers touches only what was set aside: the copies stay and the deleted
        // photos stay gone, as the session left them.
        EXPECT_EQ(contents(), after);
    }
    EXPECT_TRUE(file_actions::FindLeftovers({fresh, heads, extra}).empty());
    for (const fs::path& folder : {fresh, heads, extra}) {
        EXPECT_FALSE(fs::exists(fs::path(files::JoinPath(folder, files::kAsideFolderName))))
            << files::Utf8Of(folder);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, Leftovers, ::testing::Values(Answer::PutBack, Answer::Delete),
                         [](const auto& info) {
                             return std::string(info.param == Answer::PutBack ? "PutBack"
                                                                              : "Delete");
                         });

}  // namespace
