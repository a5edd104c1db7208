#include "file_actions.h"

#include <algorithm>

#include "files/file_system.h"
#include "files/paths.h"
#include "files/reason_category.h"
#include "files/same_contents.h"

namespace fs = std::filesystem;

namespace file_actions {
namespace {

const char* Describe(Refusal reason) {
    switch (reason) {
        case Refusal::NoHeadshotFolder:
            return "The headshot folder is not set. Set it with \"Set Headshot Folder\" first";
        case Refusal::HeadshotFolderMissing:
            return "The headshot folder does not exist. Set it with \"Set Headshot Folder\" "
                   "first";
        case Refusal::SameFolder:
            return "The folder of new images is the headshot folder itself, where every "
                   "image would count as identical to itself";
    }
    return nullptr;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

Failure Refused(std::string what, std::string_view folder, Refusal refusal) {
    return {std::move(what),
            fs::filesystem_error("refused", files::ToPath(folder), make_error_code(refusal))};
}

// Why the headshot folder cannot take part in an action, if it cannot. An empty folder would
// make every path a file in the root of the file system.
std::optional<Refusal> HeadshotFolderProblem(std::string_view headshotFolder) {
    if (headshotFolder.empty()) {
        return Refusal::NoHeadshotFolder;
    }
    if (!files::FolderExists(headshotFolder)) {
        return Refusal::HeadshotFolderMissing;
    }
    return std::nullopt;
}

std::string CopyWhat(std::string_view name, std::string_view folder) {
    std::string what = "Could not copy " + Quoted(name);
    if (!folder.empty()) {
        what += " to " + Quoted(folder);
    }
    return what;
}

// Whether the path still names that file, unchanged; a file gone meanwhile is not it.
bool StillIs(const std::string& path, const files::FileIdentity& identity) {
    try {
        return files::IdentifyFile(path) == identity;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

std::string DeleteWhat(std::string_view name, std::string_view folder) {
    return "Could not delete " + Quoted(name) + " from " + Quoted(folder);
}

// The one step by which Delete and Remove Identical Files take a file away.
void DiscardFile(const std::string& file, const Discard& discard) {
    if (discard) {
        discard(file);
    } else {
        files::DeleteFile(file);
    }
}

}  // namespace

const std::error_category& RefusalCategory() {
    static const files::ReasonCategory<Refusal> category("lunetra-file-actions", Describe);
    return category;
}

std::error_code make_error_code(Refusal refusal) {
    return {static_cast<int>(refusal), RefusalCategory()};
}

CopyOutcome CopyNewImage(std::string_view newImageFolder, std::string_view newImageName,
                         std::string_view headshotFolder, std::string_view additionalFolder) {
    CopyOutcome outcome;
    if (const auto problem = HeadshotFolderProblem(headshotFolder)) {
        outcome.failure = Refused(CopyWhat(newImageName, headshotFolder), headshotFolder, *problem);
        return outcome;
    }
    const std::string source = files::JoinPath(newImageFolder, newImageName);
    const std::string headshotCopy = files::JoinPath(headshotFolder, newImageName);
    try {
        files::CopyFile(source, headshotCopy, true);
    } catch (const fs::filesystem_error& error) {
        outcome.failure = Failure{CopyWhat(newImageName, headshotFolder), error};
        return outcome;
    }
    outcome.headshotCopy = headshotCopy;

    if (!files::FolderExists(additionalFolder)) {
        return outcome;
    }
    try {
        files::CopyFile(source, files::JoinPath(additionalFolder, newImageName), true);
        outcome.additionalCopyMade = true;
    } catch (const fs::filesystem_error& error) {
        // The person must not take the first copy for undone as well.
        outcome.failure = Failure{"Replaced the headshot " + Quoted(newImageName) + " in " +
                                      Quoted(headshotFolder) + ", but could not copy it to " +
                                      Quoted(additionalFolder),
                                  error};
    }
    return outcome;
}

DeleteOutcome DeleteSelected(std::string_view folder, const std::vector<ListEntry>& entries,
                             const Progress& progress, const Discard& discard) {
    DeleteOutcome outcome;
    const auto total = static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const ListEntry& e) { return e.selected; }));
    // Downward, so that the lowest index is the last one set.
    for (auto i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        const ListEntry& entry = entries[static_cast<std::size_t>(i)];
        if (!entry.selected) {
            continue;
        }
        if (progress && !progress(outcome.deleted.size(), total)) {
            outcome.cancelled = true;
            return outcome;
        }
        try {
            DiscardFile(files::JoinPath(folder, entry.name), discard);
        } catch (const fs::filesystem_error& error) {
            outcome.failure = Failure{DeleteWhat(entry.name, folder), error};
            return outcome;
        }
        outcome.deleted.push_back(entry.name);
        outcome.lowestDeletedIndex = i;
    }
    return outcome;
}

bool CompareFileSize(std::string_view file1, std::string_view file2) {
    return files::FileSize(file1) == files::FileSize(file2);
}

std::optional<Failure> CheckRemoval(std::string_view headshotFolder,
                                    std::string_view newImageFolder) {
    const std::string what = "Could not remove identical files";
    if (const auto problem = HeadshotFolderProblem(headshotFolder)) {
        return Refused(what, headshotFolder, *problem);
    }
    if (headshotFolder == newImageFolder || files::SameFile(headshotFolder, newImageFolder)) {
        return Refused(what + " from " + Quoted(newImageFolder), newImageFolder,
                       Refusal::SameFolder);
    }
    return std::nullopt;
}

RemovalOutcome RemoveIdenticals(std::string_view headshotFolder, std::string_view newImageFolder,
                                const std::vector<std::string>& names, const Progress& progress,
                                const BeforeDeletion& beforeDeletion, const Discard& discard) {
    RemovalOutcome outcome;
    if (auto refusal = CheckRemoval(headshotFolder, newImageFolder)) {
        outcome.failure = std::move(refusal);
        return outcome;
    }
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (progress && !progress(index, names.size())) {
            outcome.cancelled = true;
            return outcome;
        }
        const std::string& name = names[index];
        const std::string counterpart = files::JoinPath(headshotFolder, name);
        const std::string file = files::JoinPath(newImageFolder, name);
        // A link between the two names is one file: deleting it could take the only copy.
        if (!files::FileExists(counterpart) || files::SameFile(counterpart, file)) {
            continue;
        }
        files::FileIdentity compared;
        files::FileIdentity image;
        try {
            const std::uintmax_t size = files::FileSize(counterpart);
            if (files::FileSize(file) != size ||
                !files::SameContents(counterpart, file, &compared, &image)) {
                continue;
            }
        } catch (const fs::filesystem_error& error) {
            outcome.failure = Failure{"Could not compare " + Quoted(name) +
                                          " with its headshot in " + Quoted(headshotFolder),
                                      error};
            return outcome;
        }
        if (beforeDeletion) {
            beforeDeletion(name);
        }
        // The bytes compared must be the ones kept: a headshot that another file has replaced
        // since (or that was written to) may hold other bytes, and the new image would be
        // the last copy of its own.
        if (!StillIs(counterpart, compared) || !StillIs(file, image)) {
            outcome.changed.push_back(name);
            continue;
        }
        try {
            DiscardFile(file, discard);
        } catch (const fs::filesystem_error& error) {
            outcome.failure = Failure{DeleteWhat(name, newImageFolder), error};
            return outcome;
        }
        outcome.removed.push_back(name);
    }
    return outcome;
}

std::vector<bool> HaveCounterparts(std::string_view headshotFolder,
                                   const std::vector<std::string>& names) {
    std::vector<bool> have(names.size(), false);
    if (headshotFolder.empty()) {
        return have;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        have[i] = files::FileExists(files::JoinPath(headshotFolder, names[i]));
    }
    return have;
}

}  // namespace file_actions
