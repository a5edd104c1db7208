// A private temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as UTF-8 text, and a name in it joined the program's way.
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const;
    // Creates a sub-folder (and its parents) and returns its path.
    std::string folder(std::string_view name) const;

    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    // The names in the folder (or in a sub-folder of it), sorted: what a failed write must not
    // have added to.
    std::vector<std::string> list(std::string_view subFolder = {}) const;

private:
    std::string path_;
};

// Whole-file helpers for paths outside a TempFolder.
void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);

}  // namespace testing_support
