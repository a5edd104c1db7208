#include "app/command_line.h"

#include <QCommandLineParser>

namespace {

// The options QGuiApplication and QApplication take for themselves (and leave out of
// QCoreApplication::arguments()), with one dash or two; those of the first list take a value,
// after a blank or an '='. QApplication is made after the command line is read, so they are
// set aside here rather than refused as unknown.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("session"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("display"),
    QStringLiteral("geometry"),
    QStringLiteral("title"),
    QStringLiteral("icon"),
    QStringLiteral("name"),
};
const QStringList kQtFlags = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("testability"),
    QStringLiteral("nograb"),  QStringLiteral("dograb"),      QStringLiteral("sync"),
};

QStringList WithoutQtOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--")) {
            kept += arguments.mid(i);  // the rest are paths, whatever they look like
            break;
        }
        QString option = argument;
        if (i == 0 || !option.startsWith(u'-') || option == QStringLiteral("-")) {
            kept << argument;
            continue;
        }
        option.remove(0, option.startsWith(QStringLiteral("--")) ? 2 : 1);
        const qsizetype equals = option.indexOf(u'=');
        const QString name = equals < 0 ? option : option.left(equals);
        if (kQtOptionsWithValue.contains(name)) {
            if (equals < 0) {
                ++i;  // its value
            }
            continue;
        }
        if (equals < 0 && kQtFlags.contains(name)) {
            continue;
        }
        kept << argument;
    }
    return kept;
}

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

CommandLine ParseCommandLine(const QStringList& given, const QString& settingsRule) {
    const QStringList arguments = WithoutQtOptions(given);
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
