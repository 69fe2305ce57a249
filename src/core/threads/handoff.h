#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <type_traits>
#include <utility>

// Work handed from one thread to another through Qt's queues (the thread pool, a queued call) is ordered
// by Qt's own locks. Qt is not built with ThreadSanitizer, so under it those locks are invisible and each
// such hand-off reads as a race; the marks here state the order Qt gives, and are empty in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace handoff {

#if defined(__SANITIZE_THREAD__)
inline void sent(const void *key) { __tsan_release(const_cast<void *>(key)); }
inline void received(const void *key) { __tsan_acquire(const_cast<void *>(key)); }
#else
inline void sent(const void *) {}
inline void received(const void *) {}
#endif

// A call carried to another thread. Each copy or move marks the hand-off at the object's new place, so
// the queue's own copy is ordered too; the receiving side takes it before the call runs or is dropped.
// The sending side may let go of the queued call last, after it ran: the call marks its end for that.
template <class Fn>
class Handed
{
public:
    explicit Handed(Fn fn) : _fn(std::move(fn)) { sent(this); }
    Handed(Handed &&o) noexcept(std::is_nothrow_move_constructible_v<Fn>) : _fn(std::move(o._fn)) { sent(this); }
    Handed(const Handed &o) : _fn(o._fn) { sent(this); }
    Handed &operator=(const Handed &) = delete;
    Handed &operator=(Handed &&) = delete;
    ~Handed() { received(this); }

    void operator()()
    {
        received(this);
        _fn();
        sent(this);
    }

private:
    Fn _fn;
};

// Runs fn on one of pool's threads.
template <class Fn>
void start(QThreadPool &pool, Fn fn)
{
    pool.start(std::function<void()>(Handed<std::decay_t<Fn>>(std::move(fn))));
}

// Runs fn on context's thread, from its event loop; dropped with context.
template <class Fn>
void post(QObject *context, Fn fn)
{
    QMetaObject::invokeMethod(context, Handed<std::decay_t<Fn>>(std::move(fn)), Qt::QueuedConnection);
}

}  // namespace handoff
