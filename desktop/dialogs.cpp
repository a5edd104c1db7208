/*
 * Runs the file-open dialog from the stored settings and turns "|"-separated filter text into Qt's
 * form.
 */
#include "dialogs.h"

#include <QStringList>

namespace desktop {

bool CommonDialog::ShowOpen() {
    const std::optional<QString> chosen =
        dialogs_.openFile(owner_, FileOpenRequest{DialogTitle, FileName, Filter, ExecutablesOnly});
    if (!chosen) {
        return false;
    }
    // Replaced only on a choice: after a cancel the next use starts from the old name.
    FileName = *chosen;
    return true;
}

QString ToQtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Steps by pairs and drops a description left without a pattern: "Images|*.jpg;*.png|All"
    // gives only "Images (*.jpg *.png)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(u';', u' ');
        // A description that already shows its pattern ("Images (*.jpg)") is taken as it is.
        if (description.endsWith(u')') && description.contains(u'(')) {
            filters << description;
        } else {
            filters << QStringLiteral("%1 (%2)").arg(description, pattern);
        }
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace desktop
