// The one boundary between the window's QString text and the plain rooms' UTF-8 text and paths.
// The only part of files/ that uses Qt; the plain rooms never include it.
#pragma once

#include <QString>
#include <QUrl>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/paths.h"

namespace files {

// Text that is not a path: settings values, messages.
inline std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A path the window holds, as the plain rooms take it, and back. Every path that crosses between
// the two goes through these, so that how a name is kept is decided here alone. Both ways round
// without loss: on Windows the QString's UTF-16 is the path's own; on POSIX systems a name that
// is not UTF-8 comes back as the very bytes it came as (each such byte is a lone surrogate in the
// QString), so that the window acts on the file it listed and never on one whose name only looks
// the same. Such a path holds lone surrogates: show it through ForDisplay.
std::filesystem::path ToCorePath(const QString& path);
QString FromCorePath(const std::filesystem::path& path);

// The local file or folder a file: URL names (a drop, a file manager's list), exactly: on POSIX
// systems its bytes, also those that are not UTF-8, which QUrl::toLocalFile() would turn into
// U+FFFD and so into the name of no file, or of another. Empty for a URL that is not local.
QString LocalPathOf(const QUrl& url);

// The text as a person should see it: what cannot be shown (the lone surrogates that stand for
// the bytes of a name that are not UTF-8) becomes U+FFFD.
QString ForDisplay(const QString& text);

// JoinPath for the window's paths: folder + separator + name, no normalisation.
inline QString JoinPath(const QString& folder, const QString& name) {
    return FromCorePath(JoinPath(ToCorePath(folder), ToCorePath(name)));
}

// The folder and the name of a path, split at its last separator.
struct QtSplitPath {
    QString folder;
    QString name;
};
inline QtSplitPath SplitAtLastSeparator(const QString& path) {
    const SplitPath split = files::SplitAtLastSeparator(ToCorePath(path));
    return {FromCorePath(split.folder), FromCorePath(split.name)};
}

// The reason a failure gives, as a user should read it, not the library's decorated what() text:
// for the reasons met most, words that say what to do ("The file is read-only", "The file is in
// use by another program", "The disk is full", "Access is denied"), alike on every system.
QString ReasonOf(const std::exception& failure);

}  // namespace files
