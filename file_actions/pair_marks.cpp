#include "file_actions/pair_marks.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "files/counterpart.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/same_contents.h"

namespace file_actions {
namespace {

// The file's size; none, with the failure kept, when it cannot be looked at.
std::optional<std::uintmax_t> SizeOf(const std::filesystem::path& path,
                                     std::optional<std::filesystem::filesystem_error>& failure) {
    try {
        return files::FileSize(path);
    } catch (const std::filesystem::filesystem_error& error) {
        failure = error;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool IsMissing(const std::optional<std::filesystem::filesystem_error>& failure) {
    return failure && (failure->code() == std::errc::no_such_file_or_directory ||
                       failure->code() == std::errc::not_a_directory);
}

}  // namespace

void MarkPairs(const std::filesystem::path& headshotFolder,
               const std::filesystem::path& newImageFolder,
               const std::vector<std::filesystem::path>& names, const MarkReport& report,
               const std::atomic<bool>& stop, unsigned threads) {
    // Read once: a look at each name's headshot in turn would cost a round trip each on a share.
    std::optional<files::FolderNames> headshots;
    std::optional<std::filesystem::filesystem_error> unreadableFolder;
    if (!headshotFolder.empty()) {
        try {
            headshots = files::FolderNames::Read(headshotFolder);
        } catch (const std::filesystem::filesystem_error& error) {
            unreadableFolder = error;
        }
    }
    // The headshot each name pairs with, as its folder spells it; empty for none.
    std::vector<std::filesystem::path> pairedWith(names.size());
    std::mutex reporting;
    const auto tell = [&](std::size_t index, PairMark mark,
                          const std::filesystem::filesystem_error* unknownBecause = nullptr) {
        const std::filesystem::path& headshot = pairedWith[index];
        const std::lock_guard lock(reporting);
        report(index, mark,
               headshot.native() == names[index].native() ? std::filesystem::path() : headshot,
               unknownBecause);
    };
    const auto headshotOf = [&](std::size_t index) {
        return files::JoinPath(headshotFolder, pairedWith[index]);
    };

    // By name and size: no file is opened yet, and most pairs are settled here.
    std::vector<std::size_t> sameSize;
    for (std::size_t index = 0; index < names.size() && !stop; ++index) {
        if (unreadableFolder) {
            tell(index, PairMark::Unknown, &*unreadableFolder);
            continue;
        }
        const auto pair = headshots ? headshots->CounterpartOf(names[index]) : std::nullopt;
        if (!pair) {
            tell(index, PairMark::New);
            continue;
        }
        pairedWith[index] = pair->name;
        std::optional<std::filesystem::filesystem_error> newFailure;
        std::optional<std::filesystem::filesystem_error> oldFailure;
        const auto newSize = SizeOf(files::JoinPath(newImageFolder, names[index]), newFailure);
        const auto oldSize = SizeOf(headshotOf(index), oldFailure);
        if (!oldSize && oldFailure && !IsMissing(oldFailure)) {
            // The headshot is listed but cannot be looked at: whether it differs is not known.
            tell(index, PairMark::Unknown, &*oldFailure);
        } else if (!newSize || !oldSize) {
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
                mark = files::SameContents(headshotOf(index),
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
