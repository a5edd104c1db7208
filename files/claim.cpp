// What claims do alike on every system; the rest is in claim_posix.cpp and claim_windows.cpp.
#include "files/claim.h"

#include <algorithm>

#include "files/internal/native_file.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace files {

Claim::~Claim() {
    if (!settled_) {
        try {
            PutBack();
        } catch (...) {
            // Nothing more can be done here: the file stays under its private name.
        }
    }
    if (descriptor_ >= 0) {
        native::CloseDescriptor(descriptor_);
    }
}

bool Claim::SameContentsAs(const FolderHandle& other, const fs::path& name,
                           FileIdentity* otherIdentity) {
    const fs::path mine = JoinPath(folder_.path(), name_);
    const fs::path theirs = JoinPath(other.path(), name);
    if (descriptor_ < 0) {
        // A link that leads nowhere: there are no bytes to compare.
        throw fs::filesystem_error("cannot read", mine,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    native::File their = native::OpenIn(other, name);
    const FileIdentity theirIdentity = native::IdentityOf(their, theirs);
    if (otherIdentity != nullptr) {
        *otherIdentity = theirIdentity;
    }
    const FileIdentity ours = identity();
    if (ours.sameFileAs(theirIdentity)) {
        return false;
    }
    if (ours.size != theirIdentity.size) {
        return false;
    }
    // The claim keeps its descriptor: this reads through it without taking it over.
    native::File own(descriptor_);
    struct Lend {
        native::File& file;
        ~Lend() { file.release(); }
    } lend{own};
    native::Rewind(own, mine);
    return native::SameBytes(own, mine, their, theirs);
}

AsideFolder::AsideFolder(const fs::path& folder) : folder_(folder) {
    const fs::path top = native::MakeAsideFolder(JoinPath(folder_, kAsideFolderName));
    const NameText temporary = native::NewTemporaryName().native();
    // "lunetra-XXXXXX": the session's own, never tidied
    const NameText name = temporary.substr(1, temporary.size() - 5);
    path_ = native::MakeAsideFolder(JoinPath(top, name));
    native::File held = native::CreateTemporaryIn(path_, lockPath_);
    const fs::path notesPath = JoinPath(path_, kAsideNotesName);
    native::File notes = native::CreateNew(notesPath);
    native::Sync(notes, notesPath);
    lock_ = held.release();
    notes_ = notes.release();
}

AsideFolder::~AsideFolder() {
    if (notes_ >= 0) {
        native::CloseDescriptor(notes_);
    }
    if (lock_ >= 0) {
        native::CloseDescriptor(lock_);
    }
}

void AsideFolder::note(std::string_view bytes, bool flush) {
    const fs::path notesPath = JoinPath(path_, kAsideNotesName);
    const std::lock_guard lock(notesGuard_);
    if (notes_ < 0) {
        throw fs::filesystem_error("cannot write", notesPath,
                                   std::make_error_code(std::errc::bad_file_descriptor));
    }
    native::File notes(notes_);
    struct Lend {
        native::File& file;
        ~Lend() { file.release(); }
    } lend{notes};
    native::WriteAll(notes, bytes.data(), bytes.size(), notesPath);
    if (flush) {
        native::Sync(notes, notesPath);
    }
}

void AsideFolder::probe() noexcept {
    // Every name here is a temporary file's, which the next session tidies if this one stops
    // halfway; each goes again however the tries end.
    fs::path subject;
    const fs::path linked = JoinPath(path_, native::NewTemporaryName());
    const fs::path renamed = JoinPath(path_, native::NewTemporaryName());
    try {
        // Closed at once: Windows renames no file that is open.
        native::CreateTemporaryIn(path_, subject);
        HardLink(subject, linked);
        RenameNoReplace(subject, renamed);
    } catch (...) {
        // Then the first action finds out.
    }
    std::error_code ignored;
    for (const fs::path& made : {subject, linked, renamed}) {
        if (!made.empty()) {
            fs::remove(made, ignored);
        }
    }
}

namespace {

// Removes the session folder when nothing but its notes (which name nothing any more) is left
// in it, and the folder of session folders when that is empty then.
void RemoveIfOnlyNotes(const fs::path& session) noexcept {
    std::error_code ignored;
    try {
        const auto entries = native::ReadFolder(session);
        const bool onlyNotes = std::all_of(entries.begin(), entries.end(), [](const auto& e) {
            return e.name == kAsideNotesName || e.name.native() == Words(".") ||
                   e.name.native() == Words("..");
        });
        if (onlyNotes) {
            fs::remove(JoinPath(session, kAsideNotesName), ignored);
        }
    } catch (...) {
        // Then the folder stays, with its notes.
    }
    fs::remove(session, ignored);  // only when empty
    fs::remove(SplitAtLastSeparator(session).folder, ignored);
}

}  // namespace

void AsideFolder::removeIfEmpty() noexcept {
    std::error_code ignored;
    {
        const std::lock_guard lock(notesGuard_);
        if (notes_ >= 0) {
            native::CloseDescriptor(notes_);
            notes_ = -1;
        }
    }
    if (lock_ >= 0) {
        native::CloseDescriptor(lock_);
        lock_ = -1;
    }
    fs::remove(lockPath_, ignored);
    RemoveIfOnlyNotes(path_);
}

std::vector<fs::path> AbandonedAsideFolders(const fs::path& folder) noexcept {
    std::vector<fs::path> abandoned;
    try {
        const fs::path top = JoinPath(folder, kAsideFolderName);
        if (native::KindOf(top) != native::Kind::Folder) {
            return abandoned;
        }
        for (const native::FolderEntry& session : native::ReadFolder(top)) {
            const fs::path path = JoinPath(top, session.name);
            if (session.isFile || session.name.native() == Words(".") ||
                session.name.native() == Words("..") ||
                native::KindOf(path) != native::Kind::Folder) {
                continue;
            }
            // A running session holds its lock: only one whose lock can be taken is left over.
            bool held = false;
            for (const native::FolderEntry& entry : native::ReadFolder(path)) {
                if (native::IsTemporaryName(entry.name)) {
                    const fs::path lock = JoinPath(path, entry.name);
                    native::RemoveIfAbandoned(lock);
                    held = held || native::KindOf(lock) != native::Kind::Missing;
                }
            }
            if (!held) {
                abandoned.push_back(path);
            }
        }
    } catch (...) {
        // A folder that cannot be read holds nothing this program can put back.
    }
    return abandoned;
}

void RemoveAbandonedAsideFolder(const fs::path& session) noexcept {
    try {
        for (const native::FolderEntry& entry : native::ReadFolder(session)) {
            if (native::IsTemporaryName(entry.name)) {
                native::RemoveIfAbandoned(JoinPath(session, entry.name));
            }
        }
        RemoveIfOnlyNotes(session);
    } catch (...) {
        // Only tidying.
    }
}

void RenameOver(const fs::path& from, const fs::path& to) {
    native::ReplaceWith(from, to);
}

fs::path KeptName(const fs::path& name, int attempt) {
    return native::KeptName(name, attempt);
}

}  // namespace files
