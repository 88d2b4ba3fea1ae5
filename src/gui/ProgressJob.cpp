/*
 * Runs a job on a worker QThread while this thread runs a local event loop that keeps a
 * window-modal progress dialog alive. The two threads share only the JobProgress atomics and the
 * captured exception. A 50 ms timer copies the job's position into the dialog and turns a cancel
 * into the cancelled flag. The job sees that flag at its next Step and throws Interrupted. When
 * the thread finishes, the loop quits and the work's exception is rethrown here.
 */
#include "gui/ProgressJob.h"

#include "base/Errors.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

namespace venqor::gui {

namespace {

// The dialog's int range stays fixed, so a 64-bit maximum only ever appears as a fraction of these
// steps.
constexpr int DialogSteps = 1000;

} // namespace

void JobProgress::Step(std::uint64_t at)
{
    position.store(at, std::memory_order_relaxed);
    if (cancelled.load(std::memory_order_relaxed))
        throw Interrupted();
}

void RunWithProgress(QWidget* parent, const QString& label, std::uint64_t maximum,
    const std::function<void(JobProgress&)>& work)
{
    JobProgress progress;
    std::exception_ptr failure;
    // The lambda captures locals by reference; thread->wait() below keeps them alive until the
    // work has returned.
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QProgressDialog dialog(label, QStringLiteral("Отмена"), 0, DialogSteps, parent);
    dialog.setWindowTitle(QStringLiteral("Venqor"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // A maximum of 0 becomes 1, so the scaling never divides by zero; with maximum 4000 and
    // position 1000 the dialog shows 1000*1000/4000 = 250.
    const std::uint64_t steps = std::max<std::uint64_t>(maximum, 1);
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled()) { // the dialog has closed; the job ends at its next step
            progress.cancelled.store(true);
            return;
        }
        const std::uint64_t at = std::min(progress.position.load(std::memory_order_relaxed), steps);
        dialog.setValue(static_cast<int>(at * DialogSteps / steps));
    });
    QEventLoop untilDone;
    QObject::connect(thread.get(), &QThread::finished, &untilDone, &QEventLoop::quit);
    dialog.setValue(0); // starts the dialog's clock
    thread->start();
    painter.start(50);
    untilDone.exec();
    painter.stop();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace venqor::gui
