// What the user is told when something fails: what could not be done, naming the file, and why.
// Every failure the window reports becomes a FailureReport and then one message text.
#pragma once

#include <QString>
#include <exception>

namespace file_actions {
struct Failure;
}
namespace external_programs {
struct Failure;
}

struct FailureReport {
    QString what;    // "Could not copy "a.jpg" to "/photos/heads""
    QString reason;  // "The disk is full"
    QString path;    // the file the failure is about, when the sentence may not name it
};

// From a thrown failure: its reason, and for a file-system failure the file it names.
FailureReport ReportOf(const QString& what, const std::exception& failure);
FailureReport ReportOf(const file_actions::Failure& failure);
FailureReport ReportOf(const external_programs::Failure& failure);
// A picture that could not be shown: "Could not show "/photos/new/smith.jpg"" and why.
FailureReport ShowingReportOf(const std::exception& failure);

// "what: reason", with the file added where the sentence does not name it already, so that a
// copy that fails on its source does not read as if the destination were at fault.
QString MessageText(const FailureReport& report);
