/*
 * Answers the reachability question synchronously from PlatformInfo, through one stateless object
 * that is shared by all callers.
 */
#include "core/device/online_check.h"

#include "core/device/platform_info.h"

namespace {
class PlatformOnline final : public OnlineCheck
{
public:
    void check(std::function<void(std::optional<bool>)> then) override { then(PlatformInfo::online()); }
};
}  // namespace

OnlineCheck *OnlineCheck::platform()
{
    static PlatformOnline online;
    return &online;
}
