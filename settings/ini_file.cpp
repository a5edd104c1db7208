#include "ini_file.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "files/file_system.h"
#include "files/narrow_text.h"
#include "ini_text.h"

namespace settings {
namespace {

// The file's own bytes (narrow text); empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& filePath) {
    try {
        return files::ReadWholeFile(filePath, kMaxSettingsFileBytes);
    } catch (const std::exception&) {
        return {};
    }
}

// The bytes a write starts from: the file's, or none for a file that is not there. A file that
// is there but cannot be read fails: rewriting it from nothing would lose every other setting
// in it.
std::string BytesToUpdate(const std::filesystem::path& filePath) {
    try {
        return files::ReadWholeFile(filePath, kMaxSettingsFileBytes);
    } catch (const std::filesystem::filesystem_error& failure) {
        if (failure.code() == std::errc::no_such_file_or_directory) {
            return std::string();
        }
        throw;
    }
}

}  // namespace

// The rules work on the file's narrow bytes and only the caller's names and values are
// converted, so that bytes elsewhere in the file that the code page cannot map survive a write.
IniValue ReadIniValue(std::string_view section, std::string_view key, const IniValue& defaultValue,
                      const std::filesystem::path& filePath) {
    const std::optional<std::string> value = FindIniValue(
        ReadFileBytes(filePath), files::Utf8ToNarrow(section), files::Utf8ToNarrow(key));
    if (!value) {
        return defaultValue;
    }
    return files::NarrowToUtf8(*value);
}

void WriteIniValue(std::string_view section, std::string_view key, std::string_view value,
                   const std::filesystem::path& filePath) {
    try {
        StoreIniValues(section, {{std::string(key), std::string(value)}}, filePath);
    } catch (const std::exception&) {
        // Silent by design: the settings stay as they were stored before, in a whole file.
    }
}

void StoreIniValues(std::string_view section, const IniValues& values,
                    const std::filesystem::path& filePath) {
    const std::string old = BytesToUpdate(filePath);
    std::string updated = old;
    for (const auto& [key, value] : values) {
        updated = SetIniValue(updated, files::Utf8ToNarrow(section), files::Utf8ToNarrow(key),
                              files::Utf8ToNarrow(value));
    }
    // A file that already says exactly this is left as it is: every start stores a key or two
    // that seldom change, and a rewrite waits for the disk.
    if (updated != old) {
        files::WriteFileAtomically(filePath, updated);
    }
}

void WriteIniValue(std::string_view section, std::string_view key, long long value,
                   const std::filesystem::path& filePath) {
    WriteIniValue(section, key, std::to_string(value), filePath);
}

}  // namespace settings
