// Text at the boundary between the window (QString) and the plain C++ rooms (path text: UTF-8,
// or a name's exact bytes where they are not UTF-8).
#pragma once

#include <QString>
#include <exception>
#include <string>
#include <string_view>

#include "files/paths.h"

namespace files {

// Both ways round without loss (files::ToUtf16): a name that is not UTF-8 comes back as the very
// bytes it came as, so that the window acts on the file it listed and never on one whose name
// only looks the same. Such text holds lone surrogates: show it through ForDisplay.
std::string ToUtf8(const QString& text);
QString FromUtf8(std::string_view text);

// The text as a person should see it: what cannot be shown (the lone surrogates that stand for
// bytes that are not UTF-8) becomes U+FFFD.
QString ForDisplay(const QString& text);

// JoinPath for the window's text: folder + separator + name, no normalisation.
inline QString JoinPath(const QString& folder, const QString& name) {
    return FromUtf8(JoinPath(ToUtf8(folder), ToUtf8(name)));
}

// The reason a failure gives, as a user should read it: "No space left on device", not the
// library's decorated what() text.
QString ReasonOf(const std::exception& failure);

}  // namespace files
