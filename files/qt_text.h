// Text at the boundary between the window (QString) and the plain C++ rooms (UTF-8).
#pragma once

#include <QString>
#include <exception>
#include <string>
#include <string_view>

#include "files/paths.h"

namespace files {

inline std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// JoinPath for the window's text: folder + separator + name, no normalisation.
inline QString JoinPath(const QString& folder, const QString& name) {
    return FromUtf8(JoinPath(ToUtf8(folder), ToUtf8(name)));
}

// The reason a failure gives, as a user should read it: "No space left on device", not the
// library's decorated what() text.
QString ReasonOf(const std::exception& failure);

}  // namespace files
