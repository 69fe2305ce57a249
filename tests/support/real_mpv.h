// For the tests that play with real libmpv: what this machine must have, and the application's players
// without a sound device. Header only: the tests that include it link the UI library.
#pragma once

#include "support/test_media.h"
#include "ui/playback/mpv_library.h"
#include "ui/playback/mpv_player.h"
#include "ui/playback/playback_glue.h"

#include <QGuiApplication>
#include <QString>
#include <clocale>
#include <memory>

namespace RealMpv {

enum Need { Ffmpeg = 1, Display = 2 };

// Why the test cannot run here, or "" when it can. libmpv reads numbers in the C locale, set first.
inline QString missing(int needs = Ffmpeg)
{
    std::setlocale(LC_NUMERIC, "C");
    if ((needs & Display) &&
        (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY")))
        return QStringLiteral("needs a display (runs under xvfb-run)");
    if (!MpvLibrary::load())
        return QStringLiteral("libmpv is not installed");
    if ((needs & Ffmpeg) && !TestMedia::ffmpegAvailable())
        return QStringLiteral("ffmpeg is not installed");
    return {};
}

// Every player the screens make is libmpv as the application makes it, with no sound output.
inline void useSilentPlayers()
{
    newPlayer = [](const std::optional<PlayerConfig> &config) -> std::unique_ptr<Player> {
        PlayerConfig c = config.value_or(PlayerConfig{});
        c.extraOptions.append({QStringLiteral("ao"), QStringLiteral("null")});
        return std::make_unique<MpvPlayer>(c);
    };
}

}  // namespace RealMpv
