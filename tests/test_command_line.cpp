#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "app/command_line.h"

namespace {

using Action = CommandLine::Action;

struct CommandCase {
    const char* name;
    QStringList arguments;  // after the program's own name
    Action action;
    const char* path;      // for Run
    const char* contains;  // a text the printed text holds
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

const char* NameOf(Action action) {
    static const char* const kNames[] = {"Run", "PrintHelp", "PrintVersion", "Refuse"};
    return kNames[static_cast<int>(action)];
}

class CommandLines : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLines, AreUnderstoodAsAUserMeansThem) {
    const CommandCase& c = GetParam();
    const CommandLine line = ParseCommandLine(QStringList{"/usr/bin/lunetra"} + c.arguments,
                                              QStringLiteral("Settings are kept here."));
    EXPECT_STREQ(NameOf(line.action), NameOf(c.action));
    EXPECT_EQ(line.path.toStdString(), c.path);
    EXPECT_NE(line.text.toStdString().find(c.contains), std::string::npos)
        << "printed: " << line.text.toStdString();
    if (line.action == Action::Refuse) {
        EXPECT_EQ(line.text.count(u'\n'), 0) << "a refusal is one line";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    ::testing::Values(
        CommandCase{"Nothing", {}, Action::Run, "", ""},
        CommandCase{"Help", {"--help"}, Action::PrintHelp, "", "Usage: lunetra [options] [PATH]"},
        CommandCase{"HelpSaysWhereTheSettingsAre",
                    {"-h"},
                    Action::PrintHelp,
                    "",
                    "Settings are kept here."},
        CommandCase{"Version", {"--version"}, Action::PrintVersion, "", "Lunetra 0.0.1"},
        CommandCase{"BadOptionAsTyped",
                    {"--bogus"},
                    Action::Refuse,
                    "",
                    "lunetra: Unknown option '--bogus'. (see lunetra --help)"},
        CommandCase{"BadOptionWithAValue", {"--size=3"}, Action::Refuse, "", "'--size'."},
        CommandCase{"BadShortOption", {"-x"}, Action::Refuse, "", "Unknown option '-x'."},
        CommandCase{"BadShortOptionAmongOthers", {"-hx"}, Action::Refuse, "", "'-x' in '-hx'"},
        CommandCase{"Photo", {"/photos/new/smith.jpg"}, Action::Run, "/photos/new/smith.jpg", ""},
        CommandCase{
            "FolderWithBlanks", {"/photos/new photos"}, Action::Run, "/photos/new photos", ""},
        CommandCase{"PathThatLooksLikeAnOptionAfterDoubleDash",
                    {"--", "-x.jpg"},
                    Action::Run,
                    "-x.jpg",
                    ""},
        CommandCase{"TwoPaths", {"a.jpg", "b.jpg"}, Action::Refuse, "", "one photo or folder"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
