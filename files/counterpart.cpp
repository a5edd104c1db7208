/*
 * Pairs a photo's name with a file of a folder, by one direct look at the path first and by
 * listing the folder only when that finds no file. The listing goes through FolderNames::Read, and
 * CounterpartOf then tries the exact spelling before the folded one. A FolderNames is filled once,
 * in its constructor, so later changes in the folder do not reach it.
 */
#include "files/counterpart.h"

#include <exception>
#include <filesystem>

#include "files/file_system.h"
#include "files/internal/native_file.h"
#include "files/letter_case.h"
#include "files/path_kind.h"
#include "files/paths.h"

namespace files {

FolderNames::FolderNames(const std::vector<std::filesystem::path>& names) {
    for (const std::filesystem::path& name : names) {
        exact_.insert(name.native());
        // Spellings that differ only in case share one list, so its length tells whether a folded
        // match is unambiguous; a name passed twice counts twice.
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
    // With "A.jpg" and "a.jpg" listed, "a.JPG" finds two and gets none; with "A.jpg" alone it gets
    // that one, marked otherCase.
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
    const PathLook look = LookAt(path);
    if (look.kind == PathKind::Failed) {
        // A share gone, a disk failing, no access: the headshot may well be there.
        throw std::filesystem::filesystem_error("cannot look at", path, look.error);
    }
    if (look.kind == PathKind::File) {
        // Where the file system ignores letter case the file found may be spelt otherwise.
        try {
            std::filesystem::path stored = native::StoredName(path);
            const bool otherCase = stored.native() != name.native();
            return Counterpart{std::move(stored), otherCase};
        } catch (const std::exception&) {
            // The file was seen, so failing to learn its stored spelling must not lose the pair; a
            // difference in case then goes unreported.
            return Counterpart{name, false};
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
