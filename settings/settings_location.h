// Where Settings.ini is kept: beside the program while that file can be written there, otherwise
// in the user's own settings folder, and from then on there.
#pragma once

#include <filesystem>

namespace settings {

struct SettingsLocation {
    std::filesystem::path file;
    // The settings that stood beside the program have just been moved to the user's folder,
    // because that Settings.ini cannot be written (a read-only file, a folder of another user):
    // say where they now are. An installed program whose folder never held one says nothing.
    bool moved = false;
};

// The rule, in order:
// 1. A Settings.ini beside the program that exists and can be written is the one (a regular
//    file, or a link to one).
// 2. Otherwise, where nothing of that name stands beside the program and its folder can take a
//    new file, one is made there: a copy whose folder can be written keeps its own settings.
// 3. Otherwise one in the user's folder that exists is the one.
// 4. Otherwise one is made in the user's folder (and the folder with it), starting from the
//    settings beside the program when there are any: `moved` when there were.
// With no user folder (an empty path), or one that cannot be made, the file beside the program
// stays the one, whether or not it can be written.
SettingsLocation LocateSettings(const std::filesystem::path& programFolder,
                                const std::filesystem::path& userFolder);

}  // namespace settings
