#pragma once

#include "base/Cp1251String.h"
#include "run/RunHost.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

class QLabel;
class QProgressBar;
class QWidget;

namespace venqor::gui {

class TfrmReport;

// The run host of the desktop program: real message boxes and save dialog over the main
// window, the report viewer's document, and the status line's progress bar and record
// counter.
//
// A command runs on a thread of its own and calls the host there. What needs the user (a
// question, a message, the save dialog, the report viewer) is queued to the window's thread,
// and the run waits for it to be done; the progress and the record count are only noted,
// and the window's thread paints them every 50 ms, so that the run never waits for a
// repaint. The stop the user asks for (RequestStop) is the run's own: the next progress
// call of the run ends it with Interrupted, as Ctrl-C does at the command line.
class WindowHost final : public QObject, public RunHost {
public:
    WindowHost(QWidget& window, QProgressBar& progressBar, QLabel& recordCount, TfrmReport& viewer);
    ~WindowHost() override;

    // On the window's thread, around each run: a new run is not stopped; after it the
    // progress and the count are painted as the run left them.
    void RunStarting();
    void RunEnded();
    // Asks the run under way to stop at its next step.
    void RequestStop() { stopRequested_.store(true, std::memory_order_relaxed); }
    // Whether the run has shown a message since it was asked to stop (a summary, which says
    // where it stopped).
    bool ToldOfStop() const { return toldOfStop_; }
    // The window is going away: a run waiting for it, or about to, ends with Interrupted.
    void Abandon();

    bool Ask(Cp1251View question) override;
    void Message(Cp1251View text) override;
    std::optional<std::filesystem::path> ChooseSaveFile(const std::filesystem::path& proposed) override;
    ReportDocument& Report() override;
    void ShowReport(RunEnd end) override;
    void ShowRecordCount(Cp1251View text) override;
    TimeOfDay Now() override { return SystemTimeOfDay(); }

    void ProgressStart(std::uint64_t maximum) override;
    void Progress(std::uint64_t position) override;
    void ProgressEnd() override;

private:
    // Runs `work` on the window's thread and returns its result (or raises its failure);
    // from another thread it is queued there and waited for.
    template <typename Work> std::invoke_result_t<Work> inWindow(Work work);
    // Shows the noted progress and record count (window's thread).
    void paint();

    QWidget& window_;
    QProgressBar& progressBar_;
    QLabel& recordCount_;
    TfrmReport& viewer_;
    QTimer painter_;

    // Noted by the run, painted by the window's thread.
    std::atomic<bool> progressShown_ { false };
    std::atomic<std::uint64_t> maximum_ { 0 };
    std::atomic<std::uint64_t> position_ { 0 };
    std::mutex countLock_; // guards count_ and countPending_
    Cp1251String count_;
    bool countPending_ = false;

    std::atomic<bool> stopRequested_ { false };
    std::atomic<bool> abandoned_ { false };
    bool toldOfStop_ = false; // window's thread
};

} // namespace venqor::gui
