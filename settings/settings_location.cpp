#include "settings/settings_location.h"

#include <exception>
#include <filesystem>

#include "files/file_system.h"
#include "files/paths.h"
#include "settings/ini_file.h"

namespace settings {
namespace {

const std::filesystem::path kFileName = u8"Settings.ini";

}  // namespace

SettingsLocation LocateSettings(const std::filesystem::path& programFolder,
                                const std::filesystem::path& userFolder) {
    const std::filesystem::path beside = files::JoinPath(programFolder, kFileName);
    if (userFolder.empty() || (files::FileExists(beside) && files::FileIsWritable(beside))) {
        return {beside, false};
    }
    // Only where nothing at all stands beside the program: not a file that cannot be written,
    // nor a link to a device, which no write may replace. Before the user's own file: a
    // portable copy on a computer where an installed one has run keeps its settings beside
    // itself, never the installed copy's.
    std::error_code error;
    const bool nothingBeside =
        !std::filesystem::exists(std::filesystem::symlink_status(beside, error));
    if (nothingBeside && files::FolderTakesNewFiles(programFolder)) {
        return {beside, false};
    }
    const std::filesystem::path own = files::JoinPath(userFolder, kFileName);
    if (files::FileExists(own)) {
        return {own, false};
    }
    try {
        std::error_code ignored;
        std::filesystem::create_directories(userFolder, ignored);
        // The settings made beside the program so far (by an installer, or before its folder
        // became read-only) go on from where they were.
        std::string kept;
        try {
            kept = files::ReadWholeFile(beside, kMaxSettingsFileBytes);
        } catch (const std::exception&) {
        }
        files::WriteFileAtomically(own, kept);
        // An installed program, whose folder never held settings, keeps them in the user's
        // folder as a matter of course: only settings that stood beside it have moved.
        return {own, !nothingBeside};
    } catch (const std::exception&) {
        return {beside, false};
    }
}

}  // namespace settings
