/*
 * Turns the window's Qt strings into what the settings routines take, and their results back, with
 * the same section and file passed on each call. A read hands over a typed default and then
 * unpacks the variant that comes back. Writes convert the path first, and a batch is gathered
 * whole before one call stores it.
 */
#include "window/stored_settings.h"

#include <optional>
#include <string>

#include "files/narrow_text.h"
#include "files/qt_text.h"
#include "settings/ini_file.h"

namespace {

constexpr std::string_view kSection = "Main";

}  // namespace

QString StoredSettings::text(std::string_view key) const {
    const settings::IniValue value =
        settings::ReadIniValue(kSection, key, std::string(), files::ToCorePath(file_));
    // The values are paths: a folder whose name is not UTF-8 must come back as itself.
    return files::FromCorePath(files::PathFromNarrow(std::get<std::string>(value)));
}

long long StoredSettings::number(std::string_view key, long long fallback) const {
    const settings::IniValue value =
        settings::ReadIniValue(kSection, key, fallback, files::ToCorePath(file_));
    // The whole text must be a decimal number: "12" gives 12, while "12x", empty text or a number
    // too large for long long gives the fallback.
    if (const auto* stored = std::get_if<std::string>(&value)) {
        bool ok = false;
        const long long number = files::FromUtf8(*stored).toLongLong(&ok);
        return ok ? number : fallback;
    }
    return fallback;
}

bool StoredSettings::write(std::string_view key, const QString& value) const {
    // A failed conversion still writes, so empty text replaces whatever path the key held before.
    const std::optional<std::string> stored = files::NarrowPathOf(files::ToCorePath(value));
    settings::WriteIniValue(kSection, key, stored.value_or(std::string()),
                            files::ToCorePath(file_));
    return stored.has_value();
}

void StoredSettings::write(std::string_view key, long long value) const {
    settings::WriteIniValue(kSection, key, value, files::ToCorePath(file_));
}

void StoredSettings::store(const std::vector<std::pair<std::string_view, QString>>& values) const {
    settings::IniValues stored;
    for (const auto& [key, value] : values) {
        stored.emplace_back(std::string(key), files::Utf8Of(files::ToCorePath(value)));
    }
    settings::StoreIniValues(kSection, stored, files::ToCorePath(file_));
}
