#include "ini_file.h"

#include <exception>
#include <vector>

#include "platform/file_system.h"
#include "platform/narrow_text.h"

namespace settings {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kNextSection = "\r\n[";

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = Lower(c);
    }
    return lower;
}

// Position of the first occurrence of needle at or after `from`, letter case aside.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
    if (needle.size() > haystack.size()) {
        return std::string_view::npos;
    }
    const char first = Lower(needle.empty() ? '\0' : needle.front());
    for (std::size_t at = from; at + needle.size() <= haystack.size(); ++at) {
        if (!needle.empty() && Lower(haystack[at]) != first) {
            continue;
        }
        std::size_t i = 1;
        while (i < needle.size() && Lower(haystack[at + i]) == Lower(needle[i])) {
            ++i;
        }
        if (i >= needle.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Where a section stands in the file text: from the "[" of its header up to the line break in
// front of the next line that begins with "[", or to the end of the text.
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

IniValue ReadIniValue(std::string_view section, std::string_view key, const IniValue& defaultValue,
                      std::string_view filePath) {
    const std::string text = ReadTextFile(filePath);
    const SectionSpan span = LocateSection(text, section);
    if (!span.found()) {
        return defaultValue;
    }
    const std::string_view sectionText =
        std::string_view(text).substr(span.begin, span.end - span.begin);
    std::string marker(kLineBreak);
    marker.append(key).append("=");
    if (FindNoCase(sectionText, marker) == std::string_view::npos) {
        return defaultValue;
    }
    return ExtractBetween(sectionText, marker, kLineBreak);
}

void WriteIniValue(std::string_view section, std::string_view key, std::string_view value,
                   std::string_view filePath) {
    const std::string text = ReadTextFile(filePath);
    std::string setting;
    setting.append(key).append("=").append(value);

    std::string newText;
    const SectionSpan span = LocateSection(text, section);
    if (span.found()) {
        const std::string prefix = Lower(std::string(key) + "=");
        const std::string_view sectionText =
            std::string_view(text).substr(span.begin, span.end - span.begin);
        std::string newSection;
        bool matched = false;
        for (std::string_view line : SplitLines(sectionText)) {
            if (line.size() >= prefix.size() && Lower(line.substr(0, prefix.size())) == prefix) {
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
        newText.reserve(text.size() + setting.size() + kLineBreak.size());
        newText.append(text, 0, span.begin).append(newSection).append(text, span.end);
    } else {
        newText = text;
        if (!newText.empty() && !newText.ends_with(kLineBreak)) {
            newText.append(kLineBreak);
        }
        newText.append("[").append(section).append("]").append(kLineBreak).append(setting);
    }
    WriteTextFile(filePath, newText);
}

void WriteIniValue(std::string_view section, std::string_view key, long long value,
                   std::string_view filePath) {
    WriteIniValue(section, key, std::to_string(value), filePath);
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

std::string ReadTextFile(std::string_view filePath) {
    try {
        return platform::NarrowToUtf8(platform::ReadWholeFile(filePath));
    } catch (const std::exception&) {
        return {};
    }
}

void WriteTextFile(std::string_view filePath, std::string_view text) {
    try {
        platform::WriteFileAtomically(filePath, platform::Utf8ToNarrow(text));
    } catch (const std::exception&) {
        // Silent by design: the settings stay as they were stored before.
    }
}

}  // namespace settings
