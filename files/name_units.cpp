/*
 * Turns file names into UTF-16 and back so that each byte of a POSIX name survives the trip. Where
 * names are made of char, Utf16Of decodes them through BytesToUtf16 and PathOfUtf16 encodes them
 * through Utf16ToBytes; wide names are copied unit for unit. A byte that DecodeOne rejects travels
 * as a lone low surrogate from DC80 to DCFF. Decoded text never yields a lone surrogate, so the
 * way back can tell such a byte from a character; both directions must keep to this one mapping.
 */
#include "files/internal/name_units.h"

#include <type_traits>

namespace fs = std::filesystem;

namespace files::internal {
namespace {

// The length of the well-formed UTF-8 sequence at `at` and its code point, or 0.
std::size_t DecodeOne(std::string_view text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) {
        code = first;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range the second byte must lie in
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start an overlong spelling of a code point
    // below 0x80.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form; the F0 case below has the
        // same reason, and F4 stops at 8F because 10FFFF is the last code point.
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so that byte(1) is not read past the end of the text.
    if (text.size() - at < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    // The shift leaves the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes.
    // C5 81 gives 5, then 5 << 6 | 1 = 0x141.
    char32_t value = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    code = value;
    return length;
}

// Surrogates are not refused here, and Utf16ToBytes counts on that: D800 comes out as ED A0 80.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// POSIX names only: on Windows a name is UTF-16 already.
[[maybe_unused]] std::u16string BytesToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = DecodeOne(text, at, code);
        if (length == 0) {
            // Only this one byte is given up and decoding resumes at the next: C3 41 becomes DCC3
            // and then 'A'. The byte is at least 0x80, since DecodeOne takes anything lower as a
            // character.
            out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[at])));
            ++at;
        } else if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            at += length;
        } else {
            out.push_back(static_cast<char16_t>(code));
            at += length;
        }
    }
    return out;
}

[[maybe_unused]] std::string Utf16ToBytes(std::u16string_view text) {
    const auto high = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto low = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // Pairs must be looked for before escaped bytes, because the second half of a pair may lie
        // in the same range: D83D DC80 is U+1F480, not a byte 80.
        if (high(unit) && at + 1 < text.size() && low(text[at + 1])) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[at + 1]) - 0xDC00));
            ++at;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out.push_back(static_cast<char>(unit - 0xDC00));
        } else {
            // Any other lone surrogate names no byte: it is spelt as UTF-8 would spell it, which
            // a file system keeps and no UTF-8 name can be.
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// Templates, so that only the form of this system's names is compiled.
template <typename Name>
std::u16string UnitsOf(const Name& name) {
    // The branch not taken is discarded at compile time; a wide name would not convert to the
    // string_view that BytesToUtf16 takes.
    if constexpr (std::is_same_v<typename Name::value_type, char>) {
        return BytesToUtf16(name);
    } else {
        return std::u16string(name.begin(), name.end());
    }
}

template <typename Name>
Name NameOf(std::u16string_view text) {
    if constexpr (std::is_same_v<typename Name::value_type, char>) {
        return Utf16ToBytes(text);
    } else {
        return Name(text.begin(), text.end());
    }
}

}  // namespace

std::u16string Utf16Of(const fs::path& path) {
    return UnitsOf(path.native());
}

fs::path PathOfUtf16(std::u16string_view text) {
    return NameOf<fs::path::string_type>(text);
}

}  // namespace files::internal
