// The pair rule: which file of a folder a new photo's name pairs with, written once for every
// place that looks for a photo's headshot (the pair shown, the copy, the marks, the removal of
// identical files, the compare view).
#pragma once

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/paths.h"

namespace files {

struct Counterpart {
    std::filesystem::path name;  // as the folder keeps it
    bool otherCase = false;      // it differs from the photo's name in letter case only
};

// The names of a folder's files (regular files, or links to them), looked up by the pair rule:
// a file of exactly the name wins; otherwise the one file whose name differs only in letter case
// (files::FoldCase), as Windows' file systems see one name in both. Two or more such files and no
// exact one: no counterpart, for no rule could say which one is meant.
class FolderNames {
public:
    explicit FolderNames(const std::vector<std::filesystem::path>& names);
    // Reads the folder. Throws std::filesystem::filesystem_error when it cannot be read.
    static FolderNames Read(const std::filesystem::path& folder);

    std::optional<Counterpart> CounterpartOf(const std::filesystem::path& name) const;

private:
    std::unordered_set<NameText> exact_;
    std::unordered_map<NameText, std::vector<std::filesystem::path>> folded_;
};

// The counterpart of one name in the folder, by the same rule; none for an empty folder path or
// one that is not there. Throws std::filesystem::filesystem_error when the file or the folder
// cannot be looked at (no access, a share gone, a failing disk): that is not "no headshot".
// Costs one look at the file where a file of that name is there, and a reading of the folder
// only where none is.
std::optional<Counterpart> FindCounterpart(const std::filesystem::path& folder,
                                           const std::filesystem::path& name);

}  // namespace files
