// The catalog worker: one thread that runs jobs one at a time, in the order they were queued (decoding,
// parsing, building records, reading and writing the disk cache), and hands each result back to the GUI
// thread by message. One serial thread keeps the GUI thread free and keeps the cache's writes and drops
// in the order the loader issued them.
#pragma once

#include <condition_variable>
#include <QCoroTask>  // std::coroutine_handle, in a form moc can read
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class CatalogWorker
{
public:
    CatalogWorker();
    // Runs every job already queued, then ends the thread.
    ~CatalogWorker();
    CatalogWorker(const CatalogWorker &) = delete;
    CatalogWorker &operator=(const CatalogWorker &) = delete;

    // Queues a job; it runs, and is destroyed, on the worker thread.
    void post(std::function<void()> job);
    bool isWorkerThread() const;
    // Jobs waiting to run (not counting the one running).
    qsizetype queued() const;

    // Resumes a coroutine on the GUI thread (the application object's thread) by a queued message.
    static void resumeOnGui(std::coroutine_handle<> h);

private:
    void _loop();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _quit = false;
    std::thread _thread;
};

// Awaits fn run on the worker: the awaiting coroutine resumes on the GUI thread with fn's result (or its
// exception). A named awaiter with a real constructor (never co_await a braced temporary here).
template <typename T>
class WorkerCall
{
public:
    WorkerCall(CatalogWorker &worker, std::function<T()> fn) : _worker(&worker), _state(std::make_shared<State>())
    {
        _state->fn = std::move(fn);
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> h)
    {
        // The job leaves the shared state as it is posted: the compiler may await a copy of this
        // awaiter, and a copy of the job left here would keep what it captured (a download body, say)
        // until the copy is destroyed on the GUI thread.
        _worker->post([state = _state, fn = std::move(_state->fn), h]() mutable {
            try {
                state->value.emplace(fn());
            } catch (...) {
                state->error = std::current_exception();
            }
            fn = nullptr;  // what the job captured is released here, off the GUI thread
            CatalogWorker::resumeOnGui(h);
        });
    }

    T await_resume()
    {
        if (_state->error)
            std::rethrow_exception(_state->error);
        return std::move(*_state->value);
    }

private:
    struct State
    {
        std::function<T()> fn;
        std::optional<T> value;
        std::exception_ptr error;
    };
    CatalogWorker *_worker;
    std::shared_ptr<State> _state;
};
