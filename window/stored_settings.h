// The window's settings: the section "Main" of one Settings.ini, bound once. Nothing is cached;
// every call reads the file again, as the settings routines do.
#pragma once

#include <QString>
#include <string_view>
#include <utility>
#include <vector>

class StoredSettings {
public:
    explicit StoredSettings(QString file) : file_(std::move(file)) {}

    const QString& file() const { return file_; }

    // The stored text; empty when the file, the section or the key is missing.
    QString text(std::string_view key) const;
    // The stored whole number; `fallback` when it is missing or not a number.
    long long number(std::string_view key, long long fallback) const;

    void write(std::string_view key, const QString& value) const;
    void write(std::string_view key, long long value) const;
    // Writes each key in turn in one rewrite of the file, and throws a failure naming the file
    // and the reason when it cannot be written.
    void store(const std::vector<std::pair<std::string_view, QString>>& values) const;

private:
    QString file_;
};
