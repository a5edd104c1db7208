// The session's jobs on real files: outcomes handed over only through the view's queue, actions in
// the order asked, a stop that ends work where it is, and the pair looked at as it is on the disk.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "files/paths.h"
#include "session/session.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// The view's thread as a queue the test drains: what the session delivers waits there.
class Queue {
public:
    session::Deliver deliver() {
        return [this](std::function<void()> call) {
            const std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        };
    }
    // Runs what has come, until the session has handed over everything.
    void drain(session::Session& session) {
        while (session.pending() > 0) {
            std::deque<std::function<void()>> calls;
            {
                const std::lock_guard lock(mutex_);
                calls.swap(calls_);
            }
            for (auto& call : calls) {
                call();
            }
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

class SessionTest : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path fresh = temp.folder("new");
    fs::path heads = temp.folder("heads");
    Queue queue;
    session::Session session{queue.deliver()};

    static fs::path at(const fs::path& folder, const std::string& name) {
        return files::JoinPath(folder, name);
    }
    static void write(const fs::path& folder, const std::string& name, const std::string& bytes) {
        testing_support::WriteBytes(files::JoinPath(folder, name), bytes);
    }
};

TEST_F(SessionTest, OutcomesArriveOnlyThroughTheViewsQueueAndActionsRunInTheOrderAsked) {
    write(fresh, "a.jpg", "new a");
    write(heads, "a.jpg", "old a");
    session.headshotFolder = heads;
    std::vector<std::string> order;
    session.copy(at(fresh, "a.jpg"), std::nullopt, false, [&](const file_actions::CopyOutcome& outcome) {
        EXPECT_FALSE(outcome.failure);
        order.push_back("copy");
    });
    session.undo([&](const file_actions::UndoOutcome& outcome) {
        EXPECT_TRUE(outcome.failures.empty());
        order.push_back("undo");
    });
    EXPECT_TRUE(order.empty()) << "an outcome came inside the call that started its job";
    EXPECT_EQ(session.pending(), 2);
    queue.drain(session);
    EXPECT_EQ(order, (std::vector<std::string>{"copy", "undo"}));
    EXPECT_EQ(testing_support::ReadBytes(files::JoinPath(heads, "a.jpg")), "old a")
        << "the undo ran before the copy it takes back";
}

TEST_F(SessionTest, AStopFromTheProgressEndsTheRemovalThereKeepingWhatItDid) {
    session.headshotFolder = heads;
    std::vector<fs::path> names;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        write(fresh, name, "same");
        write(heads, name, "same");
        names.push_back(name);
    }
    std::size_t reports = 0;
    file_actions::RemovalOutcome removal;
    session.removeIdenticals(
        fresh, names, {},
        [&](file_actions::RemovalOutcome outcome) { removal = std::move(outcome); },
        [&](std::size_t, std::size_t) { return ++reports < 2; });
    queue.drain(session);
    EXPECT_TRUE(removal.cancelled);
    EXPECT_EQ(removal.removed.size(), 1u);
    EXPECT_TRUE(fs::exists(at(fresh, "b.jpg")));
    EXPECT_TRUE(fs::exists(at(fresh, "c.jpg")));
}

struct LookCase {
    const char* label;
    const char* photo;     // written in the folder of new photos, or not at all
    const char* headshot;  // written in the headshot folder, or not at all
    bool seen;
    const char* found;  // the headshot's name the look finds, or none
};

void PrintTo(const LookCase& c, std::ostream* out) {
    *out << c.label;
}

class PairLooks : public SessionTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(PairLooks, FindThePairAsItIsOnTheDisk) {
    const LookCase& c = GetParam();
    if (c.photo != nullptr) {
        write(fresh, c.photo, "photo");
    }
    if (c.headshot != nullptr) {
        write(heads, c.headshot, "headshot");
    }
    session.headshotFolder = heads;
    session::PairLook look;
    session.lookAtPair(at(fresh, "smith.jpg"), [&](session::PairLook found) { look = found; });
    queue.drain(session);
    EXPECT_EQ(look.seen.has_value(), c.seen);
    if (c.found == nullptr) {
        EXPECT_FALSE(look.headshot) << "found " << look.headshot->path;
    } else {
        ASSERT_TRUE(look.headshot);
        EXPECT_EQ(look.headshot->path, at(heads, c.found));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Session, PairLooks,
    ::testing::Values(LookCase{"BothThere", "smith.jpg", "smith.jpg", true, "smith.jpg"},
                      LookCase{"NoHeadshot", "smith.jpg", nullptr, true, nullptr},
                      LookCase{"HeadshotInOtherCase", "smith.jpg", "Smith.JPG", true, "Smith.JPG"},
                      LookCase{"PhotoGone", nullptr, "smith.jpg", false, "smith.jpg"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
