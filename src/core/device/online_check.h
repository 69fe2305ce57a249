// The network seam: whether the network is reachable. The player and live TV ask before they reopen a cut
// stream or say why it failed; tests answer it themselves, now or later.
#pragma once

#include <functional>
#include <optional>

class OnlineCheck
{
public:
    virtual ~OnlineCheck() = default;
    // Answers true, false or none (the platform cannot tell) through then, now or later.
    virtual void check(std::function<void(std::optional<bool>)> then) = 0;

    // The platform's answer (PlatformInfo::online), given at once.
    static OnlineCheck *platform();
};
