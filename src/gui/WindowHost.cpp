/*
 * Implements the run host that connects a command running on its own thread with the main window.
 * Calls that need the user go through inWindow, which runs them directly on the window's thread or
 * queues them there and waits, watching for Abandon. Progress and the record count are noted in
 * atomics and a mutex-guarded string. A timer paints them between RunStarting and RunEnded. A stop
 * request takes effect in Progress, which throws Interrupted.
 */
#include "gui/WindowHost.h"

#include "base/Errors.h"
#include "base/Stop.h"
#include "gui/Dialogs.h"
#include "gui/GuiText.h"
#include "gui/Ureport.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

namespace venqor::gui {

namespace {

// The run's progress notes appear on screen at most this late.
constexpr int PaintMilliseconds = 50;

} // namespace

WindowHost::WindowHost(QWidget& window, QProgressBar& progressBar, QLabel& recordCount, TfrmReport& viewer)
    : window_(window)
    , progressBar_(progressBar)
    , recordCount_(recordCount)
    , viewer_(viewer)
{
    painter_.setInterval(PaintMilliseconds);
    connect(&painter_, &QTimer::timeout, this, &WindowHost::paint);
}

WindowHost::~WindowHost() = default;

void WindowHost::RunStarting()
{
    // Reset before each run, so a stop asked of the previous run does not end the new one at its
    // first progress call.
    stopRequested_.store(false, std::memory_order_relaxed);
    toldOfStop_ = false;
    painter_.start();
}

void WindowHost::RunEnded()
{
    painter_.stop();
    // One last paint after the timer stops, so the bar and count show the state the run left;
    // after ProgressEnd this hides the bar.
    paint();
}

void WindowHost::Abandon()
{
    // Set before the stop, so a run waiting in inWindow throws as well as one that reaches
    // Progress.
    abandoned_.store(true);
    RequestStop();
}

template <typename Work> std::invoke_result_t<Work> WindowHost::inWindow(Work work)
{
    using Result = std::invoke_result_t<Work>;
    // On the window's own thread, queuing and then waiting would never end, because the queued
    // call could only run after this one returns.
    if (QThread::currentThread() == thread())
        return work();
    // Shared by the queued call and this function, so the promise outlives whichever ends first,
    // for example when the waiter throws Interrupted.
    const auto done = std::make_shared<std::promise<Result>>();
    std::future<Result> result = done->get_future();
    // Queued with the host as context: a call still queued when the host is gone is dropped.
    QMetaObject::invokeMethod(
        this,
        [work = std::move(work), done] {
            // A failure of the work goes through the promise and is raised again by result.get()
            // on the run's thread.
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    done->set_value();
                } else {
                    done->set_value(work());
                }
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    // Polls instead of waiting without limit, so Abandon can end the wait even when the queued
    // call never runs.
    while (result.wait_for(std::chrono::milliseconds(StopLookEveryMs)) != std::future_status::ready)
        if (abandoned_.load())
            throw Interrupted();
    return result.get();
}

bool WindowHost::Ask(Cp1251View question)
{
    const QString text = FromCp1251(question);
    return inWindow([this, text] {
        // Painted first, so the status line under the dialog is current.
        paint();
        return AskYesNo(&window_, text);
    });
}

void WindowHost::Message(Cp1251View text)
{
    const QString shown = FromCp1251(text);
    inWindow([this, shown] {
        paint();
        // A message shown after a stop was requested counts as the run's summary; once true it
        // stays true until RunStarting.
        toldOfStop_ = toldOfStop_ || stopRequested_.load(std::memory_order_relaxed);
        Inform(&window_, shown);
    });
}

std::optional<std::filesystem::path> WindowHost::ChooseSaveFile(const std::filesystem::path& proposed)
{
    return inWindow([this, proposed]() -> std::optional<std::filesystem::path> {
        const QString chosen = QFileDialog::getSaveFileName(
            &window_, QStringLiteral("Сохранить"), FromPath(proposed), QStringLiteral("Все файлы (*)"));
        // An empty name means the user cancelled the dialog.
        if (chosen.isEmpty())
            return std::nullopt;
        return ToPath(chosen);
    });
}

ReportDocument& WindowHost::Report()
{
    // The run alone writes the document while it runs: the viewer cannot be opened meanwhile.
    return viewer_.Report();
}

void WindowHost::ShowReport(RunEnd)
{
    inWindow([this] {
        paint();
        viewer_.ShowNewReport();
    });
}

void WindowHost::ShowRecordCount(Cp1251View text)
{
    const std::lock_guard lock(countLock_);
    // Only noted here; paint shows it on the window's thread. A second call before the next paint
    // replaces the first, so only the latest text is shown.
    count_ = text;
    countPending_ = true;
}

void WindowHost::ProgressStart(std::uint64_t maximum)
{
    // At least 1, so paint never divides by zero: ProgressStart(0) gives maximum 1.
    maximum_.store(std::max<std::uint64_t>(maximum, 1), std::memory_order_relaxed);
    position_.store(0, std::memory_order_relaxed);
    progressShown_.store(true, std::memory_order_relaxed);
}

void WindowHost::Progress(std::uint64_t position)
{
    // This is where a user's stop takes effect; a run that does not call Progress is not stopped
    // by it.
    if (stopRequested_.load(std::memory_order_relaxed))
        throw Interrupted();
    position_.store(position, std::memory_order_relaxed);
}

void WindowHost::ProgressEnd()
{
    progressShown_.store(false, std::memory_order_relaxed);
}

void WindowHost::paint()
{
    {
        // The lock is held only while the text is taken, not while the bar is painted.
        const std::lock_guard lock(countLock_);
        if (countPending_) {
            recordCount_.setText(FromCp1251(count_));
            countPending_ = false;
        }
    }
    if (!progressShown_.load(std::memory_order_relaxed)) {
        progressBar_.hide();
        return;
    }
    const std::uint64_t maximum = maximum_.load(std::memory_order_relaxed);
    // Clamped, so a position beyond the maximum shows 100 percent.
    const std::uint64_t position = std::min(position_.load(std::memory_order_relaxed), maximum);
    progressBar_.setRange(0, 100);
    // Scaled to percent: position 250 of maximum 1000 gives 25.
    progressBar_.setValue(static_cast<int>(position * 100 / maximum));
    progressBar_.show();
}

} // namespace venqor::gui
