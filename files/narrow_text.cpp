/*
 * Carries text between UTF-8 and the narrow encoding, and settles which paths survive that. On
 * Windows each conversion passes through UTF-16 by way of Widen and Narrow; elsewhere the text is
 * copied. Both conversions can lose characters silently, so NarrowPathOf and PathFromNarrow rely
 * on the round trip in NarrowSpells before they accept a spelling.
 */
#include "narrow_text.h"

#include "files/file_system.h"
#include "files/internal/native_file.h"
#include "files/paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace files {

#ifdef _WIN32

namespace {

std::wstring Widen(std::string_view text, UINT codePage) {
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    // The first call only counts the units and the second fills the buffer. The length is passed
    // explicitly, so no terminating null is counted.
    const int size =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) {
        return {};
    }
    // The last two arguments must be null for CP_UTF8, so a replaced character is not reported
    // here.
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

}  // namespace

std::string NarrowToUtf8(std::string_view narrow) {
    return Narrow(Widen(narrow, CP_ACP), CP_UTF8);
}

std::string Utf8ToNarrow(std::string_view utf8) {
    return Narrow(Widen(utf8, CP_UTF8), CP_ACP);
}

#else

// The locale's narrow encoding is UTF-8 on the systems the program supports besides Windows.
std::string NarrowToUtf8(std::string_view narrow) {
    return std::string(narrow);
}

std::string Utf8ToNarrow(std::string_view utf8) {
    return std::string(utf8);
}

#endif

bool NarrowSpells(std::string_view text) {
    // With code page 1252, "Ł" may turn into "L", which reads back as "L" and fails the
    // comparison.
    return NarrowToUtf8(Utf8ToNarrow(text)) == text;
}

namespace {

// The path as UTF-8 text, or nothing where it has none (a Windows name's lone surrogate).
std::optional<std::string> Utf8Spelling(const std::filesystem::path& path) {
    // A failure becomes an empty answer, so that NarrowPathOf can still try the short form.
    try {
        return Utf8Of(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> NarrowPathOf(const std::filesystem::path& path) {
    const std::optional<std::string> text = Utf8Spelling(path);
    if (text && NarrowSpells(*text)) {
        return text;
    }
    const std::filesystem::path shortPath = native::ShortPathOf(path);
    const std::optional<std::string> shortForm = Utf8Spelling(shortPath);
    // An unchanged path has already failed above. The short form is tested again because a name in
    // it that has no short form stays as it was.
    if (shortForm && !shortForm->empty() && shortPath.native() != path.native() &&
        NarrowSpells(*shortForm) && SameFile(shortPath, path)) {
        return shortForm;
    }
    return std::nullopt;
}

std::filesystem::path PathFromNarrow(std::string_view stored) {
    if (!NarrowSpells(stored)) {
        return {};
    }
    const std::filesystem::path path = PathFromUtf8(stored);
    // Only a short name holds a '~'; any other path is taken as it was stored, letter for letter.
    if (stored.find('~') != std::string_view::npos) {
        std::filesystem::path longForm = native::LongPathOf(path);
        // An empty result means that the lookup failed; the path is then returned as stored.
        if (!longForm.empty()) {
            return longForm;
        }
    }
    return path;
}

}  // namespace files
