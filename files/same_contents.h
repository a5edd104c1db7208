// Whether two files hold the same bytes, read side by side.
#pragma once

#include <cstddef>
#include <filesystem>

#include "files/file_system.h"

namespace files {

// How much of each file the comparison reads at a time: both pieces stay in the processor's
// cache side by side (with 256 KiB pieces they did not, and the comparison ran at a third of the
// speed of the reads), and a difference is found soon after it comes.
inline constexpr std::size_t kCompareChunk = std::size_t{1} << 16;

// True when two files of the same size hold the same bytes. Reads both side by side and stops
// at the first difference. Throws std::filesystem::filesystem_error naming the file when either
// cannot be read. The identities, when asked for, are those of the very files that were read,
// taken as they were opened: a caller acting on the answer later can tell whether its paths
// still name those files, unchanged.
bool SameContents(const std::filesystem::path& file1, const std::filesystem::path& file2,
                  FileIdentity* identity1 = nullptr, FileIdentity* identity2 = nullptr);

}  // namespace files
