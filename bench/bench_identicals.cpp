// "Remove Identical Files" over pairs of camera-sized files, against the read floor: one
// sequential read of exactly the bytes that have to be compared (both files of every identical
// pair, and of every same-sized pair up to its first difference). Files whose sizes differ must
// not be read at all; the bytes the process read (rchar) show whether they were.
//
// Both runs are timed twice: warm (every file read once before) and cold (the files' pages
// dropped from the page cache before each run). LUNETRA_BENCH_PAIRS sets the number of pairs
// (2000), LUNETRA_BENCH_DIR the folder to work in (the temporary folder). The list's marks, which
// compare the same pairs several at a time, are timed the same way, and jdupes (a tool made for
// finding duplicate files) over the same folders as a peer.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/page_cache.h"
#include "file_actions/file_actions.h"
#include "file_actions/pair_marks.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/same_contents.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { Identical, SameSizeOtherBytes, OtherSize, NoCounterpart };
const char* const kKindNames[] = {"identical", "same size, other bytes", "other sizes",
                                  "no counterpart"};

struct Pair {
    std::string name;
    Kind kind;
    std::uintmax_t size;       // of the new image
    std::uintmax_t firstDiff;  // same size, other bytes: index of the differing byte
};

constexpr std::uintmax_t kMiB = 1 << 20;

std::uintmax_t ReadChar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

void Fill(std::vector<char>& bytes, std::uint64_t seed) {
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + i, &state, 8);
    }
}

void WriteFile(const std::string& path, const char* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// A file of that size that takes no room: reading it would still count in rchar.
void WriteSparse(const std::string& path, std::uintmax_t size) {
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, size);
}

void SyncToDisk(const std::string& path) {
    const int d = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (d >= 0) {
        ::fdatasync(d);
        ::close(d);
    }
}

// Reads the first `bytes` bytes of the file sequentially.
void ReadPrefix(const std::string& path, std::uintmax_t bytes, std::vector<char>& buffer) {
    const int d = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (d < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    while (bytes > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uintmax_t>(bytes, buffer.size()));
        const ssize_t n = ::read(d, buffer.data(), want);
        if (n <= 0) {
            break;
        }
        bytes -= static_cast<std::uintmax_t>(n);
    }
    ::close(d);
}

struct Run {
    double seconds;
    std::uintmax_t bytesRead;
};

template <class Work>
Run Timed(Work work) {
    const std::uintmax_t before = ReadChar();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto stop = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(stop - start).count(), ReadChar() - before};
}

class Bench {
public:
    Bench(std::string root, int pairs) : root_(std::move(root)) {
        heads_ = files::JoinPath(root_, "heads");
        fresh_ = files::JoinPath(root_, "new");
        fs::create_directories(heads_);
        fs::create_directories(fresh_);
        std::mt19937_64 random(20240601);
        std::uniform_int_distribution<std::uintmax_t> size(2 * kMiB, 6 * kMiB);
        for (int i = 0; i < pairs; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%05d.jpg", i);
            Pair pair{name, static_cast<Kind>(i % 4), size(random), 0};
            if (pair.kind == Kind::SameSizeOtherBytes) {
                pair.firstDiff =
                    std::uniform_int_distribution<std::uintmax_t>(0, pair.size - 1)(random);
            }
            pairs_.push_back(pair);
            names_.push_back(pair.name);
        }
    }

    void create() {
        std::vector<char> bytes;
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            const Pair& pair = pairs_[i];
            const std::string image = files::JoinPath(fresh_, pair.name);
            const std::string headshot = files::JoinPath(heads_, pair.name);
            switch (pair.kind) {
                case Kind::Identical:
                case Kind::SameSizeOtherBytes:
                    bytes.resize(pair.size);
                    Fill(bytes, i);
                    WriteFile(headshot, bytes.data(), bytes.size());
                    if (pair.kind == Kind::SameSizeOtherBytes) {
                        bytes[pair.firstDiff] = static_cast<char>(~bytes[pair.firstDiff]);
                    }
                    WriteFile(image, bytes.data(), bytes.size());
                    break;
                case Kind::OtherSize:
                    WriteSparse(headshot, pair.size + 1 + i % 1000);
                    WriteSparse(image, pair.size);
                    break;
                case Kind::NoCounterpart:
                    WriteSparse(image, pair.size);
                    break;
            }
        }
    }

    // The identical new images that a run removed, written again from their counterparts.
    void restore() const {
        for (const Pair& pair : pairs_) {
            if (pair.kind == Kind::Identical) {
                files::CopyFile(files::JoinPath(heads_, pair.name),
                                files::JoinPath(fresh_, pair.name));
            }
        }
    }

    void forEachFile(void (*action)(const std::string&)) const {
        for (const Pair& pair : pairs_) {
            action(files::JoinPath(fresh_, pair.name));
            if (pair.kind != Kind::NoCounterpart) {
                action(files::JoinPath(heads_, pair.name));
            }
        }
    }

    // Brings every file into the same state before a run: written out to the disk, and then
    // either read once (warm) or dropped from the page cache (cold).
    void prepare(bool cold) const {
        forEachFile(cold ? DropFromPageCache : SyncToDisk);
        if (cold) {
            return;
        }
        std::vector<char> buffer(kMiB);
        for (const Pair& pair : pairs_) {
            if (pair.kind == Kind::Identical || pair.kind == Kind::SameSizeOtherBytes) {
                ReadPrefix(files::JoinPath(heads_, pair.name), pair.size, buffer);
                ReadPrefix(files::JoinPath(fresh_, pair.name), pair.size, buffer);
            }
        }
    }

    // The deletion floor: deleting just the identical new images, with nothing compared.
    Run deletions() const {
        return Timed([this] {
            for (const Pair& pair : pairs_) {
                if (pair.kind == Kind::Identical) {
                    ::unlink(files::JoinPath(fresh_, pair.name).c_str());
                }
            }
        });
    }

    std::uintmax_t floorBytes() const {
        std::uintmax_t total = 0;
        for (const Pair& pair : pairs_) {
            total += 2 * mustCompare(pair);
        }
        return total;
    }

    Run floor() const {
        return Timed([this] {
            std::vector<char> buffer(kMiB);
            for (const Pair& pair : pairs_) {
                if (const std::uintmax_t bytes = mustCompare(pair)) {
                    ReadPrefix(files::JoinPath(heads_, pair.name), bytes, buffer);
                    ReadPrefix(files::JoinPath(fresh_, pair.name), bytes, buffer);
                }
            }
        });
    }

    // The comparing alone: every pair of equal size compared as the removal compares them,
    // with nothing deleted, so that it sets against the read floor on its own.
    Run comparing() const {
        return Timed([this] {
            for (const Pair& pair : pairs_) {
                if (pair.kind == Kind::Identical || pair.kind == Kind::SameSizeOtherBytes) {
                    files::SameContents(files::JoinPath(heads_, pair.name),
                                        files::JoinPath(fresh_, pair.name));
                }
            }
        });
    }

    // The marks the list shows beside its entries: every pair by name and size, then by content
    // where the sizes match, several pairs at once.
    Run marks(bool& right) const {
        std::vector<int> got(names_.size(), -1);
        std::atomic<bool> stop{false};
        const Run run = Timed([&] {
            file_actions::MarkPairs(
                heads_, fresh_, names_,
                [&got](std::size_t index, file_actions::PairMark mark,
                       const std::filesystem::path&, const std::filesystem::filesystem_error*) {
                    got[index] = static_cast<int>(mark);
                },
                stop);
        });
        right = true;
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            const file_actions::PairMark expected =
                pairs_[i].kind == Kind::Identical       ? file_actions::PairMark::Identical
                : pairs_[i].kind == Kind::NoCounterpart ? file_actions::PairMark::New
                                                        : file_actions::PairMark::Replaces;
            right &= got[i] == static_cast<int>(expected);
        }
        return run;
    }

    // jdupes, a tool made to find duplicate files, over the same two folders: a peer for the
    // comparing. It looks for duplicates among all files, where the list compares same names.
    std::optional<Run> jdupes() const {
        if (std::system("command -v jdupes >/dev/null 2>&1") != 0) {
            return std::nullopt;
        }
        const std::string command = "jdupes -q -r '" + heads_ + "' '" + fresh_ + "' >/dev/null";
        return Timed([&command] {
            if (std::system(command.c_str()) != 0) {
                std::printf("jdupes failed\n");
            }
        });
    }

    Run removal(bool& right) const {
        file_actions::RemovalOutcome outcome;
        const Run run =
            Timed([&] { outcome = file_actions::RemoveIdenticals(heads_, fresh_, names_); });
        std::vector<std::filesystem::path> expected;
        for (const Pair& pair : pairs_) {
            if (pair.kind == Kind::Identical) {
                expected.push_back(pair.name);
            }
        }
        right = !outcome.failure && outcome.removed == expected;
        if (outcome.failure) {
            std::printf("removal failed: %s: %s\n", outcome.failure->what.c_str(),
                        outcome.failure->error.code().message().c_str());
        }
        return run;
    }

    // What a comparison in whole chunks of `chunk` bytes reads beyond the floor; reads of
    // files whose sizes differ would come on top of it.
    std::uintmax_t chunkOvershoot(std::uintmax_t chunk) const {
        std::uintmax_t total = 0;
        for (const Pair& pair : pairs_) {
            if (pair.kind == Kind::SameSizeOtherBytes) {
                const std::uintmax_t chunks = pair.firstDiff / chunk + 1;
                total += 2 * (std::min(pair.size, chunks * chunk) - (pair.firstDiff + 1));
            }
        }
        return total;
    }

    std::uintmax_t realBytes() const {
        std::uintmax_t total = 0;
        for (const Pair& pair : pairs_) {
            if (pair.kind == Kind::Identical || pair.kind == Kind::SameSizeOtherBytes) {
                total += 2 * pair.size;
            }
        }
        return total;
    }

    void describe() const {
        std::uintmax_t count[4] = {};
        for (const Pair& pair : pairs_) {
            ++count[static_cast<int>(pair.kind)];
        }
        std::printf("%zu pairs of 2 to 6 MiB:", pairs_.size());
        for (int k = 0; k < 4; ++k) {
            std::printf(" %ju %s%s", count[k], kKindNames[k], k < 3 ? "," : "\n");
        }
        std::printf("bytes on disk %.2f GiB; floor %.2f GiB\n", realBytes() / 1073741824.0,
                    floorBytes() / 1073741824.0);
    }

private:
    static std::uintmax_t mustCompare(const Pair& pair) {
        switch (pair.kind) {
            case Kind::Identical:
                return pair.size;
            case Kind::SameSizeOtherBytes:
                return pair.firstDiff + 1;
            default:
                return 0;
        }
    }

    std::string root_, heads_, fresh_;
    std::vector<Pair> pairs_;
    std::vector<std::filesystem::path> names_;
};

// Removal = comparing + deleting; its floor is the read floor plus the deletion floor.
void Report(const char* label, const Run& floor, const Run& deletions, const Run& removal,
            std::uintmax_t overshoot, bool right) {
    const double ratio = removal.seconds / (floor.seconds + deletions.seconds);
    const std::intmax_t surplus = static_cast<std::intmax_t>(removal.bytesRead) -
                                  static_cast<std::intmax_t>(floor.bytesRead + overshoot);
    const bool ok = ratio <= 1.5 && surplus < static_cast<std::intmax_t>(kMiB);
    std::printf(
        "%s: read floor %.3f s (%.0f MiB/s) + deletion floor %.3f s; removal %.3f s; "
        "ratio %.2f (goal <= 1.50) %s\n"
        "      read %.1f MiB = floor %.1f MiB + chunk overshoot %.1f MiB + %jd bytes more "
        "(reading any file of another size would add at least 2 MiB)\n",
        label, floor.seconds, floor.bytesRead / (floor.seconds * kMiB), deletions.seconds,
        removal.seconds, ratio,
        !right ? "WRONG RESULT"
        : ok   ? "ok"
               : "goal missed",
        removal.bytesRead / double(kMiB), floor.bytesRead / double(kMiB), overshoot / double(kMiB),
        surplus);
}

}  // namespace

int main() {
    int pairs = 2000;
    if (const char* text = std::getenv("LUNETRA_BENCH_PAIRS")) {
        pairs = std::max(4, std::atoi(text));
    }
    const fs::path base = std::getenv("LUNETRA_BENCH_DIR") != nullptr
                              ? fs::path(std::getenv("LUNETRA_BENCH_DIR"))
                              : fs::temp_directory_path();
    // Half the pairs hold real bytes, two files of 4 MiB on average each.
    const std::uintmax_t needed = static_cast<std::uintmax_t>(pairs) / 2 * 8 * kMiB + 2048 * kMiB;
    const std::uintmax_t available = fs::space(base).available;
    if (available < needed) {
        const int fit =
            static_cast<int>((available > 2048 * kMiB ? available - 2048 * kMiB : 0) / (4 * kMiB));
        std::printf("only %.1f GiB free in %s: %d pairs instead of %d\n", available / 1073741824.0,
                    base.c_str(), fit, pairs);
        pairs = fit;
        if (pairs < 4) {
            return 1;
        }
    }
    const fs::path root = base / ("lunetra-bench-identicals-" + std::to_string(::getpid()));
    struct Cleanup {
        fs::path root;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } cleanup{root};

    Bench bench(root.string(), pairs);
    bench.create();
    bench.describe();
    const std::uintmax_t overshoot = bench.chunkOvershoot(files::kCompareChunk);

    bool allRight = true;  // every removal removed exactly the identical images
    for (const bool cold : {false, true}) {
        bench.prepare(cold);
        const Run floor = bench.floor();
        bench.prepare(cold);
        const Run comparing = bench.comparing();
        std::printf("%s: comparing alone %.3f s, %.2f x the read floor of %.3f s\n",
                    cold ? "cold" : "warm", comparing.seconds, comparing.seconds / floor.seconds,
                    floor.seconds);
        bench.prepare(cold);
        bool marksRight = false;
        const Run marks = bench.marks(marksRight);
        std::printf("%s: the list's marks %.3f s, %.2f x the read floor%s\n",
                    cold ? "cold" : "warm", marks.seconds, marks.seconds / floor.seconds,
                    marksRight ? "" : " (WRONG MARKS)");
        allRight &= marksRight;
        bench.prepare(cold);
        const std::optional<Run> peer = bench.jdupes();
        if (peer) {
            std::printf("%s: jdupes on the same folders %.3f s; the marks take %.2f x its time\n",
                        cold ? "cold" : "warm", peer->seconds, marks.seconds / peer->seconds);
        }
        bench.prepare(cold);
        bool right = false;
        const Run removal = bench.removal(right);
        bench.restore();
        bench.prepare(cold);
        const Run deletions = bench.deletions();
        bench.restore();
        Report(cold ? "cold" : "warm", floor, deletions, removal, overshoot, right);
        if (peer) {
            std::printf("%s: the removal takes %.2f x the time jdupes takes only to find them\n",
                        cold ? "cold" : "warm", removal.seconds / peer->seconds);
        }
        allRight &= right;
    }
    return allRight ? 0 : 1;
}
