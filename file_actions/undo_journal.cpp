#include "file_actions/undo_journal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <type_traits>
#include <unordered_map>

#include "files/path_kind.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace file_actions {
namespace {

using files::NameText;
using files::Words;

constexpr std::string_view kPhoto = ".photo";
constexpr std::string_view kNote = ".note";
constexpr std::string_view kPlaced = ".placed";

// The path with another ending in place of `from`'s (or added, with `from` empty).
fs::path Ending(const fs::path& path, std::string_view from, std::string_view to) {
    NameText text = path.native();
    text.resize(text.size() - from.size());
    text.append(Words(to));
    return text;
}

// A name for a file set aside, unique within its session's folder.
std::string NewAsideName() {
    thread_local std::mt19937_64 random(std::random_device{}());
    return std::to_string(random());
}

// Where names are UTF-16 (Windows), one that UTF-8 cannot spell (a lone surrogate) is noted as
// its code units in hexadecimal after this mark; a colon is in no Windows name.
constexpr std::string_view kUnitsMark = "u16:";
constexpr bool kWideNames = std::is_same_v<fs::path::value_type, wchar_t>;

std::string NameLineOf(const fs::path& name) {
    if constexpr (kWideNames) {
        try {
            return files::Utf8Of(name);
        } catch (const fs::filesystem_error&) {
            std::string line(kUnitsMark);
            char unit[5];
            for (const auto c : name.native()) {
                std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c) & 0xFFFFu);
                line += unit;
            }
            return line;
        }
    }
    return files::Utf8Of(name);
}

fs::path NameFromLine(std::string_view line) {
    if constexpr (kWideNames) {
        if (line.starts_with(kUnitsMark)) {
            line.remove_prefix(kUnitsMark.size());
            fs::path::string_type units;
            for (std::size_t i = 0; i + 4 <= line.size(); i += 4) {
                units.push_back(static_cast<fs::path::value_type>(
                    std::stoul(std::string(line.substr(i, 4)), nullptr, 16)));
            }
            return fs::path(units);
        }
    }
    return files::PathFromUtf8(line);
}

// The note beside a file set aside: its kind, the copy that took its place (or "-"), and then,
// to the end of the note, its name: on POSIX systems its bytes exactly (which may be any byte), on
// Windows its UTF-8, or its code units where UTF-8 cannot spell it (NameLineOf).
std::string NoteOf(const UndoEntry& entry) {
    std::ostringstream note;
    note << (entry.kind == UndoEntry::Kind::Deleted ? "deleted" : "replaced") << "\n-\n"
         << NameLineOf(entry.name);
    return note.str();
}

// The copy that took a replaced file's place, in a file of its own beside the note: written
// after the copy, and not flushed, for it only saves a question after a crash (without it, the
// old file comes back beside the copy instead of over it).
std::string PlacedOf(const files::FileIdentity& p) {
    std::ostringstream placed;
    placed << p.device << ' ' << p.file << ' ' << p.fileHigh << ' ' << p.size << ' ' << p.modified
           << ' ' << p.changed;
    return placed.str();
}

// What PlacedOf wrote.
std::optional<files::FileIdentity> ParsePlaced(const std::string& text) {
    std::istringstream copy(text);
    files::FileIdentity known;
    if (copy >> known.device >> known.file >> known.fileHigh >> known.size >> known.modified >>
        known.changed) {
        return known;
    }
    return std::nullopt;
}

// A note's text as NoteOf wrote it, for the file set aside at `aside`.
std::optional<UndoEntry> ParseNote(std::string_view text, const fs::path& folder,
                                   const fs::path& aside) {
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos) {
        return std::nullopt;
    }
    UndoEntry entry;
    const std::string_view kind = text.substr(0, first);
    if (kind != "deleted" && kind != "replaced") {
        return std::nullopt;
    }
    entry.kind = kind == "deleted" ? UndoEntry::Kind::Deleted : UndoEntry::Kind::Replaced;
    const std::string placed(text.substr(first + 1, second - first - 1));
    if (placed != "-") {
        const auto known = ParsePlaced(placed);
        if (!known) {
            return std::nullopt;
        }
        entry.placed = *known;
    }
    entry.folder = folder;
    try {
        entry.name = NameFromLine(text.substr(second + 1));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    entry.aside = aside;
    // A name in its folder, and nothing that leads out of it: Windows takes either slash.
    const NameText& name = entry.name.native();
    if (name.empty() || name == Words(".") || name == Words("..") ||
        name.find(files::kSeparator) != NameText::npos ||
        name.find(static_cast<fs::path::value_type>('/')) != NameText::npos) {
        return std::nullopt;
    }
    return entry;
}

// A note kept as a file of its own beside the file set aside, as earlier versions did.
std::optional<UndoEntry> ReadNote(const fs::path& notePath, const fs::path& folder) {
    std::string text;
    try {
        text = files::ReadWholeFile(notePath, 64 * 1024);
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
    auto entry = ParseNote(text, folder, Ending(notePath, kNote, kPhoto));
    if (!entry) {
        return std::nullopt;
    }
    entry->notedApart = true;
    try {
        if (const auto known =
                ParsePlaced(files::ReadWholeFile(Ending(notePath, kNote, kPlaced), 256))) {
            entry->placed = *known;
        }
    } catch (const fs::filesystem_error&) {
        // Not known: see PlacedOf.
    }
    return entry;
}

// The session's notes (files::kAsideNotesName) are records, each ended by a NUL, which no name
// holds: the file set aside's name in its folder without ".photo" (digits), a line end, and then
// either its note as NoteOf writes it, or "placed", a line end and what PlacedOf writes. A record
// cut short by a stop of the program has no NUL, and its file was never moved.
constexpr std::string_view kPlacedRecord = "placed\n";
constexpr std::uintmax_t kNotesBound = 16 * 1024 * 1024;

std::string RecordOf(const fs::path& aside, std::string_view body) {
    std::string record = files::Utf8Of(aside.stem());
    record += '\n';
    record.append(body);
    record += '\0';
    return record;
}

// The files set aside that the session's notes name, with what is known of their copies.
std::vector<UndoEntry> ReadNotes(const fs::path& session, const fs::path& folder) {
    std::string text;
    try {
        text = files::ReadWholeFile(files::JoinPath(session, files::kAsideNotesName), kNotesBound);
    } catch (const fs::filesystem_error&) {
        return {};
    }
    std::vector<std::pair<std::string, UndoEntry>> noted;
    std::unordered_map<std::string, files::FileIdentity> placed;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        const std::string_view record = std::string_view(text).substr(start, end - start);
        const std::size_t line = record.find('\n');
        if (line == std::string_view::npos || line == 0 ||
            !std::all_of(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(line),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        std::string id(record.substr(0, line));
        const std::string_view body = record.substr(line + 1);
        if (body.starts_with(kPlacedRecord)) {
            if (const auto known = ParsePlaced(std::string(body.substr(kPlacedRecord.size())))) {
                placed[std::move(id)] = *known;
            }
        } else {
            const fs::path aside = files::JoinPath(session, Words(id + std::string(kPhoto)));
            if (auto entry = ParseNote(body, folder, aside)) {
                noted.emplace_back(std::move(id), std::move(*entry));
            }
        }
    }
    std::vector<UndoEntry> entries;
    for (auto& [id, entry] : noted) {
        if (const auto copy = placed.find(id); copy != placed.end()) {
            entry.placed = copy->second;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

fs::path NotePathOf(const fs::path& asidePath) {
    return Ending(asidePath, kPhoto, kNote);
}

void RemoveQuietly(const fs::path& path);

// The note, and what is known of the copy, of a file set aside that is back or gone, where they
// are files of their own; a record in the session's notes names a file no longer there.
void RemoveNotes(const fs::path& asidePath) {
    RemoveQuietly(NotePathOf(asidePath));
    RemoveQuietly(Ending(asidePath, kPhoto, kPlaced));
}

void ForgetNotes(const UndoEntry& entry) {
    if (entry.notedApart) {
        RemoveNotes(entry.aside);
    }
}

// Whether the file is still that very copy, unwritten since.
bool StillThe(const files::FileIdentity& copy, const files::FileIdentity& now) {
    return now.sameFileAs(copy) && now.size == copy.size && now.modified == copy.modified;
}

std::optional<files::FileIdentity> IdentityOf(const fs::path& path) {
    try {
        return files::IdentifyFile(path);
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

NameText PutBackWhat(const UndoEntry& entry) {
    return Words("Could not put back ") + Quoted(entry.name) + Words(" in ") + Quoted(entry.folder);
}

Failure UndoFailure(const UndoEntry& entry, const NameText& why, std::error_code code) {
    return {
        PutBackWhat(entry) + why,
        fs::filesystem_error("cannot put back", files::JoinPath(entry.folder, entry.name), code)};
}

// Puts one file back where it was: never over a file but the copy the step itself made. Where
// the name is taken, or the copy has changed since, the file comes back beside it instead.
void PutBack(const UndoEntry& entry, UndoOutcome& outcome) {
    const fs::path target = files::JoinPath(entry.folder, entry.name);
    try {
        if (entry.kind == UndoEntry::Kind::Created) {
            const auto now = IdentityOf(target);
            if (now && StillThe(entry.placed, *now)) {
                files::DeleteFile(target);
                outcome.restored.push_back(entry.name);
            } else if (now) {
                outcome.failures.push_back(
                    UndoFailure(entry, Words(": the copy has changed since, and stays"),
                                std::make_error_code(std::errc::file_exists)));
            } else {
                outcome.restored.push_back(entry.name);
            }
            return;
        }
        if (entry.kind == UndoEntry::Kind::Replaced) {
            const auto now = IdentityOf(target);
            if (now && StillThe(entry.placed, *now)) {
                files::RenameOver(entry.aside, target);
                ForgetNotes(entry);
                outcome.restored.push_back(entry.name);
                return;
            }
        }
        if (files::RenameNoReplace(entry.aside, target)) {
            ForgetNotes(entry);
            outcome.restored.push_back(entry.name);
            return;
        }
        // Taken since: both stay, this one beside it.
        for (int attempt = 1; attempt < 100; ++attempt) {
            const fs::path kept = files::KeptName(entry.name, attempt);
            if (files::RenameNoReplace(entry.aside, files::JoinPath(entry.folder, kept))) {
                ForgetNotes(entry);
                outcome.failures.push_back(UndoFailure(
                    entry,
                    Words(": another file has its name now, so it is back as ") + Quoted(kept),
                    std::make_error_code(std::errc::file_exists)));
                return;
            }
        }
        outcome.failures.push_back(
            UndoFailure(entry, NameText(), std::make_error_code(std::errc::file_exists)));
    } catch (const fs::filesystem_error& error) {
        outcome.failures.push_back({PutBackWhat(entry), error});
    }
}

}  // namespace

void UndoJournal::prepare(const fs::path& folder) noexcept {
    try {
        bool made = false;
        files::AsideFolder& aside = asideFor(folder, &made);
        if (made) {
            aside.probe();
        }
    } catch (...) {
        // The first action there makes the folder, or tells why it cannot.
    }
}

void UndoJournal::begin(NameText what) {
    const std::lock_guard lock(guard_);
    if (depth_++ == 0) {
        open_ = Step{std::move(what), {}};
    }
}

void UndoJournal::end() {
    const std::lock_guard lock(guard_);
    if (depth_ == 0 || --depth_ > 0) {
        return;
    }
    if (open_ && !open_->entries.empty()) {
        steps_.push_back(std::move(*open_));
    }
    open_.reset();
}

files::AsideFolder& UndoJournal::asideFor(const fs::path& folder, bool* made) {
    const std::lock_guard lock(guard_);
    for (const auto& aside : asides_) {
        if (aside->folder().native() == folder.native()) {
            return *aside;
        }
    }
    files::AsideFolder& aside = *asides_.emplace_back(std::make_unique<files::AsideFolder>(folder));
    if (made != nullptr) {
        *made = true;
    }
    return aside;
}

void UndoJournal::setAside(files::Claim& claim, const fs::path& folder) {
    UndoEntry entry;
    entry.kind = UndoEntry::Kind::Deleted;
    entry.folder = folder;
    entry.name = claim.name();
    files::AsideFolder& aside = asideFor(folder);
    entry.aside = files::JoinPath(aside.path(), Words(NewAsideName() + std::string(kPhoto)));
    // The note first: a file set aside is never without its name, even if the program stops. If
    // the file then stays where it is, the note names nothing, and nothing is found by it.
    aside.note(RecordOf(entry.aside, NoteOf(entry)), true);
    claim.SetAside(entry.aside);
    const std::lock_guard lock(guard_);
    if (open_) {
        open_->entries.push_back(std::move(entry));
    }
}

files::CopyOptions UndoJournal::keepingOld(files::CopyOptions options) {
    options.beforeReplacing = [this](const fs::path& destination) {
        const files::SplitPath split = files::SplitAtLastSeparator(destination);
        UndoEntry entry;
        entry.kind = UndoEntry::Kind::Replaced;
        entry.folder = split.folder;
        entry.name = split.name;
        files::AsideFolder& aside = asideFor(split.folder);
        entry.aside = files::JoinPath(aside.path(), Words(NewAsideName() + std::string(kPhoto)));
        aside.note(RecordOf(entry.aside, NoteOf(entry)), true);
        // A second name for the old file: its name never stands empty, and no byte is copied.
        // Where the file system has no such names, it is moved aside just before the copy
        // takes its place, once a look has shown that it is still a file: a folder that took
        // its name while the copy was written stays where it is, and the copy fails. The
        // destination is looked at only here, for on a share each look is a round trip; one
        // gone since the copy began leaves nothing to keep, and the copy makes a new file.
        const auto gone = [&] {
            return files::LookAt(destination).kind == files::PathKind::Missing;
        };
        try {
            if (!files::HardLink(destination, entry.aside)) {
                const files::PathKind kind = files::LookAt(destination).kind;
                if (kind == files::PathKind::Missing) {
                    return;
                }
                if (kind != files::PathKind::File) {
                    throw fs::filesystem_error("cannot set aside", destination,
                                               files::make_error_code(files::FileError::NotAFile));
                }
                if (!files::MoveIntoAsideFolder(destination, entry.aside)) {
                    throw fs::filesystem_error("cannot set aside", destination,
                                               std::make_error_code(std::errc::file_exists));
                }
            }
        } catch (...) {
            if (gone()) {
                return;
            }
            throw;
        }
        const std::lock_guard lock(guard_);
        kept_.push_back(std::move(entry));
    };
    return options;
}

std::optional<UndoEntry> UndoJournal::takeKept(const fs::path& destination) {
    const std::lock_guard lock(guard_);
    const auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const UndoEntry& e) {
        return files::JoinPath(e.folder, e.name).native() == destination.native();
    });
    if (kept == kept_.end()) {
        return std::nullopt;
    }
    UndoEntry entry = std::move(*kept);
    kept_.erase(kept);
    return entry;
}

void UndoJournal::recordCopy(const fs::path& destination) {
    const auto placed = IdentityOf(destination);
    UndoEntry entry;
    if (auto kept = takeKept(destination)) {
        entry = std::move(*kept);
    } else {
        const files::SplitPath split = files::SplitAtLastSeparator(destination);
        entry.kind = UndoEntry::Kind::Created;
        entry.folder = split.folder;
        entry.name = split.name;
    }
    if (placed) {
        entry.placed = *placed;
    }
    if (entry.kind == UndoEntry::Kind::Replaced) {
        // Now also the copy that took its place, so that a later start puts the old file back
        // only over that very copy.
        try {
            asideFor(entry.folder)
                .note(RecordOf(entry.aside, std::string(kPlacedRecord) + PlacedOf(entry.placed)),
                      false);
        } catch (const fs::filesystem_error&) {
            // The note still names the file; only the check of the copy is lost.
        }
    }
    const std::lock_guard lock(guard_);
    if (open_) {
        open_->entries.push_back(std::move(entry));
    }
}

void UndoJournal::abandonCopy(const fs::path& destination) noexcept {
    // The copy failed: the old file is still under its name, and its second name goes.
    std::optional<UndoEntry> kept;
    try {
        kept = takeKept(destination);
    } catch (...) {
        return;
    }
    if (!kept) {
        return;
    }
    const auto now = IdentityOf(destination);
    const auto aside = IdentityOf(kept->aside);
    if (now && aside && now->sameFileAs(*aside)) {
        RemoveQuietly(kept->aside);
        ForgetNotes(*kept);
    } else if (!now) {
        // Moved aside where no second name could be made: it comes back.
        try {
            files::RenameNoReplace(kept->aside, destination);
            ForgetNotes(*kept);
        } catch (const fs::filesystem_error&) {
            // It stays aside with its note, and the next start offers it back.
        }
    }
}

NameText UndoJournal::nextUndo() const {
    return steps_.empty() ? NameText() : steps_.back().what;
}

UndoOutcome UndoJournal::undo() {
    UndoOutcome outcome;
    if (steps_.empty()) {
        return outcome;
    }
    Step step = std::move(steps_.back());
    steps_.pop_back();
    outcome.what = step.what;
    for (auto entry = step.entries.rbegin(); entry != step.entries.rend(); ++entry) {
        PutBack(*entry, outcome);
    }
    std::reverse(outcome.restored.begin(), outcome.restored.end());
    return outcome;
}

void UndoJournal::discard() noexcept {
    for (const Step& step : steps_) {
        for (const UndoEntry& entry : step.entries) {
            if (!entry.aside.empty()) {
                RemoveQuietly(entry.aside);
                ForgetNotes(entry);
            }
        }
    }
    steps_.clear();
    for (const auto& aside : asides_) {
        aside->removeIfEmpty();
    }
    asides_.clear();
}

std::vector<UndoEntry> FindLeftovers(const std::vector<fs::path>& folders) {
    std::vector<UndoEntry> leftovers;
    for (const fs::path& folder : folders) {
        if (folder.empty()) {
            continue;
        }
        for (const fs::path& session : files::AbandonedAsideFolders(folder)) {
            for (UndoEntry& entry : ReadNotes(session, folder)) {
                if (files::FileExists(entry.aside)) {
                    leftovers.push_back(std::move(entry));
                }
            }
            std::error_code error;
            for (const auto& item : fs::directory_iterator(session, error)) {
                const fs::path& path = item.path();
                if (!path.native().ends_with(Words(kNote))) {
                    continue;
                }
                auto entry = ReadNote(path, folder);
                if (entry && files::FileExists(entry->aside)) {
                    leftovers.push_back(std::move(*entry));
                } else {
                    RemoveNotes(Ending(path, kNote, kPhoto));  // its file never went aside
                }
            }
        }
    }
    return leftovers;
}

namespace {

void TidyLeftoverFolders(const std::vector<UndoEntry>& leftovers) {
    for (const UndoEntry& entry : leftovers) {
        files::RemoveAbandonedAsideFolder(files::SplitAtLastSeparator(entry.aside).folder);
    }
}

}  // namespace

UndoOutcome PutBackLeftovers(const std::vector<UndoEntry>& leftovers) {
    UndoOutcome outcome;
    for (const UndoEntry& entry : leftovers) {
        UndoEntry back = entry;
        if (back.kind == UndoEntry::Kind::Replaced) {
            // Whether the copy ever took its place: with a second name made first, the old file
            // may still be under its own name, and then there is nothing to put back.
            const auto now = IdentityOf(files::JoinPath(entry.folder, entry.name));
            const auto aside = IdentityOf(entry.aside);
            if (now && aside && now->sameFileAs(*aside)) {
                RemoveQuietly(entry.aside);
                ForgetNotes(entry);
                outcome.restored.push_back(entry.name);
                continue;
            }
        }
        PutBack(back, outcome);
    }
    TidyLeftoverFolders(leftovers);
    return outcome;
}

UndoOutcome DeleteLeftovers(const std::vector<UndoEntry>& leftovers) {
    UndoOutcome outcome;
    for (const UndoEntry& entry : leftovers) {
        try {
            files::DeleteFile(entry.aside);
            ForgetNotes(entry);
            outcome.restored.push_back(entry.name);
        } catch (const fs::filesystem_error& error) {
            outcome.failures.push_back({Words("Could not delete ") + Quoted(entry.name) +
                                            Words(" set aside in ") + Quoted(entry.folder),
                                        error});
        }
    }
    TidyLeftoverFolders(leftovers);
    return outcome;
}

}  // namespace file_actions
