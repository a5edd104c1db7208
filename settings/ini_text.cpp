#include "ini_text.h"

#include <vector>

#include "ini_file.h"

namespace settings {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kNextSection = "\r\n[";

// Letter case counts for nothing among A to Z only: the program's names are plain ASCII, and the
// other bytes of a narrow code page have no case rule that every code page shares.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Position of the first occurrence of needle at or after `from`, letter case aside.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
    if (from > haystack.size() || needle.size() > haystack.size() - from) {
        return std::string_view::npos;
    }
    if (needle.empty()) {
        return from;
    }
    const char first = Lower(needle.front());
    const std::string_view rest = needle.substr(1);
    for (std::size_t at = from; at + needle.size() <= haystack.size(); ++at) {
        if (Lower(haystack[at]) == first &&
            EqualNoCase(haystack.substr(at + 1, rest.size()), rest)) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Where a section stands in the file text: from the "[" of its header (found anywhere, even
// inside a line) up to the line break in front of the next line that begins with "[", or to
// the end of the text.
struct SectionSpan {
    std::size_t begin = std::string_view::npos;
    std::size_t end = std::string_view::npos;
    bool found() const { return begin != std::string_view::npos; }
};

SectionSpan LocateSection(std::string_view text, std::string_view section) {
    std::string header;
    header.reserve(section.size() + 2);
    header.append("[").append(section).append("]");
    SectionSpan span;
    span.begin = FindNoCase(text, header);
    if (!span.found()) {
        return span;
    }
    span.end = text.find(kNextSection, span.begin);
    if (span.end == std::string_view::npos) {
        span.end = text.size();
    }
    return span;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(kLineBreak, start);
        if (at == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, at - start));
        start = at + kLineBreak.size();
    }
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
    const SectionSpan span = LocateSection(text, section);
    if (!span.found()) {
        return std::nullopt;
    }
    const std::string_view sectionText = text.substr(span.begin, span.end - span.begin);
    // The line break in front makes the key match only at the start of a line, and the "="
    // behind it only in full.
    std::string marker(kLineBreak);
    marker.append(key).append("=");
    if (FindNoCase(sectionText, marker) == std::string_view::npos) {
        return std::nullopt;
    }
    return ExtractBetween(sectionText, marker, kLineBreak);
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::string setting;
    setting.reserve(key.size() + 1 + value.size());
    setting.append(key).append("=").append(value);

    std::string newText;
    const SectionSpan span = LocateSection(text, section);
    if (!span.found()) {
        newText.reserve(text.size() + section.size() + setting.size() + 6);
        newText.append(text);
        if (!newText.empty() && !newText.ends_with(kLineBreak)) {
            newText.append(kLineBreak);
        }
        newText.append("[").append(section).append("]").append(kLineBreak).append(setting);
        return newText;
    }

    const std::string_view prefix = std::string_view(setting).substr(0, key.size() + 1);
    const std::string_view sectionText = text.substr(span.begin, span.end - span.begin);
    std::string newSection;
    newSection.reserve(sectionText.size() + setting.size() + kLineBreak.size());
    bool matched = false;
    for (std::string_view line : SplitLines(sectionText)) {
        // Every matching line is replaced, not only the first.
        if (line.size() >= prefix.size() && EqualNoCase(line.substr(0, prefix.size()), prefix)) {
            line = setting;
            matched = true;
        }
        newSection.append(line).append(kLineBreak);
    }
    if (matched) {
        newSection.resize(newSection.size() - kLineBreak.size());
    } else {
        newSection.append(setting);
    }
    newText.reserve(text.size() - sectionText.size() + newSection.size());
    newText.append(text.substr(0, span.begin)).append(newSection).append(text.substr(span.end));
    return newText;
}

std::string ExtractBetween(std::string_view text, std::string_view startMarker,
                           std::string_view endMarker) {
    const std::size_t at = FindNoCase(text, startMarker);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::size_t start = at + startMarker.size();
    std::size_t end = FindNoCase(text, endMarker, start);
    if (end == std::string_view::npos) {
        end = text.find(kLineBreak, start);
    }
    if (end == std::string_view::npos) {
        end = text.size();
    }
    return std::string(text.substr(start, end - start));
}

}  // namespace settings
