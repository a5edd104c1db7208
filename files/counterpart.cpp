#include "files/counterpart.h"

#include <exception>
#include <filesystem>

#include "files/file_system.h"
#include "files/internal/native_file.h"
#include "files/letter_case.h"
#include "files/path_kind.h"
#include "files/paths.h"

namespace files {

FolderNames::FolderNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        exact_.insert(name);
        folded_[FoldCase(name)].push_back(name);
    }
}

FolderNames FolderNames::Read(std::string_view folder) {
    std::vector<std::string> names;
    for (native::FolderEntry& entry : native::ReadFolder(ToPath(folder))) {
        if (entry.isFile) {
            names.push_back(std::move(entry.name));
        }
    }
    return FolderNames(names);
}

std::optional<Counterpart> FolderNames::CounterpartOf(std::string_view name) const {
    if (exact_.contains(std::string(name))) {
        return Counterpart{std::string(name), false};
    }
    const auto found = folded_.find(FoldCase(name));
    if (found == folded_.end() || found->second.size() != 1) {
        return std::nullopt;
    }
    return Counterpart{found->second.front(), true};
}

std::optional<Counterpart> FindCounterpart(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::nullopt;
    }
    const std::string path = JoinPath(folder, name);
    const PathLook look = LookAt(path);
    if (look.kind == PathKind::Failed) {
        // A share gone, a disk failing, no access: the headshot may well be there.
        throw std::filesystem::filesystem_error("cannot look at", ToPath(path), look.error);
    }
    if (look.kind == PathKind::File) {
        // Where the file system ignores letter case the file found may be spelt otherwise.
        try {
            std::string stored = native::StoredName(ToPath(path));
            const bool otherCase = stored != name;
            return Counterpart{std::move(stored), otherCase};
        } catch (const std::exception&) {
            return Counterpart{std::string(name), false};
        }
    }
    try {
        return FolderNames::Read(folder).CounterpartOf(name);
    } catch (const std::filesystem::filesystem_error& error) {
        // A folder that is not there holds no headshot; one that cannot be read may.
        if (error.code() == std::errc::no_such_file_or_directory ||
            error.code() == std::errc::not_a_directory) {
            return std::nullopt;
        }
        throw;
    }
}

}  // namespace files
