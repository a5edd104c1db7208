// A stand-in for a program that Lunetra starts (the image editor, or the viewer the desktop
// associates with a file type): it waits until a file "release" is in the folder that
// LUNETRA_STAND_IN_FOLDER names (at most 30 s), then writes each argument it was given after its
// own name, NUL-terminated, into the file "arguments" there, which appears whole. Plain C++, so
// that it starts in a moment under wine too, and a program of its own, so that what it receives
// is what the system handed over, no shell between.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

int Record(const fs::path& folder, const std::vector<std::string>& arguments) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(folder / "release") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    {
        std::ofstream out(folder / "arguments.part", std::ios::binary);
        for (const std::string& argument : arguments) {
            out << argument << '\0';
        }
        if (!out) {
            return 2;
        }
    }
    fs::rename(folder / "arguments.part", folder / "arguments");
    return 0;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, as Windows keeps them, written as UTF-8.
int wmain(int argc, wchar_t* argv[]) {
    const wchar_t* folder = _wgetenv(L"LUNETRA_STAND_IN_FOLDER");
    if (folder == nullptr) {
        return 1;
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), size, nullptr, nullptr);
        arguments.push_back(text);
    }
    return Record(fs::path(folder), arguments);
}
#else
int main(int argc, char* argv[]) {
    const char* folder = std::getenv("LUNETRA_STAND_IN_FOLDER");
    if (folder == nullptr) {
        return 1;
    }
    return Record(fs::path(folder), std::vector<std::string>(argv + 1, argv + argc));
}
#endif
