// The desktop's trash (the Recycle Bin on Windows): where a deleted photo waits for a mistake
// found later.
#pragma once

#include <QString>
#include <filesystem>

namespace desktop {

// The name users know it by, as a sentence says it: "the Recycle Bin", "the trash".
QString TrashName();

// Moves the file into the trash (on Linux the desktop's own, in the user's trash folder as
// file managers keep it). A trash that cannot take it (none on that disk) leaves it where it was
// and throws std::filesystem::filesystem_error naming the file. Safe on any thread.
void MoveToTrash(const std::filesystem::path& file);

// Throws the failure MoveToTrash throws for `file`: missing, or refused by the trash.
[[noreturn]] void FailToTrash(const std::filesystem::path& file);

}  // namespace desktop
