#pragma once

#include "base/Progress.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

namespace venqor::gui {

// One job of a window on a thread of its own, so that the window stays live while it runs.
// The protocol, all of it here: the job tells its progress through the ProgressSink it is
// given, which posts it to the window's thread; Stop() sets a flag that the sink looks at
// whenever the job tells its start or progress, and then throws Interrupted, which ends the
// job as a failure would (what it built is dropped by its owners' destructors). The end,
// with the failure that ended it or none, is posted to the window's thread last. Only the
// window's thread calls the members.
class BackgroundJob : public QObject {
public:
    using Work = std::function<void(ProgressSink&)>;
    struct Events {
        std::function<void(std::uint64_t maximum)> started;
        std::function<void(std::uint64_t position)> progressed;
        std::function<void(std::exception_ptr failure)> ended; // null when it ran to its end
    };

    explicit BackgroundJob(Events events, QObject* parent = nullptr);
    // Stops a job still running and waits for its thread.
    ~BackgroundJob() override;

    // Starts the job; false when one is running.
    bool Start(Work work);
    void Stop();
    bool Running() const { return running_; }

private:
    class Sink;

    void join();

    const Events events_;
    std::thread thread_;
    std::atomic<bool> stop_ { false };
    bool running_ = false; // from Start to the end being posted here
};

} // namespace venqor::gui
