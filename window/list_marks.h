// The marks of the list's entries: what each photo would do (replace its headshot, match it,
// be new), worked out on a worker after the list is filled and shown as each is known, with a
// one-line summary. A new start stops the run before it; the list is usable meanwhile.
#pragma once

#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "file_actions/pair_marks.h"
#include "session/jobs.h"

class FileListBox;

class ListMarks : public QObject {
    Q_OBJECT
public:
    // The runs go on `pool`, the marks' own workers.
    ListMarks(FileListBox& list, session::WorkerPool& pool);
    ~ListMarks() override;

    // Marks the list's entries anew against the headshot folder.
    void start(const QString& headshotFolder);
    // Stops the run, if one is going; what it still finds is not shown.
    void stop();
    // Waits until every entry is marked (for tests and benchmarks).
    void waitForDone();

    // How many entries have the mark; and whether every entry's mark is known.
    int count(file_actions::PairMark mark) const { return counts_[static_cast<std::size_t>(mark)]; }
    bool complete() const {
        return generation_ > 0 && pending_ == 0 &&
               rowMarks_.size() == static_cast<std::size_t>(listCount());
    }
    int listCount() const;

    // A photo the window could not show (damaged, too large, not a picture) is marked so, with
    // the reason, from now on and in every later run of the marks, until it is shown well.
    void setShownProblem(const QString& name, const QString& reason);
    void clearShownProblem(const QString& name);

    // The mark of the list's row, once known.
    std::optional<file_actions::PairMark> markOf(int row) const;
    // The name of the row's headshot once its mark tells it: the photo's own name, or the
    // headshot's where it differs in letter case; empty text for a photo marked new. Nothing
    // while the mark is not known, or does not tell (a photo that cannot be read).
    std::optional<QString> headshotNameOf(int row) const;

    // "120 replace · 30 identical · 50 new", with the unreadable ones and those not known (a
    // headshot folder that cannot be looked in) when there are any; with no headshot folder to
    // mark against, says that instead.
    QString summary() const;
    // The same, from the longest wording to the shortest, every count whole in each: the label
    // shows the longest that fits.
    QStringList summaryForms() const;
    // The forms for these counts, in the order of PairMark; `pending` while some are unknown.
    static QStringList SummaryForms(const std::vector<int>& counts, bool pending,
                                    bool noHeadshotFolder);
    // The longest of the forms that fits `box` on one line in the font's metrics; failing that,
    // the longest that fits it wrapped between words; failing that, the shortest.
    static QString Fitting(const QStringList& forms, const QFontMetrics& metrics, QRect box);

    // What a mark looks like and says.
    static QIcon IconOf(file_actions::PairMark mark);
    // With the name of a headshot that differs from the photo's in letter case only, the text
    // says so and names it.
    static QString TextOf(file_actions::PairMark mark, const QString& otherCaseName = {});
    static QString ProblemText(const QString& reason);
    // An Unknown mark's text: which file or folder could not be looked at, and why.
    static QString UnknownText(const std::filesystem::filesystem_error& because);

signals:
    void summaryChanged(const QString& summary);

private:
    struct Known {
        std::size_t index;
        file_actions::PairMark mark;
        QString otherCase;       // the headshot's name where it differs in letter case only
        QString unknownBecause;  // an Unknown mark's text
    };
    static constexpr std::size_t kMarkKinds = 5;  // the values of PairMark
    // Shows the marks known since the last time, in one go: thousands of entries are marked
    // within moments, and one event each would hold up the window.
    void showKnown(unsigned generation);

    std::mutex knownGuard_;
    std::vector<Known> known_;  // found by the worker, not shown yet; guarded by knownGuard_

    FileListBox& list_;
    unsigned generation_ = 0;
    session::WorkerPool& pool_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::vector<int> counts_ = std::vector<int>(kMarkKinds, 0);
    int pending_ = 0;
    bool noHeadshotFolder_ = false;
    std::vector<std::optional<file_actions::PairMark>> rowMarks_;  // by row, as known
    std::vector<QString> rowOtherCase_;      // by row: the headshot's name where it differs in case
    QHash<QString, QString> shownProblems_;  // photo name -> why the window could not show it
};
