// What claims do alike on every system; the rest is in claim_posix.cpp and claim_windows.cpp.
#include "files/claim.h"

#include "files/internal/native_file.h"
#include "files/paths.h"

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

bool Claim::SameContentsAs(const FolderHandle& other, std::string_view name,
                           FileIdentity* otherIdentity) {
    const std::filesystem::path mine = ToPath(JoinPath(folder_.path(), name_));
    const std::filesystem::path theirs = ToPath(JoinPath(other.path(), name));
    if (descriptor_ < 0) {
        // A link that leads nowhere: there are no bytes to compare.
        throw std::filesystem::filesystem_error(
            "cannot read", mine, std::make_error_code(std::errc::no_such_file_or_directory));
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

AsideFolder::AsideFolder(std::string_view folder) : folder_(folder) {
    const std::string top = native::MakeAsideFolder(JoinPath(folder_, kAsideFolderName));
    std::string name = native::NewTemporaryName();
    name = name.substr(1, name.size() - 5);  // "lunetra-XXXXXX": the session's own, never tidied
    path_ = native::MakeAsideFolder(JoinPath(top, name));
    std::filesystem::path lock;
    native::File held = native::CreateTemporaryIn(ToPath(path_), lock);
    lockPath_ = FromPath(lock);
    lock_ = held.release();
}

AsideFolder::~AsideFolder() {
    if (lock_ >= 0) {
        native::CloseDescriptor(lock_);
    }
}

void AsideFolder::removeIfEmpty() noexcept {
    std::error_code ignored;
    if (lock_ >= 0) {
        native::CloseDescriptor(lock_);
        lock_ = -1;
    }
    std::filesystem::remove(ToPath(lockPath_), ignored);
    std::filesystem::remove(ToPath(path_), ignored);  // only when empty
    std::filesystem::remove(ToPath(JoinPath(folder_, kAsideFolderName)), ignored);
}

std::vector<std::string> AbandonedAsideFolders(std::string_view folder) noexcept {
    std::vector<std::string> abandoned;
    try {
        const std::string top = JoinPath(folder, kAsideFolderName);
        if (native::KindOf(ToPath(top)) != native::Kind::Folder) {
            return abandoned;
        }
        for (const native::FolderEntry& session : native::ReadFolder(ToPath(top))) {
            const std::string path = JoinPath(top, session.name);
            if (session.isFile || session.name == "." || session.name == ".." ||
                native::KindOf(ToPath(path)) != native::Kind::Folder) {
                continue;
            }
            // A running session holds its lock: only one whose lock can be taken is left over.
            bool held = false;
            for (const native::FolderEntry& entry : native::ReadFolder(ToPath(path))) {
                if (native::IsTemporaryName(entry.name)) {
                    const std::filesystem::path lock = ToPath(JoinPath(path, entry.name));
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

void RemoveAbandonedAsideFolder(std::string_view session) noexcept {
    try {
        for (const native::FolderEntry& entry : native::ReadFolder(ToPath(session))) {
            if (native::IsTemporaryName(entry.name)) {
                native::RemoveIfAbandoned(ToPath(JoinPath(session, entry.name)));
            }
        }
        std::error_code ignored;
        std::filesystem::remove(ToPath(session), ignored);  // only when empty
        std::filesystem::remove(ToPath(SplitAtLastSeparator(session).folder), ignored);
    } catch (...) {
        // Only tidying.
    }
}

void RenameOver(std::string_view from, std::string_view to) {
    native::ReplaceWith(ToPath(from), ToPath(to));
}

std::string KeptName(const std::string& name, int attempt) {
    return native::KeptName(name, attempt);
}

}  // namespace files
