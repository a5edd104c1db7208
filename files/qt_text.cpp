#include "files/qt_text.h"

#include <system_error>

namespace files {

QString ReasonOf(const std::exception& failure) {
    // A system error (std::filesystem's among them) carries its reason in its code.
    const auto* error = dynamic_cast<const std::system_error*>(&failure);
    const std::string reason = error != nullptr ? error->code().message() : failure.what();
    QString text = QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

}  // namespace files
