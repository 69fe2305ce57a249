#include "core/catalog/catalog_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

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

void CatalogWorker::resumeOnGui(std::coroutine_handle<> h)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [h] { h.resume(); }, Qt::QueuedConnection);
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
