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
    if (ours.device == theirIdentity.device && ours.file == theirIdentity.file &&
        ours.fileHigh == theirIdentity.fileHigh) {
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

}  // namespace files
