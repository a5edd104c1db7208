/*
 * Chooses the error for a failed move: the standard code for a missing file, otherwise a refusal
 * from a category of its own.
 */
#include "desktop/trash.h"

#include <system_error>

#include "files/reason_category.h"

namespace desktop {

namespace {

// Starts at 1 because an error_code of 0 means success.
enum class TrashError { Refused = 1 };

const char* Describe(TrashError error) {
    return error == TrashError::Refused ? "The trash cannot take it here" : nullptr;
}

// Kept static because error categories compare by address.
const std::error_category& TrashCategory() {
    static const files::ReasonCategory<TrashError> category("lunetra-trash", Describe);
    return category;
}

}  // namespace

void FailToTrash(const std::filesystem::path& file) {
    std::error_code error;
    // Looks at a link itself, so a dangling one counts as present.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        throw std::filesystem::filesystem_error(
            "cannot move to the trash", file,
            std::make_error_code(std::errc::no_such_file_or_directory));
    }
    throw std::filesystem::filesystem_error(
        "cannot move to the trash", file,
        std::error_code(static_cast<int>(TrashError::Refused), TrashCategory()));
}

}  // namespace desktop
