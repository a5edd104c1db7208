// Working through the list by its marks: selecting every entry of a mark, moving to the next one,
// and replacing in one go every headshot that a new photo replaces, as one step to undo.
#include <QMenu>
#include <optional>

#include "file_actions/file_actions.h"
#include "files/qt_text.h"
#include "main_window.h"

using file_actions::PairMark;
using files::ToCorePath;

namespace {

// Declared as int because MarkKeyActionOf compares it with modifiers that have been masked down to
// an int.
constexpr int kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// One row per mark, read both by MarkKeyActionOf and by ShowListMenu, so a key and the shortcut
// printed beside its menu entry come from the same digit. A new row gets its keys and its two menu
// entries without further code.
struct MarkKeys {
    PairMark mark;
    const char* selectAll;  // the menu's words
    const char* next;
    Qt::Key digit;
};

// Ctrl with the digit selects all of a mark, Alt with it moves to the next one.
const MarkKeys kMarkKeys[] = {
    {PairMark::Replaces, "Select All That Replace", "Next That Replaces", Qt::Key_1},
    {PairMark::Identical, "Select All Identical", "Next Identical", Qt::Key_2},
    {PairMark::New, "Select All New", "Next New", Qt::Key_3},
};

}  // namespace

namespace {

// What a key does by the marks, if anything: select all of a mark, show the next one, or
// replace all.
struct MarkKeyAction {
    enum { SelectAll, Next, ReplaceAll } kind;
    // Read for SelectAll and Next only. ReplaceAll leaves it at this default, and MarkKey does not
    // pass it on.
    PairMark mark = PairMark::Replaces;
};

// Finds the action by comparing key and modifiers with the table, then with Ctrl+Shift+R. It
// changes nothing, so IsMarkKey can ask the question without setting anything off.
std::optional<MarkKeyAction> MarkKeyActionOf(int keyCode, int shift) {
    // Other bits, such as the one Qt sets for the numeric keypad, are dropped before comparing.
    // The three kept must match exactly: Ctrl+1 selects, while Ctrl+Alt+1 or Ctrl+Shift+1 does
    // nothing here.
    const int modifiers = shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    for (const MarkKeys& keys : kMarkKeys) {
        if (keyCode == keys.digit && modifiers == Qt::ControlModifier) {
            return MarkKeyAction{MarkKeyAction::SelectAll, keys.mark};
        }
        if (keyCode == keys.digit && modifiers == Qt::AltModifier) {
            return MarkKeyAction{MarkKeyAction::Next, keys.mark};
        }
    }
    if (keyCode == Qt::Key_R && modifiers == kCtrlShift) {
        return MarkKeyAction{MarkKeyAction::ReplaceAll};
    }
    return std::nullopt;
}

}  // namespace

// Answers from the same lookup as MarkKey, so a key reported here is one that MarkKey acts on.
// Keep both on MarkKeyActionOf.
bool frmMain::IsMarkKey(int keyCode, int shift) {
    return MarkKeyActionOf(keyCode, shift).has_value();
}

void frmMain::MarkKey(int keyCode, int shift) {
    const std::optional<MarkKeyAction> action = MarkKeyActionOf(keyCode, shift);
    if (!action) {
        return;
    }
    switch (action->kind) {
        case MarkKeyAction::SelectAll:
            SelectByMark(action->mark);
            return;
        case MarkKeyAction::Next:
            NextByMark(action->mark);
            return;
        case MarkKeyAction::ReplaceAll:
            ReplaceAllThatReplace();
            return;
    }
}

// Sets or clears the selection row by row, so whatever was selected before is replaced, not added
// to. If no entry has the mark, the selection ends up empty and the current row stays where it
// was.
void frmMain::SelectByMark(PairMark mark) {
    int first = -1;
    for (int row = 0; row < FileListImages->ListCount(); ++row) {
        const bool of = marks_->markOf(row) == mark;
        FileListImages->setSelected(row, of);
        if (of && first < 0) {
            first = row;
        }
    }
    if (first >= 0) {
        // NoUpdate moves the current row without touching the selection just made; the default
        // command could reduce it to this one row.
        FileListImages->setCurrentRow(first, QItemSelectionModel::NoUpdate);
    }
}

// Moves to the nearest later entry with the mark and shows it. If none has it, the list is left as
// it is.
void frmMain::NextByMark(PairMark mark) {
    const int count = FileListImages->ListCount();
    // This is -1 when no row is current, and the search then starts at row 0.
    const int from = FileListImages->currentRow();
    // From the entry after the current one, round to the start.
    for (int step = 1; step <= count; ++step) {
        // With 5 entries and row 3 current, the steps visit 4, 0, 1, 2 and last 3 itself, so a
        // sole match is found again. Adding count keeps the sum from going negative, and an empty
        // list never gets here to divide by zero.
        const int row = (from + step + count) % count;
        if (marks_->markOf(row) == mark) {
            FileListImages->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            // Called directly so that the entry is handled as if it had been clicked, whatever
            // setCurrentRow itself sets off.
            FileListImages_Click();
            return;
        }
    }
}

// Gathers the names, checks that the marks are complete, asks, and then hands the whole list to
// the session as one batch. Each early return comes before BeginAction, so nothing needs to be
// ended or undone there.
void frmMain::ReplaceAllThatReplace() {
    if (busy_) {
        return;
    }
    std::vector<std::filesystem::path> names;
    for (int row = 0; row < FileListImages->ListCount(); ++row) {
        if (marks_->markOf(row) == PairMark::Replaces) {
            names.push_back(files::ToCorePath(FileListImages->List(row)));
        }
    }
    // Until the marks are complete the names gathered above may be too few, so nothing is asked
    // even if some were found.
    if (!marks_->complete()) {
        services_.dialogs.showInformation(
            this, QStringLiteral("Replace All"),
            QStringLiteral("The marks are still being worked out. Try again in a moment."));
        return;
    }
    // Those whose headshot could not be looked at are not known to replace it: left out, and said.
    const int unknown = marks_->count(PairMark::Unknown);
    const QString leftOut = unknown == 0
                                ? QString()
                                : QStringLiteral(
                                      " %1 photo(s) are left out: their headshots could not be "
                                      "looked at (see their marks).")
                                      .arg(unknown);
    if (names.empty()) {
        services_.dialogs.showInformation(
            this, QStringLiteral("Replace All"),
            QStringLiteral("No new photo is known to replace its headshot.") + leftOut);
        return;
    }
    // An empty folder stands for no second copy: it picks the wording of the question and, further
    // down, the flag given to copyAll.
    const QString additional = checkAlsoCopyTo->Value() == 1 ? additionalCopyFolder : QString();
    if (!services_.dialogs.askYesNo(
            this, QStringLiteral("Replace All"),
            QStringLiteral("Replace %1 headshots with the new photos that replace them?%2")
                .arg(names.size())
                .arg(leftOut),
            desktop::MessageIcon::Question,
            additional.isEmpty()
                ? QStringLiteral("Ctrl+Z takes them all back until Lunetra is closed.")
                : QStringLiteral("They are also copied to \"%1\". Ctrl+Z takes them all back "
                                 "until Lunetra is closed.")
                      .arg(files::ForDisplay(additional)),
            desktop::DefaultAnswer::Yes)) {
        return;
    }
    // Taken before names is moved into copyAll, and carried by the callback, because the final
    // message needs the number asked for as well as the number copied.
    const std::size_t asked = names.size();
    const session::Observer progress = BeginAction(QStringLiteral("Replacing headshots"));
    session().copyAll(
        files::ToCorePath(FileListImages->Path()), std::move(names), !additional.isEmpty(),
        [this, asked](const file_actions::BatchOutcome& batch) {
            // Closes what BeginAction opened, before ReplacedAll reloads pictures and shows its
            // message.
            EndAction();
            ReplacedAll(batch, asked);
        },
        progress);
}

// Brings the window up to date with the files first and reports afterwards, so the marks and the
// picture are already renewed when the message appears. It also runs for a batch that was
// cancelled or partly failed.
void frmMain::ReplacedAll(const file_actions::BatchOutcome& batch, std::size_t asked) {
    const std::vector<file_actions::Failure>& failures = batch.failures;
    const bool cancelled = batch.cancelled;
    MarkEntries();
    if (!newImageName.isEmpty()) {
        // The headshot on show may be one that was just overwritten. Its cached picture has to go
        // before LoadImage, or the old one could be shown again.
        if (!pair_.counterpart.isEmpty()) {
            pictures().forget(pair_.counterpart);
        }
        LoadImage(CurrentImagePath());
    }
    // What was done, and what failed with its reason, in one message.
    QStringList lines;
    // Keeps the message to a readable length: 13 failures give ten lines and then "and 3 more".
    constexpr std::size_t kShown = 10;
    for (std::size_t i = 0; i < failures.size() && i < kShown; ++i) {
        lines << MessageText(ReportOf(failures[i]));
    }
    if (failures.size() > kShown) {
        lines << QStringLiteral("and %1 more").arg(failures.size() - kShown);
    }
    // With 7 of 9 copied before a cancel this reads "Replaced 7 of 9 headshots before Cancel
    // stopped it."
    const QString done =
        QStringLiteral("Replaced %1 of %2 headshots%3.")
            .arg(batch.copied.size())
            .arg(asked)
            .arg(cancelled ? QStringLiteral(" before Cancel stopped it") : QString());
    // A cancel without failures counts as information, not as a failure; the sentence itself says
    // that it was stopped.
    if (failures.empty()) {
        services_.dialogs.showInformation(this, QStringLiteral("Replace All"), done);
    } else {
        ReportFailure({done, lines.join(QLatin1Char('\n')), {}});
    }
}

// Builds the menu afresh each time, so the enabled states and the name in the Undo entry are those
// of this moment. The position is in the coordinates of the list's viewport.
void frmMain::ShowListMenu(const QPoint& at) {
    QMenu menu(this);
    for (const MarkKeys& keys : kMarkKeys) {
        QAction* action = menu.addAction(QString::fromUtf8(keys.selectAll),
                                         [this, mark = keys.mark] { SelectByMark(mark); });
        action->setShortcut(QKeySequence(Qt::CTRL | keys.digit));
    }
    menu.addSeparator();
    for (const MarkKeys& keys : kMarkKeys) {
        QAction* action = menu.addAction(QString::fromUtf8(keys.next),
                                         [this, mark = keys.mark] { NextByMark(mark); });
        action->setShortcut(QKeySequence(Qt::ALT | keys.digit));
    }
    menu.addSeparator();
    QAction* all = menu.addAction(QStringLiteral("Replace All That Replace..."),
                                  [this] { ReplaceAllThatReplace(); });
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    // The count may still be growing while marks are worked out; ReplaceAllThatReplace checks for
    // that itself.
    all->setEnabled(marks_->count(PairMark::Replaces) > 0);
    const file_actions::UndoJournal& journal = session_->journal();
    QAction* undo = menu.addAction(
        journal.canUndo() ? QStringLiteral("Undo %1").arg(
                                files::ForDisplay(files::FromCorePath(journal.nextUndo())))
                          : QStringLiteral("Undo"),
        [this] { Undo(); });
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(journal.canUndo());
    for (QAction* action : menu.actions()) {
        // Qt can hide shortcuts in context menus, depending on platform and style, so each action
        // asks for its own to be shown.
        action->setShortcutVisibleInContextMenu(true);
    }
    // Runs until the menu closes, which is why the menu can live on the stack.
    menu.exec(FileListImages->viewport()->mapToGlobal(at));
}
