#include "file_system.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <type_traits>
#include <vector>

#include "files/internal/native_file.h"
#include "files/paths.h"
#include "files/reason_category.h"

namespace fs = std::filesystem;

namespace files {
namespace {

constexpr const char* kTemporaryPrefix = ".lunetra-";
constexpr const char* kTemporarySuffix = ".tmp";
constexpr int kTemporaryLetters = 6;

const char* Describe(FileError reason) {
    switch (reason) {
        case FileError::SameFile:
            return "Source and destination are the same file";
        case FileError::NotAFile:
            return "Not a file";
        case FileError::SpecialFile:
            return "Not a regular file but a device, pipe or socket";
        case FileError::ChangedWhileCopied:
            return "Another program changed the file while it was being copied";
        case FileError::ChangedSinceSeen:
            return "The file has changed since it was shown";
    }
    return nullptr;
}

[[noreturn]] void Fail(const char* what, const fs::path& path, std::error_code code) {
    throw fs::filesystem_error(what, path, code);
}

[[noreturn]] void Fail(const char* what, const fs::path& first, const fs::path& second,
                       std::error_code code) {
    throw fs::filesystem_error(what, first, second, code);
}

// The most of an old file that a rewrite in place keeps in memory to put back on failure.
constexpr std::uintmax_t kInPlaceLimit = std::uintmax_t{512} << 20;

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// A temporary file written this recently may be another copy's between the closing of its file
// and its rename into place, when no lock or open handle keeps it: left alone.
constexpr auto kLeftFor = std::chrono::minutes(1);

// The temporary files this program could not remove after a failed copy (a share gone in the
// middle of it): its own and closed, so removed at the next write to their folder, however new.
std::mutex leftBehindGuard;
std::vector<fs::path> leftBehind;  // guarded by leftBehindGuard

void KeepForRemoval(const fs::path& temporary) noexcept {
    try {
        const std::lock_guard lock(leftBehindGuard);
        leftBehind.push_back(temporary);
    } catch (...) {
        // Then the age rule of RemoveLeftTemporaries takes it in a minute's time.
    }
}

// When each folder was last read for temporary files of other runs. Reading a folder of
// thousands of headshots on a share for every copy would cost more than the copy; once a
// session (and again after a while) finds what a run that ended without tidying left.
constexpr auto kReadAgainAfter = std::chrono::minutes(10);
std::mutex tidiedGuard;
std::map<fs::path, std::chrono::steady_clock::time_point> tidied;  // guarded by tidiedGuard

bool TimeToReadFolder(const fs::path& folder) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(tidiedGuard);
    const auto found = tidied.find(folder);
    if (found != tidied.end() && now - found->second < kReadAgainAfter) {
        return false;
    }
    tidied[folder] = now;
    return true;
}

// The temporary files of this run that it could not remove in the folder (a share gone in the
// middle of a copy), tried again: found by name, without reading the folder, and without a round
// trip where there are none. A share may refuse them for a while after it is back, while its
// server still holds them for the connection that went away.
void RemoveOwnLeftTemporaries(const fs::path& folder) noexcept {
    try {
        std::vector<fs::path> own;
        {
            const std::lock_guard lock(leftBehindGuard);
            const auto here = std::stable_partition(
                leftBehind.begin(), leftBehind.end(),
                [&](const fs::path& path) { return path.parent_path() != folder; });
            own.assign(here, leftBehind.end());
            leftBehind.erase(here, leftBehind.end());
        }
        for (const fs::path& path : own) {
            std::error_code error;
            if (!fs::remove(path, error) && error) {
                KeepForRemoval(path);
            }
        }
    } catch (...) {
        // Only tidying: kept for the next write there.
    }
}

// Temporary files of runs that ended before they could rename or remove them, and of this one
// where it could not.
void RemoveLeftTemporaries(const fs::path& folder) noexcept {
    try {
        RemoveOwnLeftTemporaries(folder);
        if (!TimeToReadFolder(folder)) {
            return;
        }
        for (const native::FolderEntry& entry : native::ReadFolder(folder)) {
            if (!native::IsTemporaryName(entry.name)) {
                continue;
            }
            const fs::path path = folder / entry.name;
            std::error_code error;
            const fs::file_time_type written = fs::last_write_time(path, error);
            if (!error && fs::file_time_type::clock::now() - written >= kLeftFor) {
                native::RemoveIfAbandoned(path);
            }
        }
    } catch (...) {
        // Only tidying: the write itself tells what is wrong with the folder.
    }
}

// The new content of a file, handed over piece by piece to `write`.
using Content = std::function<void(const std::function<void(const char*, std::size_t)>& write)>;

bool RefusesNewFiles(const std::error_code& code) {
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
           code == std::errc::read_only_file_system;
}

// Writes the content into the file itself, for a folder that takes no new file: the old bytes
// are kept first and put back if the writing fails, so the file is never left torn (short of the
// machine stopping in the middle).
void RewriteInPlace(const fs::path& destination, const Content& content) {
    native::File file = native::OpenForUpdating(destination);
    const std::uintmax_t oldSize = native::IdentityOf(file, destination).size;
    if (oldSize > kInPlaceLimit) {
        Fail("cannot replace", destination, std::make_error_code(std::errc::file_too_large));
    }
    std::string old(static_cast<std::size_t>(oldSize), '\0');
    std::size_t kept = 0;
    while (kept < old.size()) {
        const std::size_t n = native::Read(file, old.data() + kept, old.size() - kept, destination);
        if (n == 0) {
            break;
        }
        kept += n;
    }
    old.resize(kept);
    try {
        native::Rewind(file, destination);
        std::uint64_t written = 0;
        content([&](const char* data, std::size_t size) {
            native::WriteAll(file, data, size, destination);
            written += size;
        });
        native::Truncate(file, written, destination);
        native::SyncAndClose(file, destination);
    } catch (...) {
        try {
            native::Rewind(file, destination);
            native::WriteAll(file, old.data(), old.size(), destination);
            native::Truncate(file, old.size(), destination);
            native::Sync(file, destination);
        } catch (const fs::filesystem_error& restoring) {
            Fail("cannot put the old content back into", destination, restoring.code());
        }
        throw;
    }
}

// Replaces the destination with the content: a temporary file beside it, flushed and renamed
// over it, or where the folder takes no new file, the destination rewritten in place.
void Replace(const fs::path& destination, const Content& content,
             const std::function<void(const fs::path&)>& beforeReplacing = {}) {
    const fs::path folder = FolderOf(destination);
    // Looked at once, before the data, while the caller's own look is fresh: on a share every
    // look after the data is a round trip of its own. A destination that goes away meanwhile
    // is told by beforeReplacing's own steps.
    const native::Model model = native::ModelOf(destination);
    const bool replacing = model.kind == native::Kind::Regular;
    RemoveLeftTemporaries(folder);
    fs::path temporary;
    native::File file;
    try {
        file = native::CreateTemporaryIn(folder, temporary);
    } catch (const fs::filesystem_error& failure) {
        if (!RefusesNewFiles(failure.code()) || !replacing) {
            Fail("cannot create a temporary file beside", destination, failure.code());
        }
        RewriteInPlace(destination, content);
        return;
    }
    bool renamed = false;
    try {
        // A replaced file keeps its own permissions; a new one has those of any new file.
        if (replacing) {
            native::TakePermissions(file, model, destination);
        }
        content([&](const char* data, std::size_t size) {
            native::WriteAll(file, data, size, destination);
        });
        native::SyncAndClose(file, destination);
        // Where no file had the name, none that took it during the copy is replaced unseen: it
        // is looked at and kept as any replaced file is.
        renamed = !replacing && native::PlaceNew(temporary, destination);
        if (!renamed) {
            if (beforeReplacing &&
                (replacing || native::KindOf(destination) == native::Kind::Regular)) {
                beforeReplacing(destination);
            }
            native::ReplaceWith(temporary, destination);
            renamed = true;
        }
        // Once more after the copy, which gave a share that was back the time it needed.
        RemoveOwnLeftTemporaries(folder);
    } catch (...) {
        if (!renamed) {
            file = native::File();  // close before removing: Windows removes no open file
            std::error_code error;
            if (!fs::remove(temporary, error) && error) {
                KeepForRemoval(temporary);
            }
        }
        throw;
    }
}

// A destination that is a symbolic link is written through, as writing to its path always did,
// rather than having the link replaced by a file of its own.
fs::path ThroughLinks(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) {
        return path;
    }
    fs::path target = fs::weakly_canonical(path, error);
    return error ? path : target;
}

using Unit = fs::path::value_type;
// A code unit of a name as a number that orders as the unit does: a byte of a POSIX name, a
// UTF-16 unit of a Windows one.
using UnsignedUnit = std::make_unsigned_t<Unit>;

UnsignedUnit LowerAscii(Unit c) {
    const auto unit = static_cast<UnsignedUnit>(c);
    return unit >= 'A' && unit <= 'Z' ? static_cast<UnsignedUnit>(unit - 'A' + 'a') : unit;
}

bool EndsWithNoCase(const NameText& name, std::string_view ending) {
    if (name.size() < ending.size()) {
        return false;
    }
    return std::equal(
        name.end() - static_cast<std::ptrdiff_t>(ending.size()), name.end(), ending.begin(),
        [](Unit a, char b) { return LowerAscii(a) == LowerAscii(static_cast<Unit>(b)); });
}

// Letter case aside first, then unit for unit, so that the order is the same every time.
int CompareNames(const NameText& a, const NameText& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const UnsignedUnit x = LowerAscii(a[i]);
        const UnsignedUnit y = LowerAscii(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

void CheckKind(const char* what, const fs::path& path, native::Kind kind) {
    if (kind == native::Kind::Folder) {
        Fail(what, path, make_error_code(FileError::NotAFile));
    }
    if (kind == native::Kind::Special) {
        Fail(what, path, make_error_code(FileError::SpecialFile));
    }
}

void CheckDestination(const fs::path& destination, bool overwrite) {
    const native::Kind kind = native::KindOf(destination);
    if (kind == native::Kind::Missing) {
        return;
    }
    CheckKind("cannot replace", destination, kind);
    if (!overwrite) {
        Fail("cannot replace", destination, std::make_error_code(std::errc::file_exists));
    }
    native::CheckWritable(destination);
}

}  // namespace

const std::error_category& FileErrorCategory() {
    static const ReasonCategory<FileError> category("lunetra-file", Describe);
    return category;
}

std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), FileErrorCategory()};
}

FileIdentity IdentifyFile(const fs::path& path) {
    return native::IdentityOf(path);
}

bool FileExists(const fs::path& path) noexcept {
    if (path.empty()) {
        return false;
    }
    try {
        return native::KindOf(path) == native::Kind::Regular;
    } catch (...) {
        return false;
    }
}

bool FolderExists(const fs::path& path) noexcept {
    if (path.empty()) {
        return false;
    }
    try {
        return native::KindOf(path) == native::Kind::Folder;
    } catch (...) {
        return false;
    }
}

bool SameFile(const fs::path& first, const fs::path& second) noexcept {
    try {
        const FileIdentity a = native::IdentityOf(first);
        const FileIdentity b = native::IdentityOf(second);
        return a.sameFileAs(b);
    } catch (...) {
        return false;
    }
}

namespace {

// A small hash of the bytes read, to tell a second reading from the first where the file's times
// cannot: not for strangers' bytes, only to see whether a file held still.
class Fingerprint {
public:
    void add(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            state_ = (state_ ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ull;
        }
    }
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

}  // namespace

void CopyFile(const fs::path& source, const fs::path& destination, bool overwrite,
              const CopyOptions& options) {
    const fs::path& from = source;
    const fs::path& named = destination;
    if (SameFile(source, destination)) {
        Fail("cannot copy", from, named, make_error_code(FileError::SameFile));
    }
    native::File input = native::OpenForCopying(from);
    const FileIdentity before = native::IdentityOf(input, from);
    if (options.expectedSource != nullptr && !(*options.expectedSource == before)) {
        Fail("cannot copy", from, make_error_code(FileError::ChangedSinceSeen));
    }
    CheckDestination(named, overwrite);
    const fs::path to = ThroughLinks(named);
    // Only a clock too coarse to show a write needs the bytes read twice.
    const bool readAgain = native::StampsAreCoarse(before);
    Replace(
        to,
        [&](const auto& write) {
            std::vector<char> buffer(1 << 20);
            Fingerprint first;
            std::uint64_t copied = 0;
            for (;;) {
                const std::size_t n = native::Read(input, buffer.data(), buffer.size(), from);
                if (n == 0) {
                    break;
                }
                if (readAgain) {
                    first.add(buffer.data(), n);
                }
                write(buffer.data(), n);
                copied += n;
                if (options.afterPiece) {
                    options.afterPiece(copied);
                }
            }
            const FileIdentity after = native::IdentityOf(input, from);
            bool held = after == before && copied == before.size;
            if (held && readAgain) {
                native::Rewind(input, from);
                Fingerprint second;
                std::uint64_t read = 0;
                while (const std::size_t n =
                           native::Read(input, buffer.data(), buffer.size(), from)) {
                    second.add(buffer.data(), n);
                    read += n;
                }
                held = read == copied && second.value() == first.value();
            }
            if (!held) {
                Fail("cannot copy", from, make_error_code(FileError::ChangedWhileCopied));
            }
        },
        options.beforeReplacing);
}

void PrepareForCopies(const fs::path& folder) noexcept {
    try {
        // As a copy names it: the folder of a file in it.
        const fs::path named = FolderOf(JoinPath(folder, u8"x"));
        RemoveLeftTemporaries(named);
        native::LearnAboutFolder(named);
    } catch (...) {
        // Then the first copy does it.
    }
}

void DeleteFile(const fs::path& path) {
    const fs::path& file = path;
    std::error_code error;
    const auto status = fs::symlink_status(file, error);
    if (!fs::exists(status)) {
        Fail("cannot delete", file, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // A link is judged by what it leads to: one to a device is no photo to delete. A link that
    // leads nowhere is only a name, and goes.
    const native::Kind kind = native::KindOf(file);
    if (kind != native::Kind::Missing) {
        CheckKind("cannot delete", file, kind);
        native::CheckWritable(file);
    }
    if (!fs::remove(file, error) || error) {
        Fail("cannot delete", file,
             error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
    }
}

std::uintmax_t FileSize(const fs::path& path) {
    const fs::path& file = path;
    CheckKind("cannot get the size of", file, native::KindOf(file));
    return native::IdentityOf(file).size;
}

std::chrono::system_clock::time_point LastWriteTime(const fs::path& path) {
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(written);
}

std::vector<fs::path> ListFiles(const fs::path& folder, std::string_view extension) {
    std::vector<fs::path> names;
    for (native::FolderEntry& entry : native::ReadFolder(folder)) {
        if (entry.isFile && !entry.hidden && EndsWithNoCase(entry.name.native(), extension)) {
            names.push_back(std::move(entry.name));
        }
    }
    std::sort(names.begin(), names.end(), [](const fs::path& a, const fs::path& b) {
        return CompareNames(a.native(), b.native()) < 0;
    });
    return names;
}

std::string ReadWholeFile(const fs::path& path, std::uintmax_t maxBytes) {
    const fs::path& file = path;
    native::File input = native::OpenForReading(file);
    std::string text;
    // The size is only a hint: the file may change while it is read, and the bound is kept on
    // what is read.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (!error && size > maxBytes) {
        Fail("cannot read", file, std::make_error_code(std::errc::file_too_large));
    }
    if (!error) {
        text.reserve(static_cast<std::size_t>(size));
    }
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const std::size_t n = native::Read(input, buffer.data(), buffer.size(), file);
        if (n == 0) {
            return text;
        }
        if (n > maxBytes - text.size()) {
            Fail("cannot read", file, std::make_error_code(std::errc::file_too_large));
        }
        text.append(buffer.data(), n);
    }
}

std::string ReadFileStart(const fs::path& path, std::size_t maxBytes) {
    const fs::path& file = path;
    native::File input = native::OpenForReading(file);
    std::string start(maxBytes, '\0');
    std::size_t filled = 0;
    while (filled < maxBytes) {
        const std::size_t n = native::Read(input, start.data() + filled, maxBytes - filled, file);
        if (n == 0) {
            break;
        }
        filled += n;
    }
    start.resize(filled);
    return start;
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    CheckDestination(path, true);
    const fs::path file = ThroughLinks(path);
    Replace(file, [&](const auto& write) { write(bytes.data(), bytes.size()); });
}

void WriteNewFile(const fs::path& path, std::string_view bytes, bool flush) {
    const fs::path& file = path;
    native::File out = native::CreateNew(file);
    try {
        native::WriteAll(out, bytes.data(), bytes.size(), file);
        if (flush) {
            native::Sync(out, file);
        }
    } catch (...) {
        out = native::File();
        std::error_code ignored;
        fs::remove(file, ignored);
        throw;
    }
}

bool FileIsWritable(const fs::path& path) noexcept {
    try {
        const fs::path file = ThroughLinks(path);
        if (native::KindOf(file) != native::Kind::Regular) {
            return false;
        }
        native::CheckWritable(file);
        return true;
    } catch (...) {
        return false;
    }
}

bool FolderTakesNewFiles(const fs::path& folder) noexcept {
    try {
        const fs::path& path = folder;
        if (native::KindOf(path) != native::Kind::Folder) {
            return false;
        }
        fs::path probe;
        native::File file = native::CreateTemporaryIn(path, probe);
        file = native::File();
        std::error_code ignored;
        fs::remove(probe, ignored);
        return true;
    } catch (...) {
        return false;
    }
}

namespace native {

namespace {

std::string NewLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random(std::random_device{}());
    std::string letters;
    for (int i = 0; i < kTemporaryLetters; ++i) {
        letters.push_back(kLetters[random() % (sizeof(kLetters) - 1)]);
    }
    return letters;
}

}  // namespace

fs::path NewTemporaryName() {
    return Words(kTemporaryPrefix + NewLetters() + kTemporarySuffix);
}

fs::path NewClaimName() {
    return Words(kTemporaryPrefix + NewLetters() + ".claim");
}

fs::path KeptName(const fs::path& name, int attempt) {
    const NameText& text = name.native();
    const std::size_t dot = text.rfind('.');
    const bool extension = dot != NameText::npos && dot != 0;
    const NameText mark =
        Words(attempt == 1 ? " (kept)" : " (kept " + std::to_string(attempt) + ")");
    return (extension ? text.substr(0, dot) : text) + mark +
           (extension ? text.substr(dot) : NameText());
}

bool IsTemporaryName(const fs::path& path) {
    const NameText& name = path.native();
    const NameText prefix = Words(kTemporaryPrefix);
    const NameText suffix = Words(kTemporarySuffix);
    if (name.size() != prefix.size() + kTemporaryLetters + suffix.size() ||
        !name.starts_with(prefix) || !name.ends_with(suffix)) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](Unit c) {
                           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                  (c >= '0' && c <= '9');
                       });
}

}  // namespace native

}  // namespace files
