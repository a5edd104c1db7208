#include "app/command_line.h"

#include <QCommandLineParser>

namespace {

// The unknown option as the user typed it: Qt's own message names it without its dashes
// (`Unknown option 'bogus'.`), which is not what anyone can find on their command line.
QString AsTyped(const QStringList& arguments, const QString& name) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--")) {
            break;
        }
        if (argument.startsWith(QStringLiteral("--"))) {
            const QString typed = argument.section(u'=', 0, 0);
            if (typed.mid(2) == name) {
                return typed;
            }
        } else if (argument.startsWith(u'-') && argument.size() > 1 &&
                   argument.indexOf(name, 1) > 0) {
            // Short options may stand together (`-hx`): the one not known, with its dash.
            return argument.size() == name.size() + 1
                       ? argument
                       : QStringLiteral("-%1' in '%2").arg(name, argument);
        }
    }
    return name;
}

}  // namespace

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
        const QStringList unknown = parser.unknownOptionNames();
        const QString error =
            unknown.isEmpty()
                ? parser.errorText()
                : QStringLiteral("Unknown option '%1'.").arg(AsTyped(arguments, unknown.first()));
        return {CommandLine::Action::Refuse,
                {},
                QStringLiteral("%1: %2 (see %1 --help)").arg(program, error)};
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
