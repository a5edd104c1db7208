/*
 * Sorts what a path names into a kind, then puts that kind into words. LookAt asks the system and
 * fills in an error code only for Failed. WhyNotOpenable works from that result alone, without
 * going back to the disk, so its answer is as old as the look.
 */
#include "files/path_kind.h"

#include <filesystem>

#include "files/internal/native_file.h"

namespace fs = std::filesystem;

namespace files {

PathLook LookAt(const fs::path& path) noexcept {
    try {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        switch (status.type()) {
            case fs::file_type::regular:
                return {PathKind::File, {}};
            case fs::file_type::directory:
                return {PathKind::Folder, {}};
            case fs::file_type::fifo:
                return {PathKind::Fifo, {}};
            case fs::file_type::character:
            case fs::file_type::block:
                return {PathKind::Device, {}};
            case fs::file_type::socket:
                return {PathKind::Socket, {}};
            case fs::file_type::not_found:
                // A reserved device name of Windows (NUL, COM1) may answer as no file at all.
                return {native::KindOf(path) == native::Kind::Special ? PathKind::Device
                                                                      : PathKind::Missing,
                        {}};
            // status() reports a failure as none, with the reason in error; a missing name comes
            // as not_found instead, and its code is dropped.
            case fs::file_type::none:
                return {PathKind::Failed, error};
            default:
                return {PathKind::Other, {}};
        }
    } catch (...) {
        // Whatever was thrown becomes this one code, as an exception leaving a noexcept function
        // would end the program.
        return {PathKind::Failed, std::make_error_code(std::errc::not_enough_memory)};
    }
}

std::string WhyNotOpenable(const PathLook& look) {
    switch (look.kind) {
        case PathKind::File:
        case PathKind::Folder:
            return {};
        case PathKind::Fifo:
            return "It is a named pipe (FIFO), not a photo or a folder";
        case PathKind::Device:
            return "It is a device, not a photo or a folder";
        case PathKind::Socket:
            return "It is a socket, not a photo or a folder";
        case PathKind::Other:
            return "It is neither a photo nor a folder";
        case PathKind::Missing:
            return "No such file or folder";
        case PathKind::Failed:
            return look.error.message();
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

}  // namespace files
