#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/command_line.h"
#include "desktop/process_end.h"
#include "desktop/program_arguments.h"
#include "files/qt_text.h"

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
        CommandCase{"TwoPaths", {"a.jpg", "b.jpg"}, Action::Refuse, "", "one photo or folder"},
        // Qt's own options are Qt's, as in any Qt program: neither refused nor taken for a path.
        CommandCase{"QtPlatform", {"-platform", "offscreen", "a.jpg"}, Action::Run, "a.jpg", ""},
        CommandCase{"QtOptionsWithTwoDashes",
                    {"--platform", "xcb", "--style=fusion", "a.jpg"},
                    Action::Run,
                    "a.jpg",
                    ""},
        CommandCase{"QtStyleAndGeometry",
                    {"-style", "fusion", "-qwindowgeometry", "800x600+0+0", "-reverse"},
                    Action::Run,
                    "",
                    ""},
        CommandCase{"QtOptionNameAfterDoubleDashIsAPath",
                    {"--", "-platform"},
                    Action::Run,
                    "-platform",
                    ""},
        CommandCase{"QtOptionsAndHelp",
                    {"-platform", "offscreen", "--help"},
                    Action::PrintHelp,
                    "",
                    "Usage: lunetra"}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments as the system hands them over: a program started with names beyond the ANSI code
// page (on Windows a lone surrogate too) gets every one exactly. This program starts itself
// again, as "Open with" would, and its second self writes down what it was given.
constexpr const char* kRecordTo = "LUNETRA_TEST_RECORD_ARGUMENTS";

TEST(ProgramArguments, ArriveExactlyFromAnotherProgram) {
    const std::vector<std::string>& argv = ::testing::internal::GetArgvs();
    if (const char* record = std::getenv(kRecordTo)) {
        std::vector<char*> pointers;
        std::vector<std::string> copies = argv;
        for (std::string& argument : copies) {
            pointers.push_back(argument.data());
        }
        const QStringList given =
            desktop::ProgramArguments(static_cast<int>(pointers.size()), pointers.data());
        QFile out(QString::fromLocal8Bit(record));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (const QString& argument : given) {
            out.write(reinterpret_cast<const char*>(argument.utf16()), argument.size() * 2);
            out.write("\0\0", 2);
        }
        return;
    }
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("arguments"));
    QStringList names = {QStringLiteral("C:\\Neu\\\u65e5\u672c\\Anna Berg.jpg"),
                         QStringLiteral("C:\\Neu\\\u0141\u00f3d\u017a\\Ben Ortiz.jpg")};
#ifdef _WIN32
    names << QString(QStringLiteral("caf")) + QChar(0xDCE9) + QStringLiteral(".jpg");
#endif
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRecordTo), record);
    child.setProcessEnvironment(environment);
    child.start(QString::fromLocal8Bit(argv.front()),
                QStringList{QStringLiteral(
                    "--gtest_filter=ProgramArguments.ArriveExactlyFromAnotherProgram")} +
                    names);
    ASSERT_TRUE(child.waitForFinished(120000)) << child.errorString().toStdString();
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    QFile in(record);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "the second program recorded nothing";
    const QByteArray bytes = in.readAll();
    QStringList got;
    QString current;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0) {
            got << current;
            current.clear();
        } else {
            current += QChar(unit);
        }
    }
    ASSERT_EQ(got.size(), names.size() + 2) << "the program's name, the filter and the names";
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(got[i + 2], names[i]) << "argument " << i + 2;
    }
}

// On POSIX systems an argument is bytes, and a name that is not UTF-8 must stay those bytes.
TEST(ProgramArguments, KeepTheBytesOfANameThatIsNotText) {
    char program[] = "lunetra";
    char name[] = "/photos/caf\xE9.jpg";
    char* argv[] = {program, name};
    const QStringList given = desktop::ProgramArguments(2, argv);
    ASSERT_FALSE(given.isEmpty());
    if (given[0] != QStringLiteral("lunetra")) {
        GTEST_SKIP() << "Windows hands a program its command line as UTF-16, not as argv's "
                        "bytes: ArriveExactlyFromAnotherProgram shows that";
    }
    ASSERT_EQ(given.size(), 2);
    EXPECT_EQ(files::ToCorePath(given[1]), name);
}

// The program's end: a process ends when it is done even while another thread of it is still
// ending, as a worker of a thread pool that has just been let go may be. That thread is in its
// thread_local destructors, which with mingw-w64 run inside winpthreads' key lock; here one
// stays there. This program starts itself again to be that process, and waits for it to end.
constexpr const char* kEndWhileAThreadEnds = "LUNETRA_TEST_END_WHILE_A_THREAD_ENDS";

struct ThreadEnding {
    std::mutex mutex;
    std::condition_variable changed;
    bool begun = false;
};
ThreadEnding threadEnding;

// Its destructor says it has begun and never returns.
struct StaysInItsDestructor {
    StaysInItsDestructor() = default;
    StaysInItsDestructor(const StaysInItsDestructor&) = delete;
    StaysInItsDestructor& operator=(const StaysInItsDestructor&) = delete;
    ~StaysInItsDestructor() {
        {
            const std::lock_guard lock(threadEnding.mutex);
            threadEnding.begun = true;
        }
        threadEnding.changed.notify_all();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    void touch() {}
};

TEST(ProcessEnd, ComesWhileAnotherThreadIsEnding) {
    if (std::getenv(kEndWhileAThreadEnds) != nullptr) {
        std::thread([] {
            thread_local StaysInItsDestructor object;
            object.touch();
        }).detach();
        {
            std::unique_lock lock(threadEnding.mutex);
            threadEnding.changed.wait(lock, [] { return threadEnding.begun; });
        }
        desktop::EndProcess(0);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kEndWhileAThreadEnds), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QString::fromLocal8Bit(::testing::internal::GetArgvs().front()),
        QStringList{QStringLiteral("--gtest_filter=ProcessEnd.ComesWhileAnotherThreadIsEnding")});
    // A generous bound, only so that a process that never ends fails here rather than hangs.
    const bool ended = child.waitForFinished(120000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the process did not end while another thread of it was ending; "
                          "its output: "
                       << child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

}  // namespace
