// What each listed photo would do, worked out beside the list: the marks of every kind of pair,
// with many pairs at once, without a headshot folder, with one that cannot be looked in, and
// stopped early.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "file_actions/pair_marks.h"
#include "files/paths.h"
#include "tests/support/failing_files.h"
#include "tests/support/temp_folder.h"

namespace {

using file_actions::PairMark;
using testing_support::TempFolder;

const char* NameOf(PairMark mark) {
    static const char* const kNames[] = {"Replaces", "Identical", "New", "Unreadable", "Unknown"};
    return kNames[static_cast<int>(mark)];
}

struct MarkCase {
    const char* name;
    const char* newBytes;       // nullptr: listed, but gone from the disk
    const char* headshotBytes;  // nullptr: no headshot of that name
    PairMark mark;
};

void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << c.name;
}

const MarkCase kCases[] = {
    {"NoHeadshot", "photo", nullptr, PairMark::New},
    {"SameBytes", "photo", "photo", PairMark::Identical},
    {"SameSizeOtherBytes", "photo", "phoxo", PairMark::Replaces},
    {"OtherSize", "photo", "longer photo", PairMark::Replaces},
    {"EmptyBoth", "", "", PairMark::Identical},
    {"NewPhotoGone", nullptr, "photo", PairMark::Unreadable},
};

class Marks : public ::testing::Test {
protected:
    TempFolder temp;
    std::filesystem::path fresh = temp.folder("new");
    std::filesystem::path heads = temp.folder("heads");

    std::map<std::size_t, std::string> mark(const std::vector<std::filesystem::path>& names,
                                            const std::filesystem::path& headshots,
                                            unsigned threads = 4) {
        std::map<std::size_t, std::string> marks;
        std::mutex guard;
        std::atomic<bool> stop{false};
        file_actions::MarkPairs(
            headshots, fresh, names,
            [&](std::size_t index, PairMark m, const std::filesystem::path&,
                const std::filesystem::filesystem_error* unknownBecause) {
                // An Unknown mark comes with its reason, and only it.
                std::string name = NameOf(m);
                if ((m == PairMark::Unknown) != (unknownBecause != nullptr)) {
                    name += unknownBecause ? " with a reason" : " without a reason";
                } else if (unknownBecause != nullptr) {
                    name += "(" + unknownBecause->code().message() + ")";
                }
                const std::lock_guard lock(guard);
                EXPECT_TRUE(marks.emplace(index, name).second) << "marked twice: " << index;
            },
            stop, threads);
        return marks;
    }
    void write(const MarkCase& c, const std::filesystem::path& name) const {
        if (c.newBytes != nullptr) {
            testing_support::WriteBytes(files::JoinPath(fresh, name), c.newBytes);
        }
        if (c.headshotBytes != nullptr) {
            testing_support::WriteBytes(files::JoinPath(heads, name), c.headshotBytes);
        }
    }
};

class EachMark : public Marks, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(EachMark, IsWhatThePairIs) {
    write(GetParam(), "smith.jpg");
    const auto marks = mark({"smith.jpg"}, heads);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.at(0), NameOf(GetParam().mark));
}

INSTANTIATE_TEST_SUITE_P(Table, EachMark, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pair of the same size whose bytes cannot be read, as on a failing disk, is not taken for a
// pair that differs. /proc/self/mem is a regular file of no size whose first bytes fail to read
// with an input/output error, as a bad sector's do.
TEST_F(Marks, ASameSizedPairThatCannotBeReadIsMarkedUnreadable) {
    std::error_code error;
    std::filesystem::create_symlink("/proc/self/mem",
                                    std::filesystem::path(files::JoinPath(fresh, "a.jpg")), error);
    if (error || !std::filesystem::exists("/proc/self/mem")) {
        GTEST_SKIP() << "no file here fails to read as a bad sector does";
    }
    testing_support::WriteBytes(files::JoinPath(heads, "a.jpg"), "");
    const auto marks = mark({"a.jpg"}, heads);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.at(0), NameOf(PairMark::Unreadable));
}

// Many pairs of every kind, compared several at a time: every entry marked once, rightly.
TEST_F(Marks, ManyPairsAtOnceAreEachMarkedOnceAndRightly) {
    std::vector<std::filesystem::path> names;
    std::vector<PairMark> expected;
    for (int i = 0; i < 200; ++i) {
        const MarkCase& c = kCases[static_cast<std::size_t>(i) % std::size(kCases)];
        names.push_back("p" + std::to_string(i) + ".jpg");
        write(c, names.back());
        expected.push_back(c.mark);
    }
    const auto marks = mark(names, heads, 8);
    ASSERT_EQ(marks.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(marks.at(i), NameOf(expected[i])) << names[i];
    }
}

TEST_F(Marks, WithoutAHeadshotFolderEveryPhotoIsNew) {
    write(kCases[1], "a.jpg");
    // The root of the file system is not looked in for a headshot.
    const auto marks = mark({"a.jpg"}, "");
    EXPECT_EQ(marks.at(0), "New");
}

// A headshot folder a person may not look in (as a share that has gone away, or a disk that
// fails): a photo whose headshot may well be there is not taken for a new one. The folder's
// permissions are taken away from a user without rights; a listed name without a headshot is
// still new where the listing itself can be read.
struct NoLookCase {
    const char* name;
    std::filesystem::perms headshotFolder;
    const char* expected;  // the marks of a.jpg (a headshot of the same bytes) and b.jpg (none)
};

void PrintTo(const NoLookCase& c, std::ostream* out) {
    *out << c.name;
}

class NoLook : public Marks, public ::testing::WithParamInterface<NoLookCase> {};

TEST_P(NoLook, IsMarkedUnknownWithTheReasonNeverNew) {
    namespace fs = std::filesystem;
    testing_support::WriteBytes(files::JoinPath(fresh, "a.jpg"), "photo");
    testing_support::WriteBytes(files::JoinPath(heads, "a.jpg"), "photo");
    testing_support::WriteBytes(files::JoinPath(fresh, "b.jpg"), "photo");
    fs::permissions(temp.path(), fs::perms(0755));
    fs::permissions(heads, GetParam().headshotFolder);
    std::string whyNot;
    const std::optional<std::string> seen = testing_support::AsUserWithoutRights(
        [&] {
            std::string said;
            const auto marks = mark({"a.jpg", "b.jpg"}, heads);
            for (const auto& [index, name] : marks) {
                said += (said.empty() ? "" : " ") + name;
            }
            return said;
        },
        whyNot);
    fs::permissions(heads, fs::perms(0755));
    if (!seen) {
        GTEST_SKIP() << whyNot;
    }
    EXPECT_EQ(*seen, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, NoLook,
    ::testing::Values(NoLookCase{"Readable", std::filesystem::perms(0755), "Identical New"},
                      NoLookCase{"NoListing", std::filesystem::perms(0311),
                                 "Unknown(Permission denied) Unknown(Permission denied)"},
                      NoLookCase{"NoAccessAtAll", std::filesystem::perms(0),
                                 "Unknown(Permission denied) Unknown(Permission denied)"},
                      NoLookCase{"ListedButNotLookedAt", std::filesystem::perms(0644),
                                 "Unknown(Permission denied) New"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Marks, AStopBeforeTheStartMarksNothing) {
    write(kCases[1], "a.jpg");
    std::atomic<bool> stop{true};
    int told = 0;
    file_actions::MarkPairs(
        heads, fresh, {"a.jpg"},
        [&](std::size_t, PairMark, const std::filesystem::path&,
            const std::filesystem::filesystem_error*) { ++told; },
        stop);
    EXPECT_EQ(told, 0);
}

}  // namespace
