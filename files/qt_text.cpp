#include "files/qt_text.h"

#include <filesystem>
#include <system_error>
#include <type_traits>

#include "files/internal/name_units.h"

namespace files {

// On Windows the QString's UTF-16 is the path's own. On POSIX systems the bytes of a name that
// are not UTF-8 ride in the QString as lone surrogates (files/internal/name_units.h, a small codec
// shared with the letter-case rule): the one thing std::filesystem::path cannot do for us, as its
// own conversion refuses such a name.
std::filesystem::path ToCorePath(const QString& path) {
    return internal::PathOfUtf16(std::u16string_view(
        reinterpret_cast<const char16_t*>(path.utf16()), static_cast<std::size_t>(path.size())));
}

QString FromCorePath(const std::filesystem::path& path) {
    const std::u16string wide = internal::Utf16Of(path);
    return QString(reinterpret_cast<const QChar*>(wide.data()),
                   static_cast<qsizetype>(wide.size()));
}

QString LocalPathOf(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    const QString path = url.toLocalFile();
    // Only a file URL without a host (no share: file:///path) is a path of its own bytes, and only
    // where names are bytes (never on Windows, whose names are UTF-16).
    constexpr bool kNamesAreBytes = std::is_same_v<std::filesystem::path::value_type, char>;
    if (!kNamesAreBytes || !url.host().isEmpty() || path.isEmpty() || path.front() != u'/' ||
        !path.contains(QChar::ReplacementCharacter)) {
        return path;
    }
    // QUrl keeps a percent-encoded byte that is not UTF-8 as it came.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return FromCorePath(std::filesystem::path(bytes.toStdString()));
}

QString ForDisplay(const QString& text) {
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
            ++i;
        } else if (shown[i].isSurrogate()) {
            shown[i] = QChar::ReplacementCharacter;
        }
    }
    return shown;
}

namespace {

// The reasons a user meets most, in words that say what is wrong and so what to do, the same on
// every system; nullptr for the others, which keep the system's own words. A refusal names the
// file that is read-only where it is one; a stat only when a failure is told, never on the way.
const char* UserWords(const std::error_code& code, const std::filesystem::path* path) {
    if (code == std::errc::no_space_on_device) {
        return "The disk is full";
    }
    if (code == std::errc::device_or_resource_busy || code == std::errc::text_file_busy) {
        return "The file is in use by another program";
    }
    if (code == std::errc::read_only_file_system) {
        return "The disk is read-only";
    }
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) {
        std::error_code ignored;
        const std::filesystem::file_status status = path != nullptr && !path->empty()
                                                        ? std::filesystem::status(*path, ignored)
                                                        : std::filesystem::file_status();
        constexpr auto kWrite = std::filesystem::perms::owner_write;
        if (std::filesystem::is_regular_file(status) &&
            (status.permissions() & kWrite) == std::filesystem::perms::none) {
            return "The file is read-only";
        }
        return "Access is denied";
    }
    return nullptr;
}

}  // namespace

QString ReasonOf(const std::exception& failure) {
    // A system error (std::filesystem's among them) carries its reason in its code.
    const auto* error = dynamic_cast<const std::system_error*>(&failure);
    const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&failure);
    if (error != nullptr) {
        if (const char* words =
                UserWords(error->code(), fileError != nullptr ? &fileError->path1() : nullptr)) {
            return QString::fromUtf8(words);
        }
    }
    const std::string reason = error != nullptr ? error->code().message() : failure.what();
    QString text = QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

}  // namespace files
