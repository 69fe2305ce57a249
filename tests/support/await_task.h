// Runs a task to its end inside a nested event loop, bounded: nullopt (or false) when the bound passes
// first. The task keeps running after that; its result is then dropped.
#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

template <typename T>
std::optional<T> awaitTask(QCoro::Task<T> &&task, int boundMs = 10000)
{
    auto done = std::make_shared<std::optional<T>>();
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    auto cont = task.then([done, guard](T value) {
        *done = std::move(value);
        if (guard)
            guard->quit();
    });
    if (!done->has_value()) {
        QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *done;
}

inline bool awaitTask(QCoro::Task<void> &&task, int boundMs = 10000)
{
    auto done = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    auto cont = task.then([done, guard]() {
        *done = true;
        if (guard)
            guard->quit();
    });
    if (!*done) {
        QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *done;
}
