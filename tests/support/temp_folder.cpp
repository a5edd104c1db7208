/*
 * Gives a test a folder of its own with a random name and reads, writes and lists files in it.
 * Names come in as UTF-8 text and pass through Utf8Path and the program's own path functions, and
 * go out as UTF-8 again. The constructor creates the folder and the destructor removes it, so
 * paths taken from a TempFolder are of use only while it lives.
 */
#include "temp_folder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "files/claim.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace testing_support {

fs::path Utf8Path(std::string_view utf8) {
    return files::PathFromUtf8(utf8);
}

fs::path WithEnding(const fs::path& path, std::string_view ascii) {
    // Appends to the native string, because the / operator of a path would put a separator before
    // the ending.
    return path.native() + files::Words(ascii);
}

std::vector<std::string> Utf8Names(const std::vector<fs::path>& names) {
    std::vector<std::string> text;
    for (const fs::path& name : names) {
        text.push_back(files::Utf8Of(name));
    }
    return text;
}

TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / files::Words("lunetra-test-" + std::to_string(random()));
        // False means that the folder already exists, so another number is tried; other errors
        // throw at once. Only a folder created here is adopted, since the destructor deletes all
        // that is in it.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw for a file that cannot be removed, which in a
    // destructor would end the program.
    fs::remove_all(path_, ignored);
}

fs::path TempFolder::file(std::string_view name) const {
    return files::JoinPath(path_, Utf8Path(name));
}

fs::path TempFolder::folder(std::string_view name) const {
    const fs::path path = file(name);
    fs::create_directories(path);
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
    // An error while asking counts as "does not exist".
    return fs::exists(file(name), ignored);
}

std::vector<std::string> TempFolder::list(std::string_view subFolder) const {
    const fs::path folder = subFolder.empty() ? path_ : file(subFolder);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // The hidden folder where a session keeps what it replaced or deleted, for undoing, is
        // not among the files a person works with; the tests of undoing look at it themselves.
        const fs::path name = entry.path().filename();
        if (name != files::kAsideFolderName) {
            names.push_back(files::Utf8Of(name));
        }
    }
    // A directory iterator gives the names in no particular order, so they are sorted to compare
    // equal on each system.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    // Replaces what the file held. The parent folder must exist already, as opening a stream
    // creates none.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + files::Utf8Of(path));
    }
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + files::Utf8Of(path));
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
