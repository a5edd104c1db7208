// The window's settings: the section "Main" of one Settings.ini, bound once. Nothing is cached;
// every call reads the file again, as the settings routines do.
#pragma once

#include <QString>
#include <string_view>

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

private:
    QString file_;
};
