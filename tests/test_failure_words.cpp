/*
 * Builds filesystem errors by hand and checks the words that files::ReasonOf finds for them. Each
 * row of the table pairs an error code with the state of a file and the sentence expected. The
 * test body puts a real photo in a temporary folder where the row asks for one, takes away its
 * write rights if need be, and names it in the error, so that one code can yield different words.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "files/paths.h"
#include "files/qt_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The reasons a user meets most read as what is wrong, the same on every system; a read-only
// file is told apart from a refusal for another cause by the file itself.
enum class Target { None, WritableFile, ReadOnlyFile };

struct WordsCase {
    const char* name;
    std::errc code;
    Target target;
    const char* told;
};

void PrintTo(const WordsCase& c, std::ostream* out) {
    *out << c.name;
}

class FailureWords : public ::testing::TestWithParam<WordsCase> {
protected:
    // Gives the photo its write right back before temp is destroyed, since some systems refuse to
    // delete a read-only file. Rows with Target::None have no photo, so the error is ignored.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(fs::path(temp.file("photo.jpg")), fs::perms::owner_write,
                        fs::perm_options::add, ignored);
    }
    testing_support::TempFolder temp;
};

TEST_P(FailureWords, SayWhatIsWrong) {
    const WordsCase& c = GetParam();
    // Stays empty for Target::None, so the error then names no file at all.
    fs::path path;
    if (c.target != Target::None) {
        temp.write("photo.jpg", "a photo");
        path = fs::path(temp.file("photo.jpg"));
    }
    if (c.target == Target::ReadOnlyFile) {
        // Clears the write bit for owner, group and others alike; the rows with permission_denied
        // differ only in this.
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    // Nothing is really replaced: the code comes from the row, so a full disk needs no full disk.
    const fs::filesystem_error failure("cannot replace", path, std::make_error_code(c.code));
    EXPECT_EQ(files::ReasonOf(failure).toStdString(), c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureWords,
    ::testing::Values(WordsCase{"DiskFull", std::errc::no_space_on_device, Target::WritableFile,
                                "The disk is full"},
                      WordsCase{"FileInUse", std::errc::device_or_resource_busy,
                                Target::WritableFile, "The file is in use by another program"},
                      WordsCase{"ProgramInUse", std::errc::text_file_busy, Target::WritableFile,
                                "The file is in use by another program"},
                      WordsCase{"ReadOnlyDisk", std::errc::read_only_file_system,
                                Target::WritableFile, "The disk is read-only"},
                      WordsCase{"ReadOnlyFile", std::errc::permission_denied, Target::ReadOnlyFile,
                                "The file is read-only"},
                      WordsCase{"RefusedForAnotherCause", std::errc::permission_denied,
                                Target::WritableFile, "Access is denied"},
                      WordsCase{"RefusedWithoutAFile", std::errc::operation_not_permitted,
                                Target::None, "Access is denied"},
                      // Any other reason in the system's own words, as a sentence.
                      WordsCase{"OtherReason", std::errc::no_such_file_or_directory,
                                Target::WritableFile, "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
