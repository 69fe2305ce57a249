#include "core/catalog/catalog_worker.h"

#include "core/threads/handoff.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

CatalogWorker::CatalogWorker() : _thread([this] { _loop(); }) {}

CatalogWorker::~CatalogWorker()
{
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _wake.notify_one();
    if (_thread.joinable())
        _thread.join();
}

void CatalogWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

bool CatalogWorker::isWorkerThread() const { return std::this_thread::get_id() == _thread.get_id(); }

qsizetype CatalogWorker::queued() const
{
    std::lock_guard lock(_mutex);
    return qsizetype(_jobs.size());
}

namespace {

// A resumption posted to the GUI thread, moved into the posted call; only the last move holds the waiter.
// When the application goes away before delivering it, the posted call is dropped: the waiter is resumed
// then, so that its frame ends (its owner is gone by then) instead of staying suspended for good. Each
// move marks the hand-over at the object's new place, so the posted call's own copy is ordered too.
class GuiResume
{
public:
    explicit GuiResume(std::coroutine_handle<> waiter) : _waiter(waiter) { handoff::sent(this); }
    GuiResume(GuiResume &&o) noexcept : _waiter(std::exchange(o._waiter, {})) { handoff::sent(this); }
    GuiResume(const GuiResume &) = delete;
    GuiResume &operator=(const GuiResume &) = delete;
    GuiResume &operator=(GuiResume &&) = delete;
    // The posting side may let go of the posted call last, after the GUI thread ran it.
    ~GuiResume()
    {
        handoff::received(this);
        if (_waiter)
            (*this)();
    }
    void operator()()
    {
        handoff::received(this);
        if (auto w = std::exchange(_waiter, {}))
            w.resume();
        handoff::sent(this);
    }

private:
    std::coroutine_handle<> _waiter;
};

}  // namespace

void CatalogWorker::resumeOnGui(std::coroutine_handle<> h)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, GuiResume(h), Qt::QueuedConnection);
}

void CatalogWorker::_loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _quit || !_jobs.empty(); });
            if (_jobs.empty())
                return;  // quitting, and nothing left to run
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        try {
            job();
        } catch (...) {
            // A job never takes the worker down; its awaiter sees nothing more.
        }
        job = nullptr;
    }
}
