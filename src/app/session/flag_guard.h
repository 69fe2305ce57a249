// Clears an operation's running flag when the operation ends, however it ends (a throw included).
#pragma once

#include <functional>
#include <utility>

class FlagGuard
{
public:
    explicit FlagGuard(std::function<void()> clear) : _clear(std::move(clear)) {}
    ~FlagGuard()
    {
        if (_clear)
            _clear();
    }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    std::function<void()> _clear;
};
