#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::TempFolder;

TEST(FileSystem, ExistenceTellsFilesFromFolders) {
    TempFolder temp;
    temp.write("a.jpg", "x");
    EXPECT_TRUE(platform::FileExists(temp.file("a.jpg")));
    EXPECT_FALSE(platform::FolderExists(temp.file("a.jpg")));
    EXPECT_TRUE(platform::FolderExists(temp.path()));
    EXPECT_FALSE(platform::FileExists(temp.path()));
    EXPECT_FALSE(platform::FileExists(""));
    EXPECT_FALSE(platform::FolderExists(""));
}

TEST(FileSystem, CopyReplacesWithoutAQuestion) {
    TempFolder temp;
    temp.write("new.jpg", "new bytes");
    temp.write("old.jpg", "old");
    platform::CopyFile(temp.file("new.jpg"), temp.file("old.jpg"));
    EXPECT_EQ(temp.read("old.jpg"), "new bytes");
}

}  // namespace
