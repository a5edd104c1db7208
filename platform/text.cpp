/*
 * Turns an exception into a reason to show, preferring the error code's message to what(), which
 * may add context around it.
 */
#include "text.h"

#include <filesystem>
#include <system_error>

namespace platform {

QString ReasonOf(const std::exception& failure) {
    std::string reason;
    if (const auto* error = dynamic_cast<const std::system_error*>(&failure)) {
        reason = error->code().message();
    } else if (const auto* fsError =
                   dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
        reason = fsError->code().message();
    } else {
        reason = failure.what();
    }
    QString text = QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
    // An empty reason has no first character to raise; "permission denied" becomes "Permission
    // denied".
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

}  // namespace platform
