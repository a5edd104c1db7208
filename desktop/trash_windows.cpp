#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "desktop/trash.h"

namespace desktop {

QString TrashName() {
    return QStringLiteral("the Recycle Bin");
}

void MoveToTrash(const std::filesystem::path& file) {
    // The shell's own deletion with undo: the Recycle Bin of the file's drive. Where that drive
    // has none (a network share), the shell asks before deleting for good rather than doing so
    // without a word.
    std::wstring from = std::filesystem::absolute(file).native();
    from.push_back(L'\0');  // a list of names, ended by an empty one
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_NOERRORUI | FOF_SILENT;
    if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) {
        FailToTrash(file);
    }
}

}  // namespace desktop
