/*
 * Hands out one channel per name, created on first request and kept for later callers.
 */
#include "core/playback/method_channel.h"

#include <QHash>
#include <memory>

namespace {

class UnavailableChannel final : public MethodChannel
{
public:
    using MethodChannel::MethodChannel;
    QCoro::Task<MethodResult> invokeMethod(QString, QVariantMap) override
    {
        co_return MethodResult{false, {}, QStringLiteral("unavailable")};
    }
};

}  // namespace

MethodChannel &platformChannel(const QString &name)
{
    static QHash<QString, std::shared_ptr<MethodChannel>> channels;
    auto &slot = channels[name];
    if (!slot)
        slot = std::make_shared<UnavailableChannel>(name);
    // The hash may move its slots as it grows, but the channel itself stays put, so returned
    // references last.
    return *slot;
}
