// What each listed new photo would do: replace its headshot, match it byte for byte, or be new;
// worked out off the window's thread, cheapest first, so that the list can show it as it comes.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace file_actions {

enum class PairMark {
    Replaces,    // its headshot exists and differs
    Identical,   // the headshot holds the same bytes
    New,         // no headshot of that name, letter case aside
    Unreadable,  // the new photo or its headshot cannot be read
    Unknown,     // the headshot folder or the headshot cannot be looked at: the pair is not known
};

// Told the mark of the entry at `index` as soon as it is known, with the headshot's name where it
// differs from the photo's in letter case only (empty otherwise: the same name, or none), and
// for an Unknown mark why (nullptr otherwise); called from worker threads, one call at a time.
using MarkReport = std::function<void(std::size_t index, PairMark mark,
                                      const std::filesystem::path& otherCaseName,
                                      const std::filesystem::filesystem_error* unknownBecause)>;

// Marks every name of the folder of new photos against the headshot folder, each paired with its
// headshot by the pair rule (files/counterpart.h): first by name and
// size (no headshot: new; another size: replaces), then by content only where the sizes match,
// several pairs at a time, reading each file once and stopping at its first difference. Returns
// when every name is marked or, soon after, when `stop` is set. With no headshot folder set
// every photo is new; with one that cannot be read (gone, a share unreachable, no access) every
// photo is Unknown, never new.
void MarkPairs(const std::filesystem::path& headshotFolder,
               const std::filesystem::path& newImageFolder,
               const std::vector<std::filesystem::path>& names, const MarkReport& report,
               const std::atomic<bool>& stop, unsigned threads = 4);

}  // namespace file_actions
