// Stand-ins for the services the screens take through their Deps: frames run at once or held until the
// test runs them, an online check the test answers, and an exit that counts.
#pragma once

#include "core/device/app_exit.h"
#include "core/device/online_check.h"
#include "ui/canvas/frames.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>
#include <utility>

// Runs the work at once, as if the frame had just been shown.
struct ImmediateFrames : Frames
{
    void afterFrame(QObject *, std::function<void()> fn) override { fn(); }
};

// Runs the work through the test's function.
struct FnFrames : Frames
{
    std::function<void(QObject *, std::function<void()>)> fn;
    void afterFrame(QObject *context, std::function<void()> work) override
    {
        if (fn)
            fn(context, std::move(work));
    }
};

// Holds the work until runAll(); work whose context went is dropped.
struct HeldFrames : Frames
{
    QList<std::pair<QPointer<QObject>, std::function<void()>>> held;
    void afterFrame(QObject *context, std::function<void()> fn) override { held.append({context, std::move(fn)}); }
    int runAll()
    {
        const auto now = std::exchange(held, {});
        int ran = 0;
        for (const auto &[context, fn] : now)
            if (context) {
                fn();
                ++ran;
            }
        return ran;
    }
};

// Answers through the test's function.
struct FnOnline : OnlineCheck
{
    std::function<void(std::function<void(std::optional<bool>)>)> answer;
    explicit FnOnline(std::function<void(std::function<void(std::optional<bool>)>)> fn = {}) : answer(std::move(fn)) {}
    void check(std::function<void(std::optional<bool>)> then) override
    {
        if (answer)
            answer(std::move(then));
        else
            then(std::nullopt);
    }
};

struct CountingExit : AppExit
{
    int quits = 0;
    void quit() override { ++quits; }
};
