/*
 * Works out on a worker what each listed photo would do to its headshot, and shows the results as
 * icons, tooltips and a running summary. A run starts in start(), which copies the list's names
 * for the worker; findings gather in known_ under knownGuard_, and showKnown() moves them in
 * batches to the list on the window's thread. Counts, row marks and reasons for unshowable photos
 * belong to the window's thread and need no lock. Each run has its own stop flag and a generation
 * number, by which a queued showing from an earlier run is recognised and dropped.
 */
#include "window/list_marks.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

#include "files/qt_text.h"
#include "window/file_list_box.h"

using file_actions::PairMark;

namespace {

// The glyph serves both the icon and the short forms of the summary, so a change here shows in
// both.
struct Look {
    QColor colour;
    QString glyph;
    QString text;
};

// In the order of PairMark.
const Look& LookOf(PairMark mark) {
    // The worker comes here too, through UnknownText. A local static is initialised once even when
    // two threads arrive together, and is read only afterwards.
    static const Look looks[] = {
        {QColor(0x1f, 0x6f, 0xd0), QStringLiteral("\u21bb"),
         QStringLiteral("Replaces its headshot")},
        {QColor(0x2e, 0x8b, 0x3e), QStringLiteral("="),
         QStringLiteral("Identical to its headshot")},
        {QColor(0x80, 0x80, 0x80), QStringLiteral("+"),
         QStringLiteral("New: no headshot of this name")},
        {QColor(0xc0, 0x30, 0x30), QStringLiteral("!"), QStringLiteral("Cannot be read")},
        {QColor(0xc8, 0x7a, 0x00), QStringLiteral("?"), QStringLiteral("Cannot be worked out")},
    };
    return looks[static_cast<std::size_t>(mark)];
}

}  // namespace

ListMarks::ListMarks(FileListBox& list, session::WorkerPool& pool)
    : QObject(&list), list_(list), pool_(pool) {}

// Its runs work on the session's pool, which the window ends (and so waits for) before its
// controls, and this with them, go.
ListMarks::~ListMarks() {
    // The list owns this object as its QObject child, so this can run while the list is itself
    // being destroyed: stop() must not touch list_.
    stop();
}

namespace {

QIcon DrawIcon(PairMark mark) {
    const Look& look = LookOf(mark);
    QIcon icon;
    // Drawn for the display's scale too, so that the mark is sharp at 200 %.
    for (const int size : {12, 24}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.colour);
        // Half a pixel in from each side, so that the smoothed edge stays inside the pixmap: 0.5
        // to 11.5 at size 12.
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        QFont face = painter.font();
        // Three quarters of the disc's size: 9 pixels in the 12 pixel mark, 18 in the 24 pixel
        // one.
        face.setPixelSize(size * 3 / 4);
        face.setBold(true);
        painter.setFont(face);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, look.glyph);
        // The painter lets go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon ListMarks::IconOf(PairMark mark) {
    // Drawn once each, on the window's thread, and shared by every entry.
    static const QIcon icons[] = {DrawIcon(PairMark::Replaces), DrawIcon(PairMark::Identical),
                                  DrawIcon(PairMark::New), DrawIcon(PairMark::Unreadable),
                                  DrawIcon(PairMark::Unknown)};
    return icons[static_cast<std::size_t>(mark)];
}

// A photo marked Replaces whose headshot is "anna.jpg" gives: Replaces its headshot "anna.jpg"
// (the names differ in letter case). Both values go into one arg() call, so a "%1" within a file
// name is not taken for a placeholder.
QString ListMarks::TextOf(PairMark mark, const QString& otherCaseName) {
    if (otherCaseName.isEmpty()) {
        return LookOf(mark).text;
    }
    // Said, for a copy writes onto the headshot's own name, not onto the photo's.
    return QStringLiteral("%1 \"%2\" (the names differ in letter case)")
        .arg(LookOf(mark).text, files::ForDisplay(otherCaseName));
}

// Called on the worker, so it works from the exception alone and touches neither the list nor this
// object's state.
QString ListMarks::UnknownText(const std::filesystem::filesystem_error& because) {
    return QStringLiteral("%1: \"%2\" cannot be looked at: %3")
        .arg(LookOf(PairMark::Unknown).text,
             files::ForDisplay(files::FromCorePath(because.path1())), files::ReasonOf(because));
}

void ListMarks::start(const QString& headshotFolder) {
    stop();
    ++generation_;
    counts_.assign(kMarkKinds, 0);
    // Falls by one for each row showKnown() handles; the summary ends in an ellipsis while it is
    // above zero.
    pending_ = list_.ListCount();
    noHeadshotFolder_ = headshotFolder.isEmpty();
    rowMarks_.assign(static_cast<std::size_t>(list_.ListCount()), std::nullopt);
    rowOtherCase_.assign(static_cast<std::size_t>(list_.ListCount()), QString());
    std::vector<std::filesystem::path> names;
    names.reserve(static_cast<std::size_t>(list_.ListCount()));
    // Copied here because the worker must not read the list widget. A name's position is its row,
    // and comes back as the index of its mark.
    for (int row = 0; row < list_.ListCount(); ++row) {
        names.push_back(files::ToCorePath(list_.List(row)));
    }
    emit summaryChanged(summary());
    if (names.empty()) {
        return;
    }
    // A new flag for each run rather than the old one reset: a stopped run may still be going, and
    // holds its own flag, which must stay set.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    const unsigned generation = generation_;
    pool_.post([this, generation, stop = stop_, headshots = files::ToCorePath(headshotFolder),
                folder = files::ToCorePath(list_.Path()), names = std::move(names)] {
        file_actions::MarkPairs(
            headshots, folder, names,
            [this, generation, stop](std::size_t index, PairMark mark,
                                     const std::filesystem::path& otherCaseName,
                                     const std::filesystem::filesystem_error* unknownBecause) {
                if (*stop) {
                    return;
                }
                // The reason is turned into text at once, so that the queued entry keeps no
                // pointer to the exception.
                Known found{index, mark, files::FromCorePath(otherCaseName),
                            unknownBecause != nullptr ? UnknownText(*unknownBecause) : QString()};
                const std::lock_guard lock(knownGuard_);
                known_.push_back(std::move(found));
                // The first mark since the last showing asks for one; the rest join it.
                if (known_.size() == 1) {
                    // If the worker finds 300 marks before the window's thread gets to this call,
                    // that one call shows all 300.
                    QMetaObject::invokeMethod(
                        this, [this, generation] { showKnown(generation); }, Qt::QueuedConnection);
                }
            },
            *stop);
    });
}

// Asks the run to end without waiting for it. Counts, pending_ and row marks stay as they are
// until the next start() resets them.
void ListMarks::stop() {
    if (stop_) {
        *stop_ = true;
    }
    {
        const std::lock_guard lock(knownGuard_);
        known_.clear();
    }
    ++generation_;  // what is still queued belongs to a list that is no longer shown
}

// The order matters: once the pool is idle the showings have been queued, and sending them then
// delivers the last marks. To be called on the window's thread.
void ListMarks::waitForDone() {
    pool_.waitForIdle();
    QCoreApplication::sendPostedEvents(this);
}

void ListMarks::showKnown(unsigned generation) {
    // A showing asked for by a run stopped since: what is waiting is the next run's.
    if (generation != generation_) {
        return;
    }
    std::vector<Known> known;
    {
        const std::lock_guard lock(knownGuard_);
        // The lock is held for the swap alone, so the worker is not kept waiting while the list is
        // updated. Leaving known_ empty also makes the next finding ask for a new showing.
        known.swap(known_);
    }
    std::vector<FileListBox::Mark> marks;
    marks.reserve(known.size());
    for (Known& k : known) {
        if (static_cast<int>(k.index) < list_.ListCount()) {
            // A photo the window failed to show counts as unreadable whatever the worker found, so
            // the mark is changed before it is counted and stored.
            const auto problem = shownProblems_.constFind(list_.List(static_cast<int>(k.index)));
            const bool unshowable = problem != shownProblems_.constEnd();
            if (unshowable) {
                k.mark = PairMark::Unreadable;
            }
            // The most particular text wins: why it could not be shown, then why its mark is
            // unknown, then the mark's general text.
            marks.push_back({static_cast<int>(k.index), IconOf(k.mark),
                             unshowable                    ? ProblemText(*problem)
                             : !k.unknownBecause.isEmpty() ? k.unknownBecause
                                                           : TextOf(k.mark, k.otherCase)});
            ++counts_[static_cast<std::size_t>(k.mark)];
            --pending_;
            if (k.index < rowMarks_.size()) {
                rowMarks_[k.index] = k.mark;
                rowOtherCase_[k.index] = k.otherCase;
            }
        }
    }
    list_.setMarks(marks);
    emit summaryChanged(summary());
}

QString ListMarks::ProblemText(const QString& reason) {
    return QStringLiteral("Cannot be shown: %1").arg(reason);
}

void ListMarks::setShownProblem(const QString& name, const QString& reason) {
    // Kept even when the name is not listed now; a later run looks it up by name.
    shownProblems_.insert(name, reason);
    const auto found = list_.findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) {
        return;
    }
    const int row = list_.row(found.front());
    // With 50 new and none unreadable, a new photo that fails to show leaves 49 and 1, the total
    // unchanged. A row without a mark yet is not counted here, since showKnown() will count it as
    // unreadable.
    if (static_cast<std::size_t>(row) < rowMarks_.size()) {
        // Counted again under its new mark, where it had one.
        if (const auto old = rowMarks_[static_cast<std::size_t>(row)]) {
            --counts_[static_cast<std::size_t>(*old)];
            ++counts_[static_cast<std::size_t>(PairMark::Unreadable)];
            rowMarks_[static_cast<std::size_t>(row)] = PairMark::Unreadable;
        }
    }
    list_.setMarks({{row, IconOf(PairMark::Unreadable), ProblemText(reason)}});
    emit summaryChanged(summary());
}

// The row's present icon and count stay; the worker's own finding is used again from the next
// showing of that name.
void ListMarks::clearShownProblem(const QString& name) {
    shownProblems_.remove(name);
}

int ListMarks::listCount() const {
    return list_.ListCount();
}

std::optional<PairMark> ListMarks::markOf(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rowMarks_.size()
               ? rowMarks_[static_cast<std::size_t>(row)]
               : std::nullopt;
}

std::optional<QString> ListMarks::headshotNameOf(int row) const {
    const auto mark = markOf(row);
    if (mark == PairMark::New) {
        return QString();
    }
    // A mark not yet known compares unequal to both, so it leaves here as well. Past this point
    // markOf() has checked the row against rowMarks_, which start() sizes alike with
    // rowOtherCase_.
    if (mark != PairMark::Replaces && mark != PairMark::Identical) {
        return std::nullopt;
    }
    const QString& otherCase = rowOtherCase_[static_cast<std::size_t>(row)];
    return otherCase.isEmpty() ? list_.List(row) : otherCase;
}

QString ListMarks::summary() const {
    const QStringList forms = summaryForms();
    return forms.isEmpty() ? QString() : forms.front();
}

QStringList ListMarks::summaryForms() const {
    if (list_.ListCount() == 0) {
        return {};
    }
    return SummaryForms(counts_, pending_ > 0, noHeadshotFolder_);
}

// Counts of 120, 30, 50, 0 and 0 give "120 replace · 30 identical · 50 new", then "120 repl. · 30
// ident. · 50 new", then the signs with dots between them, then the signs with spaces.
QStringList ListMarks::SummaryForms(const std::vector<int>& counts, bool pending,
                                    bool noHeadshotFolder) {
    if (noHeadshotFolder) {
        return {QStringLiteral("No headshot folder set"), QStringLiteral("No headshot folder")};
    }
    const auto count = [&](PairMark mark) {
        const auto at = static_cast<std::size_t>(mark);
        // A list of counts that is too short reads as zeros.
        return at < counts.size() ? counts[at] : 0;
    };
    const QString more = pending ? QStringLiteral(" \u2026") : QString();
    // Words, then short words, then the marks' own signs, then the signs packed close: a
    // number or a word is never cut.
    const PairMark order[] = {PairMark::Replaces, PairMark::Identical, PairMark::New,
                              PairMark::Unreadable, PairMark::Unknown};
    const QStringList words[] = {
        {QStringLiteral("replace"), QStringLiteral("identical"), QStringLiteral("new"),
         QStringLiteral("unreadable"), QStringLiteral("not known")},
        {QStringLiteral("repl."), QStringLiteral("ident."), QStringLiteral("new"),
         QStringLiteral("unread."), QStringLiteral("unkn.")},
    };
    QStringList forms;
    for (int form = 0; form < 4; ++form) {
        QStringList parts;
        for (std::size_t i = 0; i < std::size(order); ++i) {
            const int n = count(order[i]);
            // The marks of trouble are told only where there is some.
            if ((order[i] == PairMark::Unreadable || order[i] == PairMark::Unknown) && n == 0) {
                continue;
            }
            parts << (form < 2 ? QStringLiteral("%1 %2").arg(n).arg(words[form][int(i)])
                               : LookOf(order[i]).glyph + QString::number(n));
        }
        forms << parts.join(form < 3 ? QStringLiteral(" \u00b7 ") : QStringLiteral(" ")) + more;
    }
    return forms;
}

// One line is tried for every form before wrapping is tried for any: in a box 169 pixels wide, a
// short form of 150 is chosen over a longer one of 230 that would fit on two lines.
QString ListMarks::Fitting(const QStringList& forms, const QFontMetrics& metrics, QRect box) {
    for (const QString& form : forms) {
        if (metrics.horizontalAdvance(form) <= box.width()) {
            return form;
        }
    }
    for (const QString& form : forms) {
        const QRect wrapped = metrics.boundingRect(box, Qt::TextWordWrap, form);
        // The width is tested again because a single word wider than the box cannot be wrapped.
        if (wrapped.width() <= box.width() && wrapped.height() <= box.height()) {
            return form;
        }
    }
    // The shortest form is given even when it does not fit either.
    return forms.isEmpty() ? QString() : forms.back();
}
