#include "files/letter_case.h"

#include <algorithm>
#include <iterator>

#include "files/internal/name_units.h"

namespace files {
namespace {

struct FoldRun {
    char32_t first;
    char32_t last;
    char32_t step;
    int offset;
};

constexpr FoldRun kRuns[] = {
#include "files/case_folding.inc"
};

}  // namespace

char32_t FoldCase(char32_t code) {
    // The runs are sorted and do not overlap: the one that starts at or before the code point is
    // the only one that may hold it.
    const auto* after =
        std::upper_bound(std::begin(kRuns), std::end(kRuns), code,
                         [](char32_t c, const FoldRun& run) { return c < run.first; });
    if (after == std::begin(kRuns)) {
        return code;
    }
    const FoldRun& run = *std::prev(after);
    if (code > run.last || (code - run.first) % run.step != 0) {
        return code;
    }
    return static_cast<char32_t>(static_cast<int>(code) + run.offset);
}

std::filesystem::path FoldCase(const std::filesystem::path& name) {
    // Through UTF-16, which keeps what is not UTF-8 as lone surrogates and gives it back.
    const std::u16string text = internal::Utf16Of(name);
    std::u16string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t code = text[at];
        const bool pair = code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size() &&
                          text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
        if (pair) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            ++at;
        }
        const char32_t result = FoldCase(code);
        if (result >= 0x10000) {
            folded.push_back(static_cast<char16_t>(0xD800 + ((result - 0x10000) >> 10)));
            folded.push_back(static_cast<char16_t>(0xDC00 + ((result - 0x10000) & 0x3FF)));
        } else {
            folded.push_back(static_cast<char16_t>(result));
        }
    }
    return internal::PathOfUtf16(folded);
}

}  // namespace files
