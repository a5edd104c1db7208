// Replacing many headshots in one go, and taking a replace or a deletion back: what the undo
// journal costs against `cp` of the same files, and how long one undo takes.
//
// 120 pairs of 8 MB photos (LUNETRA_BENCH_PAIRS, LUNETRA_BENCH_DIR as the other benchmarks):
// every headshot replaced as "Replace All That Replace" does (each copy flushed, the old headshot
// kept aside for undoing), against `cp` of the same new photos over copies of the same headshots
// (no flush), and against the same copies without the journal; then the median time of one
// undo of a replace and of a deletion, against the goal of 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "file_actions/file_actions.h"
#include "file_actions/undo_journal.h"
#include "files/file_system.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <typename Work>
double Timed(Work&& work) {
    const auto start = Clock::now();
    work();
    return Seconds(Clock::now() - start);
}

std::string Bytes(std::size_t size, std::mt19937_64& random) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

void Write(const std::string& path, const std::string& bytes) {
    files::WriteFileAtomically(path, bytes);
}

// Fresh headshots in `heads`, the same bytes each run.
void MakeHeadshots(const std::string& heads, const std::vector<fs::path>& names,
                   const std::string& bytes) {
    fs::remove_all(fs::path(heads));
    fs::create_directories(fs::path(heads));
    for (const fs::path& name : names) {
        Write(files::JoinPath(heads, name), bytes);
    }
}

}  // namespace

int main() {
    const char* pairsText = std::getenv("LUNETRA_BENCH_PAIRS");
    const std::size_t pairs = pairsText ? std::strtoul(pairsText, nullptr, 10) : 120;
    const char* dirText = std::getenv("LUNETRA_BENCH_DIR");
    const fs::path base =
        fs::path(dirText ? dirText : fs::temp_directory_path().string()) / "lunetra-bench-undo";
    fs::remove_all(base);
    const std::string fresh = fs::path(base / "new");
    const std::string heads = fs::path(base / "heads");
    fs::create_directories(fs::path(fresh));

    constexpr std::size_t kSize = std::size_t{8} << 20;
    std::mt19937_64 random(7);
    std::vector<fs::path> names;
    for (std::size_t i = 0; i < pairs; ++i) {
        names.push_back("photo" + std::to_string(i) + ".jpg");
        Write(files::JoinPath(fresh, names.back()), Bytes(kSize, random));
    }
    const std::string oldBytes = Bytes(kSize, random);
    std::printf("%zu pairs of %zu MB photos\n", pairs, kSize >> 20);

    // cp of the same files over the same kind of headshots: the peer, without a flush.
    MakeHeadshots(heads, names, oldBytes);
    std::string command = "cp";
    for (const fs::path& name : names) {
        command += " '" + files::JoinPath(fresh, name).native() + "'";
    }
    command += " '" + heads + "/'";
    const double cp = Timed([&] {
        if (std::system(command.c_str()) != 0) {
            std::printf("cp failed\n");
        }
    });

    // The same with the copies flushed to the disk at the end, as every copy here is.
    MakeHeadshots(heads, names, oldBytes);
    const std::string flushed = command + " && sync -f '" + heads + "'";
    const double cpSync = Timed([&] {
        if (std::system(flushed.c_str()) != 0) {
            std::printf("cp and sync failed\n");
        }
    });

    MakeHeadshots(heads, names, oldBytes);
    const double plain = Timed([&] { file_actions::CopyNewImages(fresh, names, heads, ""); });

    MakeHeadshots(heads, names, oldBytes);
    file_actions::UndoJournal journal;
    const double journaled =
        Timed([&] { file_actions::CopyNewImages(fresh, names, heads, "", {}, &journal); });
    const double undoAll = Timed([&] { journal.undo(); });

    std::printf("cp of the same files: %.3f s; with sync after it: %.3f s\n", cp, cpSync);
    std::printf(
        "replace all without undo: %.3f s, %.2f x cp (each copy flushed, cp flushes none)\n", plain,
        plain / cp);
    std::printf(
        "replace all, undoable: %.3f s, %.2f x cp (goal <= 1.20) %s; %.2f x cp and sync; "
        "%.2f x without undo\n",
        journaled, journaled / cp, journaled / cp <= 1.2 ? "ok" : "goal missed", journaled / cpSync,
        journaled / plain);
    std::printf("undo of the whole batch: %.3f s (%.2f ms a photo)\n", undoAll,
                undoAll * 1000 / static_cast<double>(pairs));

    // One undo at a time, of a replace and of a deletion.
    std::vector<double> replaceUndo;
    std::vector<double> deleteUndo;
    for (std::size_t i = 0; i < std::min<std::size_t>(pairs, 21); ++i) {
        file_actions::UndoJournal one;
        file_actions::CopyNewImage(fresh, names[i], heads, "", nullptr, &one);
        replaceUndo.push_back(Timed([&] { one.undo(); }));
        file_actions::DeleteSelected(fresh, {{names[i], true}}, {}, {}, &one);
        deleteUndo.push_back(Timed([&] { one.undo(); }));
        one.discard();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("one undo of a replace: median %.2f ms (goal < 50 ms) %s\n",
                median(replaceUndo) * 1000, median(replaceUndo) < 0.05 ? "ok" : "goal missed");
    std::printf("one undo of a deletion: median %.2f ms (goal < 50 ms) %s\n",
                median(deleteUndo) * 1000, median(deleteUndo) < 0.05 ? "ok" : "goal missed");
    journal.discard();
    fs::remove_all(base);
    return 0;
}
