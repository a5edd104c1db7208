#include "temp_folder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "files/claim.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace testing_support {

TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("lunetra-test-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            path_ = files::FromPath(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(files::ToPath(path_), ignored);
}

std::string TempFolder::file(std::string_view name) const {
    return files::JoinPath(path_, name);
}

std::string TempFolder::folder(std::string_view name) const {
    const std::string path = file(name);
    fs::create_directories(files::ToPath(path));
    return path;
}

void TempFolder::write(std::string_view name, std::string_view bytes) const {
    WriteBytes(file(name), bytes);
}

std::string TempFolder::read(std::string_view name) const {
    return ReadBytes(file(name));
}

bool TempFolder::exists(std::string_view name) const {
    std::error_code ignored;
    return fs::exists(files::ToPath(file(name)), ignored);
}

std::vector<std::string> TempFolder::list(std::string_view subFolder) const {
    const fs::path folder = files::ToPath(subFolder.empty() ? path_ : file(subFolder));
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // The hidden folder where a session keeps what it replaced or deleted, for undoing, is
        // not among the files a person works with; the tests of undoing look at it themselves.
        const std::string name = files::FromPath(entry.path().filename());
        if (name != files::kAsideFolderName) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(files::ToPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(files::ToPath(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
