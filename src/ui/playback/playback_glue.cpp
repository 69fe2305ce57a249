/*
 * Connects the video screens to a replaceable player factory and to mpv properties passed as text.
 * Tuning is used in two places: applyMpv writes its options to the player, while its output and
 * decoding choices go to the controller. Once playback runs, slowCheck and the reader from
 * propertyReader only read properties back, so neither changes the player.
 */
#include "ui/playback/playback_glue.h"

#include <QPointer>
#include <cmath>

PlayerFactory newPlayer = [](const std::optional<PlayerConfig> &config) -> std::unique_ptr<Player> {
    return std::make_unique<MpvPlayer>(config.value_or(PlayerConfig{}));
};

std::unique_ptr<Player> newLivePlayer(VideoMode mode)
{
    Q_UNUSED(mode);
    return newPlayer(std::nullopt);
}

PlaybackTuning tuningFor(VideoMode mode, bool live) { return PlaybackTuning::of(false, live, mode); }

QStringList applyMpv(Player &player, const PlaybackTuning &tuning)
{
    QStringList failed;
    // With MpvPlayer, a "vo" that is only stored until a view is ready counts as set, so it is not
    // listed as failed.
    for (const auto &[name, value] : tuning.options)
        if (!player.setPlayerProperty(name, value))
            failed.append(name);
    return failed;
}

VideoController *tunedController(Player &player, const PlaybackTuning &tuning)
{
    return new VideoController(&player, tuning.vo.value_or(QStringLiteral("libmpv")),
                               tuning.hwdec.value_or(QStringLiteral("auto-safe")));
}

namespace {
// Absent or non-integer text gives 0: "1920" gives 1920, "23.976" gives 0.
qint64 intText(const std::optional<QString> &t)
{
    bool ok = false;
    const qint64 v = t ? t->trimmed().toLongLong(&ok) : 0;
    return ok ? v : 0;
}
double realText(const std::optional<QString> &t)
{
    bool ok = false;
    const double v = t ? t->trimmed().toDouble(&ok) : 0;
    return ok && std::isfinite(v) ? v : 0;
}
}  // namespace

std::optional<QString> slowCheck(Player &player)
{
    try {
        const auto hwdec = player.playerProperty(QStringLiteral("hwdec-current"));
        if (!hwdec || hwdec->isEmpty())
            return std::nullopt;
        const qint64 drops = intText(player.playerProperty(QStringLiteral("frame-drop-count")));
        const qint64 decoderDrops = intText(player.playerProperty(QStringLiteral("decoder-frame-drop-count")));
        double fps = realText(player.playerProperty(QStringLiteral("container-fps")));
        if (!(fps > 0))
            fps = realText(player.playerProperty(QStringLiteral("estimated-vf-fps")));
        const QString format = player.playerProperty(QStringLiteral("video-format")).value_or(QString());
        const qint64 w = intText(player.playerProperty(QStringLiteral("video-params/w")));
        const qint64 h = intText(player.playerProperty(QStringLiteral("video-params/h")));
        // "no" with 0 + 0 drops ends here; "no" with 2 + 1 goes on, as does a hardware decoder
        // even at 0.
        if (*hwdec == QLatin1String("no") && drops + decoderDrops == 0)
            return std::nullopt;
        return slowReport(*hwdec, drops, decoderDrops, fps, format, w, h);
    } catch (...) {
        return std::nullopt;
    }
}

MediaPropertyReader propertyReader(Player *player)
{
    // The guarded pointer turns null when the player is deleted, so it is tested at each read.
    QPointer<Player> p(player);
    return [p](QString name) -> QCoro::Task<std::optional<QString>> {
        if (!p)
            co_return std::nullopt;
        co_return p->playerProperty(name);
    };
}
