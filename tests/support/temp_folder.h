// A private temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A name a test spells as UTF-8 text, as a path: never through the ANSI code page on Windows.
std::filesystem::path Utf8Path(std::string_view utf8);
// The path with the program's own words added to its end: "a.jpg" and ".new".
std::filesystem::path WithEnding(const std::filesystem::path& path, std::string_view ascii);
// Names as UTF-8 text, to compare with the names a test spells.
std::vector<std::string> Utf8Names(const std::vector<std::filesystem::path>& names);

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, and a name in it (UTF-8 text) joined the program's way.
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(std::string_view name) const;
    // Creates a sub-folder (and its parents) and returns its path.
    std::filesystem::path folder(std::string_view name) const;

    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    // The names in the folder (or in a sub-folder of it) as UTF-8 text, sorted: what a failed
    // write must not have added to.
    std::vector<std::string> list(std::string_view subFolder = {}) const;

private:
    std::filesystem::path path_;
};

// Whole-file helpers for paths outside a TempFolder.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace testing_support
