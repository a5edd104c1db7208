#include "file_actions/pair_marks.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "files/file_system.h"
#include "files/paths.h"
#include "files/same_contents.h"

namespace file_actions {
namespace {

std::optional<std::uintmax_t> SizeOf(const std::string& path) {
    try {
        return files::FileSize(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void MarkPairs(std::string_view headshotFolder, std::string_view newImageFolder,
               const std::vector<std::string>& names, const MarkReport& report,
               const std::atomic<bool>& stop, unsigned threads) {
    std::mutex reporting;
    const auto tell = [&](std::size_t index, PairMark mark) {
        const std::lock_guard lock(reporting);
        report(index, mark);
    };

    // By name and size: no file is opened yet, and most pairs are settled here.
    std::vector<std::size_t> sameSize;
    for (std::size_t index = 0; index < names.size() && !stop; ++index) {
        const std::string counterpart =
            headshotFolder.empty() ? std::string() : files::JoinPath(headshotFolder, names[index]);
        if (counterpart.empty() || !files::FileExists(counterpart)) {
            tell(index, PairMark::New);
            continue;
        }
        const auto newSize = SizeOf(files::JoinPath(newImageFolder, names[index]));
        const auto oldSize = SizeOf(counterpart);
        if (!newSize || !oldSize) {
            tell(index, PairMark::Unreadable);
        } else if (*newSize != *oldSize) {
            tell(index, PairMark::Replaces);
        } else {
            sameSize.push_back(index);
        }
    }

    // By content, several pairs at a time: a disk or the page cache serves parallel reads
    // faster than one after the other, and each worker holds only its own pair of buffers.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t at = next++; at < sameSize.size() && !stop; at = next++) {
            const std::size_t index = sameSize[at];
            PairMark mark = PairMark::Unreadable;
            try {
                mark = files::SameContents(files::JoinPath(headshotFolder, names[index]),
                                           files::JoinPath(newImageFolder, names[index]))
                           ? PairMark::Identical
                           : PairMark::Replaces;
            } catch (const std::exception&) {
            }
            tell(index, mark);
        }
    };
    const auto count =
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(1, sameSize.size()));
    std::vector<std::jthread> workers;
    for (std::size_t i = 1; i < count; ++i) {
        workers.emplace_back(work);
    }
    work();
}

}  // namespace file_actions
