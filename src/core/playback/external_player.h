// Handing a stream over to another player app through the device channel.
#pragma once

#include "core/playback/method_channel.h"

#include <QCoroTask>
#include <QString>

struct ExternalPlayer
{
    QString name;  // display name
    QString package;  // the app's package identifier; "*" lets the system choose
};

enum class ExternalResult { opened, store, failed };

inline constexpr const char *kDeviceChannel = "tavlo/device";

// Asks the device channel to open url in the app. "opened" and "store" (the app is missing and its store
// page was opened) are understood; any other answer or a failed call is failed. Nothing answers the
// channel on the desktop, so here the answer is always failed. channel: none for the platform's own.
QCoro::Task<ExternalResult> openInExternalPlayer(ExternalPlayer app, QString title, QString url,
                                                 MethodChannel *channel = nullptr);
