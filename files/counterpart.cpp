#include "files/counterpart.h"

#include <exception>

#include "files/file_system.h"
#include "files/internal/native_file.h"
#include "files/letter_case.h"
#include "files/paths.h"

namespace files {

FolderNames::FolderNames(const std::vector<std::filesystem::path>& names) {
    for (const std::filesystem::path& name : names) {
        exact_.insert(name.native());
        folded_[FoldCase(name).native()].push_back(name);
    }
}

FolderNames FolderNames::Read(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (native::FolderEntry& entry : native::ReadFolder(folder)) {
        if (entry.isFile) {
            names.push_back(std::move(entry.name));
        }
    }
    return FolderNames(names);
}

std::optional<Counterpart> FolderNames::CounterpartOf(const std::filesystem::path& name) const {
    if (exact_.contains(name.native())) {
        return Counterpart{name, false};
    }
    const auto found = folded_.find(FoldCase(name).native());
    if (found == folded_.end() || found->second.size() != 1) {
        return std::nullopt;
    }
    return Counterpart{found->second.front(), true};
}

std::optional<Counterpart> FindCounterpart(const std::filesystem::path& folder,
                                           const std::filesystem::path& name) {
    if (folder.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path path = JoinPath(folder, name);
    if (FileExists(path)) {
        // Where the file system ignores letter case the file found may be spelt otherwise.
        try {
            std::filesystem::path stored = native::StoredName(path);
            const bool otherCase = stored.native() != name.native();
            return Counterpart{std::move(stored), otherCase};
        } catch (const std::exception&) {
            return Counterpart{name, false};
        }
    }
    try {
        return FolderNames::Read(folder).CounterpartOf(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace files
