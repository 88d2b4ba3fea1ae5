#include "gui/BackgroundJob.h"

#include "base/Errors.h"

#include <QMetaObject>

namespace venqor::gui {

// The job's progress, posted to the window's thread; the stop request is looked at here.
class BackgroundJob::Sink final : public ProgressSink {
public:
    explicit Sink(BackgroundJob& job)
        : job_(job)
    {
    }

    void ProgressStart(std::uint64_t maximum) override
    {
        throwIfStopped();
        post([maximum](BackgroundJob& job) {
            if (job.events_.started)
                job.events_.started(maximum);
        });
    }
    void Progress(std::uint64_t position) override
    {
        throwIfStopped();
        post([position](BackgroundJob& job) {
            if (job.events_.progressed)
                job.events_.progressed(position);
        });
    }
    // The job's work is done by now: a stop comes too late to undo it.
    void ProgressEnd() override { }

private:
    void throwIfStopped() const
    {
        if (job_.stop_.load())
            throw Interrupted();
    }
    template <typename Event> void post(Event event)
    {
        BackgroundJob* job = &job_;
        QMetaObject::invokeMethod(
            job, [job, event] { event(*job); }, Qt::QueuedConnection);
    }

    BackgroundJob& job_;
};

BackgroundJob::BackgroundJob(Events events, QObject* parent)
    : QObject(parent)
    , events_(std::move(events))
{
}

BackgroundJob::~BackgroundJob()
{
    stop_ = true;
    join();
}

bool BackgroundJob::Start(Work work)
{
    if (running_)
        return false;
    join(); // the thread of the job before, which has posted its end
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this, work = std::move(work)] {
        Sink sink(*this);
        std::exception_ptr failure;
        try {
            work(sink);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                running_ = false;
                if (events_.ended)
                    events_.ended(failure);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void BackgroundJob::Stop()
{
    stop_ = true;
}

void BackgroundJob::join()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace venqor::gui
