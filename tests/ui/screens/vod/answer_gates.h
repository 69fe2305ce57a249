// Calls held open until the test answers them, in any order: the person search's and the retry's, so a
// test can answer an older search after a newer one.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <coroutine>
#include <memory>
#include <optional>

template <class T>
struct AnswerGates
{
    struct Pending
    {
        QString asked;
        std::optional<T> result;
        std::coroutine_handle<> waiter;
    };
    struct Wait
    {
        std::shared_ptr<Pending> p;
        bool await_ready() const { return p->result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { p->waiter = h; }
        T await_resume() { return *p->result; }
    };
    QList<std::shared_ptr<Pending>> pending;

    AnswerGates() = default;
    AnswerGates(const AnswerGates &) = delete;
    // Still open calls end with a default answer, so no waiting frame outlives the gates.
    ~AnswerGates()
    {
        for (int i = 0; i < pending.size(); ++i)
            answer(i, T());
    }

    QCoro::Task<T> ask(QString what)
    {
        auto p = std::make_shared<Pending>();
        p->asked = std::move(what);
        pending.append(p);
        Wait wait{p};
        co_return co_await wait;
    }
    int count() const { return int(pending.size()); }
    QString asked(int i) const { return pending.value(i) ? pending[i]->asked : QString(); }
    // Answers call i (0 the first asked); false when it was answered already.
    bool answer(int i, T value)
    {
        if (i < 0 || i >= pending.size() || pending[i]->result)
            return false;
        auto p = pending[i];
        p->result = std::move(value);
        if (p->waiter)
            std::exchange(p->waiter, {}).resume();
        return true;
    }
};
