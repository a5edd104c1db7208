// Fuzzes the settings file: any file text, any section, key and value. A read never fails; a
// write followed by a read of the same key gives the value written, for every key and value the
// format can hold; and a write keeps every byte outside the section it writes. Each input also
// goes once through the real file routines, which must agree with the rules applied to the text.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "settings/ini_file.h"
#include "settings/ini_text.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_ini_file: %s\n", what);
        std::abort();
    }
}

// Keys and values as the format can hold them: no line break inside; a key without "=" that
// does not begin with "[" (which would start a section).
std::string Holdable(std::string text, bool key) {
    std::string out;
    for (char c : text) {
        if (c == '\r' || c == '\n' || (key && c == '=')) {
            continue;
        }
        out += c;
    }
    while (key && !out.empty() && out.front() == '[') {
        out.erase(0, 1);
    }
    return out;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Where the section stands, found the plain way: [begin, end) of the old text.
bool FindSection(const std::string& text, const std::string& section, std::size_t& begin,
                 std::size_t& end) {
    begin = Lower(text).find(Lower("[" + section + "]"));
    if (begin == std::string::npos) {
        return false;
    }
    end = text.find("\r\n[", begin);
    if (end == std::string::npos) {
        end = text.size();
    }
    return true;
}

std::string FilePath() {
    // Memory-backed when possible: every write is flushed to the disk.
    static const std::string path = [] {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/fuzz_ini_file-" + std::to_string(getpid()) + ".ini";
    }();
    return path;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "cannot create the file");
    Check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(),
          "cannot write the file");
    std::fclose(file);
}

std::string ReadFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    Check(file != nullptr, "cannot open the file");
    std::string bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
    }
    std::fclose(file);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The path is made before the handler is registered, so that it outlives the handler.
    FilePath();
    std::atexit([] { std::remove(FilePath().c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    static const char* const kSections[] = {"Main", "main", "MAIN", "Other", "a b", "", "[Main]"};
    const std::string section = kSections[input.ConsumeIntegralInRange<std::size_t>(0, 6)];
    const std::string rawKey = input.ConsumeRandomLengthString(64);
    const std::string rawValue = input.ConsumeRandomLengthString(256);
    const std::string text = input.ConsumeRemainingBytesAsString();

    // Anything at all may be asked of any text.
    settings::FindIniValue(text, section, rawKey);

    const std::string key = Holdable(rawKey, true);
    const std::string value = Holdable(rawValue, false);
    const std::string written = settings::SetIniValue(text, section, key, value);

    const auto readBack = settings::FindIniValue(written, section, key);
    Check(readBack.has_value(), "a key just written is missing");
    Check(*readBack == value, "a key just written reads back another value");

    std::size_t begin = 0;
    std::size_t end = 0;
    if (FindSection(text, section, begin, end)) {
        Check(written.compare(0, begin, text, 0, begin) == 0, "bytes before the section changed");
        const std::size_t tail = text.size() - end;
        Check(written.size() >= tail &&
                  written.compare(written.size() - tail, tail, text, end, tail) == 0,
              "bytes after the section changed");
    } else {
        Check(written.compare(0, text.size(), text) == 0,
              "the text in front of a new section changed");
    }

    // The file routines apply the same rules to the file itself.
    const std::string path = FilePath();
    WriteFile(path, text);
    settings::WriteIniValue(section, key, value, path);
    Check(ReadFile(path) == written, "the file routines wrote other bytes than the rules");
    const settings::IniValue read = settings::ReadIniValue(section, key, 0LL, path);
    Check(std::holds_alternative<std::string>(read) && std::get<std::string>(read) == value,
          "the file routines read back another value");
    return 0;
}
