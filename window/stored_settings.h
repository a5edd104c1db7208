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

    // The stored text; empty when the file, the section or the key is missing. Every text value
    // is a path: a short (8.3) form comes back with its long names, and a value the file's code
    // page did not spell exactly comes back empty (files::PathFromNarrow).
    QString text(std::string_view key) const;
    // The stored whole number; `fallback` when it is missing or not a number.
    long long number(std::string_view key, long long fallback) const;

    // Stores a path as the file can keep it so that it names that very file or folder
    // (files::NarrowPathOf). Where it cannot, stores empty text and answers false: a spelling
    // that names another folder is never stored.
    bool write(std::string_view key, const QString& value) const;
    void write(std::string_view key, long long value) const;
    // Writes each key in turn in one rewrite of the file, and throws a failure naming the file
    // and the reason when it cannot be written.
    void store(const std::vector<std::pair<std::string_view, QString>>& values) const;

private:
    QString file_;
};
