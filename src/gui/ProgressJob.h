#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;

namespace venqor::gui {

// What a job on a thread of its own shares with the window's thread: how far it has come,
// and whether the user cancelled it.
class JobProgress {
public:
    // Notes the position and ends the job with Interrupted once the user has cancelled it.
    void Step(std::uint64_t position);

    std::atomic<std::uint64_t> position { 0 };
    std::atomic<bool> cancelled { false };
};

// Runs `work` on a thread of its own, while a progress dialog over `parent` (shown once the
// work has lasted half a second) moves from 0 to `maximum` and its «Отмена» cancels it.
// Returns when the work has ended; raises its failure, Interrupted when it was cancelled.
void RunWithProgress(QWidget* parent, const QString& label, std::uint64_t maximum,
    const std::function<void(JobProgress&)>& work);

} // namespace venqor::gui
