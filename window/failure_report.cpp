#include "window/failure_report.h"

#include <filesystem>

#include "external_programs/external_programs.h"
#include "file_actions/file_actions.h"
#include "files/qt_text.h"
#include "pictures/picture.h"

namespace {

QString PathOf(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
        return files::FromCorePath(error->path1());
    }
    return {};
}

}  // namespace

FailureReport ReportOf(const QString& what, const std::exception& failure) {
    // A picture's reason may say more than its code: the size of one too large to show.
    if (const auto* picture = dynamic_cast<const pictures::PictureFailure*>(&failure)) {
        return {what, QString::fromStdString(picture->reason()), PathOf(failure)};
    }
    return {what, files::ReasonOf(failure), PathOf(failure)};
}

FailureReport ReportOf(const file_actions::Failure& failure) {
    // The sentence names the files as they are, so that the path the error names is found in it.
    return ReportOf(files::FromCorePath(failure.what), failure.error);
}

FailureReport ReportOf(const external_programs::Failure& failure) {
    return {failure.what, failure.reason, {}};
}

FailureReport ShowingReportOf(const std::exception& failure) {
    const QString path = PathOf(failure);
    const QString what = path.isEmpty() ? QStringLiteral("Could not show the picture")
                                        : QStringLiteral("Could not show \"%1\"").arg(path);
    return ReportOf(what, failure);
}

QString MessageText(const FailureReport& report) {
    QString text = QStringLiteral("%1: %2").arg(report.what, report.reason);
    if (!report.path.isEmpty() && !report.what.contains(report.path)) {
        text += QStringLiteral(" (\"%1\")").arg(report.path);
    }
    return text;
}
