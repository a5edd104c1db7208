// The desktop shell for tests: records what would be opened or started, and can be told to fail.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "desktop/shell.h"

namespace testing_support {

class RecordingShell : public desktop::Shell {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };

    std::vector<QString> opened;
    // What each opened document's late failure would be told, for a test to tell it.
    std::vector<desktop::LateFailure> lateFailures;
    std::vector<Started> started;
    // When set, every call fails with this reason (after being recorded).
    std::optional<QString> failure;

    std::optional<QString> openDocument(const QString& path,
                                        const desktop::LateFailure& lateFailure) override {
        opened.push_back(path);
        lateFailures.push_back(lateFailure);
        return failure;
    }
    std::optional<QString> startProgram(const QString& program,
                                        const QStringList& arguments) override {
        started.push_back({program, arguments});
        return failure;
    }
};

}  // namespace testing_support
