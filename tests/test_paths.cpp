#include <gtest/gtest.h>

#include "platform/paths.h"

namespace {

using platform::JoinPath;
using platform::kSeparator;
using platform::SplitAtLastSeparator;

std::string Sep(std::string text) {
    for (char& c : text) {
        if (c == '/') {
            c = kSeparator;
        }
    }
    return text;
}

TEST(Paths, JoinAddsOneSeparatorEvenAfterOne) {
    EXPECT_EQ(JoinPath("photos", "a.jpg"), Sep("photos/a.jpg"));
    EXPECT_EQ(JoinPath(Sep("root/"), "a.jpg"), Sep("root//a.jpg"));
    EXPECT_EQ(JoinPath("", "a.jpg"), Sep("/a.jpg"));
}

TEST(Paths, SplitAtTheLastSeparatorGivesBackTheJoin) {
    const auto split = SplitAtLastSeparator(Sep("root//a.jpg"));
    EXPECT_EQ(split.folder, Sep("root/"));
    EXPECT_EQ(split.name, "a.jpg");
    EXPECT_EQ(JoinPath(split.folder, split.name), Sep("root//a.jpg"));
}

TEST(Paths, Utf8SurvivesThePathRoundTrip) {
    const std::string name = "M\xC3\xBCller \xE6\x9D\xB1.jpg";
    EXPECT_EQ(platform::FromPath(platform::ToPath(name)), name);
}

}  // namespace
