// What a path names, for telling a person why it is neither a photo nor a folder.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace files {

enum class PathKind {
    File,    // a regular file, or a link to one
    Folder,  // a folder, or a link to one
    Fifo,    // a named pipe
    Device,  // a character or block device
    Socket,
    Other,    // something else the system holds
    Missing,  // nothing of that name
    Failed,   // the system could not say: `error` says why (a loop of links, no access)
};

struct PathLook {
    PathKind kind = PathKind::Missing;
    std::error_code error;  // for Failed
};

// Links followed. Never throws.
PathLook LookAt(const std::filesystem::path& path) noexcept;

// Why the path is not a photo or a folder to open, in a person's words: "No such file or
// folder", "It is a named pipe (FIFO), not a photo or a folder", the system's reason for a loop
// of links. Empty for a file or a folder.
std::string WhyNotOpenable(const PathLook& look);

}  // namespace files
