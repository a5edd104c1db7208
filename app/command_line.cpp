#include "app/command_line.h"

#include <QCommandLineParser>

CommandLine ParseCommandLine(const QStringList& arguments, const QString& settingsRule) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lunetra keeps a folder of headshots up to date from a folder of new "
                       "photos.\n\n%1")
            .arg(settingsRule));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("PATH"),
        QStringLiteral("A photo to show beside its headshot, or a folder of new photos to list."),
        QStringLiteral("[PATH]"));

    const QString program = QStringLiteral("lunetra");
    if (!parser.parse(arguments)) {
        return {CommandLine::Action::Refuse,
                {},
                QStringLiteral("%1: %2 (see %1 --help)").arg(program, parser.errorText())};
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Read before the application exists, the parser does not know the program's name.
        text.replace(QStringLiteral("<executable_name>"), program);
        return {CommandLine::Action::PrintHelp, {}, text};
    }
    if (parser.isSet(version)) {
        return {CommandLine::Action::PrintVersion,
                {},
                QStringLiteral("Lunetra %1\n").arg(QStringLiteral(LUNETRA_VERSION))};
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.size() > 1) {
        return {CommandLine::Action::Refuse,
                {},
                QStringLiteral("%1: one photo or folder at most, not %2 (see %1 --help)")
                    .arg(program)
                    .arg(paths.size())};
    }
    return {CommandLine::Action::Run, paths.value(0), {}};
}
