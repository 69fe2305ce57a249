#include "core/catalog/catalog_worker.h"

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

bool CatalogWorker::isWorkerThread() const
{
    return std::this_thread::get_id() == _thread.get_id();
}

qsizetype CatalogWorker::queued() const
{
    std::lock_guard lock(_mutex);
    return qsizetype(_jobs.size());
}

namespace {

// Qt is not built with ThreadSanitizer, so the ordering its event queue gives a posted call (a worker's
// writes before the post, the GUI thread's reads after delivery) is invisible to it: say so by hand.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
void handedOver(void *key) { __tsan_release(key); }
void takenOver(void *key) { __tsan_acquire(key); }
#else
void handedOver(void *) {}
void takenOver(void *) {}
#endif

// A resumption posted to the GUI thread, moved into the posted call; only the last move holds the waiter.
// When the application goes away before delivering it, the posted call is dropped: the waiter is resumed
// then, so that its frame ends (its owner is gone by then) instead of staying suspended for good. Each
// move marks the hand-over at the object's new place, so the posted call's own copy is ordered too.
class GuiResume
{
public:
    explicit GuiResume(std::coroutine_handle<> waiter) : _waiter(waiter) { handedOver(this); }
    GuiResume(GuiResume &&o) noexcept : _waiter(std::exchange(o._waiter, {})) { handedOver(this); }
    GuiResume(const GuiResume &) = delete;
    GuiResume &operator=(const GuiResume &) = delete;
    GuiResume &operator=(GuiResume &&) = delete;
    ~GuiResume()
    {
        if (_waiter)
            (*this)();
    }
    void operator()()
    {
        takenOver(this);
        if (auto w = std::exchange(_waiter, {}))
            w.resume();
    }

private:
    std::coroutine_handle<> _waiter;
};

} // namespace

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
