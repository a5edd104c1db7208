#include "file_actions.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/file_system.h"
#include "platform/native_file.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace file_actions {
namespace {

class RefusalCategoryImpl : public std::error_category {
public:
    const char* name() const noexcept override { return "lunetra-file-actions"; }
    std::string message(int code) const override {
        switch (static_cast<Refusal>(code)) {
            case Refusal::NoHeadshotFolder:
                return "The headshot folder is not set. Set it with \"Set Headshot Folder\" first";
            case Refusal::HeadshotFolderMissing:
                return "The headshot folder does not exist. Set it with \"Set Headshot Folder\" "
                       "first";
            case Refusal::SameFolder:
                return "The folder of new images is the headshot folder itself, where every "
                       "image would count as identical to itself";
        }
        return "Refused";
    }
};

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

Failure Refused(std::string what, std::string_view folder, Refusal refusal) {
    return {std::move(what),
            fs::filesystem_error("refused", platform::ToPath(folder), make_error_code(refusal))};
}

// Why the headshot folder cannot take part in an action, if it cannot. An empty folder would
// make every path a file in the root of the file system.
std::optional<Refusal> HeadshotFolderProblem(std::string_view headshotFolder) {
    if (headshotFolder.empty()) {
        return Refusal::NoHeadshotFolder;
    }
    if (!platform::FolderExists(headshotFolder)) {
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

std::string DeleteWhat(std::string_view name, std::string_view folder) {
    return "Could not delete " + Quoted(name) + " from " + Quoted(folder);
}

// Fills the buffer from the file as far as the file goes; returns how much it holds.
std::size_t ReadFully(platform::native::File& file, char* buffer, std::size_t size,
                      const fs::path& path) {
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t n = platform::native::Read(file, buffer + filled, size - filled, path);
        if (n == 0) {
            break;
        }
        filled += n;
    }
    return filled;
}

}  // namespace

const std::error_category& RefusalCategory() {
    static const RefusalCategoryImpl category;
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
    const std::string source = platform::JoinPath(newImageFolder, newImageName);
    const std::string headshotCopy = platform::JoinPath(headshotFolder, newImageName);
    try {
        platform::CopyFile(source, headshotCopy, true);
    } catch (const fs::filesystem_error& error) {
        outcome.failure = Failure{CopyWhat(newImageName, headshotFolder), error};
        return outcome;
    }
    outcome.headshotCopy = headshotCopy;

    if (!platform::FolderExists(additionalFolder)) {
        return outcome;
    }
    try {
        platform::CopyFile(source, platform::JoinPath(additionalFolder, newImageName), true);
        outcome.additionalCopyMade = true;
    } catch (const fs::filesystem_error& error) {
        outcome.failure = Failure{CopyWhat(newImageName, additionalFolder), error};
    }
    return outcome;
}

DeleteOutcome DeleteSelected(std::string_view folder, const std::vector<ListEntry>& entries,
                             const Progress& progress) {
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
            platform::DeleteFile(platform::JoinPath(folder, entry.name));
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
    return platform::FileSize(file1) == platform::FileSize(file2);
}

bool CompareFileContents(std::string_view file1, std::string_view file2) {
    const fs::path path1 = platform::ToPath(file1);
    const fs::path path2 = platform::ToPath(file2);
    platform::native::File first = platform::native::OpenForReading(path1);
    platform::native::File second = platform::native::OpenForReading(path2);
    // One pair of buffers for every comparison of the thread: thousands of pairs in a row would
    // otherwise each map, fault in and zero half a megabyte first.
    thread_local const std::unique_ptr<char[]> buffers(new char[2 * kCompareChunk]);
    char* const buffer1 = buffers.get();
    char* const buffer2 = buffers.get() + kCompareChunk;
    for (;;) {
        const std::size_t n1 = ReadFully(first, buffer1, kCompareChunk, path1);
        const std::size_t n2 = ReadFully(second, buffer2, kCompareChunk, path2);
        if (n1 != n2 || std::memcmp(buffer1, buffer2, n1) != 0) {
            return false;
        }
        if (n1 < kCompareChunk) {
            return true;
        }
    }
}

std::optional<Failure> CheckRemoval(std::string_view headshotFolder,
                                    std::string_view newImageFolder) {
    const std::string what = "Could not remove identical files";
    if (const auto problem = HeadshotFolderProblem(headshotFolder)) {
        return Refused(what, headshotFolder, *problem);
    }
    if (headshotFolder == newImageFolder || platform::SameFile(headshotFolder, newImageFolder)) {
        return Refused(what + " from " + Quoted(newImageFolder), newImageFolder,
                       Refusal::SameFolder);
    }
    return std::nullopt;
}

RemovalOutcome RemoveIdenticals(std::string_view headshotFolder, std::string_view newImageFolder,
                                const std::vector<std::string>& names, const Progress& progress) {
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
        const std::string counterpart = platform::JoinPath(headshotFolder, name);
        const std::string file = platform::JoinPath(newImageFolder, name);
        // A link between the two names is one file: deleting it could take the only copy.
        if (!platform::FileExists(counterpart) || platform::SameFile(counterpart, file)) {
            continue;
        }
        try {
            const std::uintmax_t size = platform::FileSize(counterpart);
            if (platform::FileSize(file) != size || !CompareFileContents(counterpart, file)) {
                continue;
            }
            // Either file may have been rewritten while the bytes were read.
            if (platform::FileSize(counterpart) != size || platform::FileSize(file) != size) {
                continue;
            }
        } catch (const fs::filesystem_error& error) {
            outcome.failure = Failure{"Could not compare " + Quoted(name) +
                                          " with its headshot in " + Quoted(headshotFolder),
                                      error};
            return outcome;
        }
        try {
            platform::DeleteFile(file);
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
        have[i] = platform::FileExists(platform::JoinPath(headshotFolder, names[i]));
    }
    return have;
}

}  // namespace file_actions
