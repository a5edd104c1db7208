#include <gtest/gtest.h>

#include "settings/ini_file.h"
#include "tests/support/temp_folder.h"

namespace {

using settings::ReadIniValue;
using settings::WriteIniValue;

TEST(Settings, WriteThenReadInANewFile) {
    testing_support::TempFolder temp;
    const std::string file = temp.file("Settings.ini");
    WriteIniValue("Main", "A", "1", file);
    EXPECT_EQ(temp.read("Settings.ini"), "[Main]\r\nA=1");
    EXPECT_EQ(std::get<std::string>(ReadIniValue("Main", "A", 0LL, file)), "1");
}

}  // namespace
