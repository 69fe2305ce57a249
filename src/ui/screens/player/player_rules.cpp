#include "ui/screens/player/player_rules.h"

#include "app/prefs/app_prefs.h"
#include "core/playback/track_labels.h"
#include "ui/playback/video_tracks.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

namespace {
bool realTrack(const PlayerTrack &t) { return t.id != QLatin1String("auto") && t.id != QLatin1String("no"); }

QList<PlayerTrack> realTracks(const QList<PlayerTrack> &tracks)
{
    QList<PlayerTrack> out;
    for (const PlayerTrack &t : tracks)
        if (realTrack(t))
            out.append(t);
    return out;
}

std::optional<QString> opt(const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }

WatchEntry entryOf(const PlayRequest &req)
{
    WatchEntry e;
    e.kind = req.kind;
    e.id = req.id;
    e.seriesId = req.seriesId;
    e.title = req.title;
    e.subtitle = req.subtitle;
    e.img = req.image;
    return e;
}
}  // namespace

// --- resume, seeking and the end ----------------------------------------------------------------------

bool resumeAsked(const std::optional<WatchEntry> &entry)
{
    return entry && entry->durMs > 0 && entry->posMs > 10'000 && entry->progress() < 0.95;
}

qint64 nudgeTarget(qint64 base, int seconds, qint64 duration)
{
    // Capped below the end first, then at 0: a stream under 2 s long must not seek before its start.
    return std::max<qint64>(0, std::min<qint64>(base + qint64(seconds) * 1000, duration - 2000));
}

qint64 scrubTarget(qreal fraction, qint64 duration)
{
    const qint64 at = qint64(qreal(duration) * std::clamp(fraction, qreal(0), qreal(1)));
    return std::max<qint64>(0, std::min<qint64>(at, duration - 2000));
}

qreal playedFraction(qint64 position, qint64 duration)
{
    if (duration < 1)
        return 0;
    return std::clamp(qreal(position) / qreal(duration), qreal(0), qreal(1));
}

bool endedShort(qint64 duration, qint64 lastGood) { return duration > 0 && lastGood > 0 && duration - lastGood > 15'000; }

bool nearTheEnd(qint64 duration, qint64 lastGood) { return duration != 0 && duration - lastGood < 15'000; }

bool canReopen(int reopens, qint64 lastGood, bool background) { return reopens < 2 && lastGood > 0 && !background; }

// --- the controls -------------------------------------------------------------------------------------

PlayerKeyDecision playerKey(int key, const PlayerControls &s)
{
    using A = PlayerKeyAction;
    if (s.resumeOpen)
        return {A::none};
    const bool hidden = !s.shown;
    switch (key) {
    case Qt::Key_MediaPause:
    case Qt::Key_MediaStop: return {s.hasPlayer && !s.failureShown && s.playing ? A::togglePlay : A::showControls};
    // X11 sends the Play/Pause key of keyboards and remotes as Play (XF86AudioPlay): Play toggles.
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause: return {s.failureShown ? A::showControls : A::togglePlay};
    case Qt::Key_AudioForward: return {A::nudge, 30};
    case Qt::Key_AudioRewind: return {A::nudge, -30};
    case Qt::Key_MediaNext:
        if (s.hasNext)
            return {A::next};
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (hidden)
            return {A::nudge, key == Qt::Key_Left ? -10 : 10};
        return {A::arm};
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return: return {hidden ? A::showControls : A::arm};
    default: break;
    }
    return {hidden ? A::none : A::arm};
}

PlayerBackAction playerBack(const PlayerControls &s)
{
    if (s.resumeOpen)
        return PlayerBackAction::nothing;
    if (!s.shown && s.nextDue)
        return PlayerBackAction::declineNext;
    if (s.shown && !s.failureShown && s.ready)
        return PlayerBackAction::hideControls;
    return PlayerBackAction::leave;
}

// --- saving and the next episode ----------------------------------------------------------------------

std::optional<WatchSave> watchSave(const PlayRequest &req, bool done, qint64 position, qint64 duration)
{
    if (duration < 1000 || req.id.isEmpty())
        return std::nullopt;
    const qint64 pos = done ? duration : position;
    if (!done && pos < 5000)
        return std::nullopt;
    WatchSave save{entryOf(req), std::nullopt};
    save.entry.posMs = pos;
    save.entry.durMs = duration;
    if (AppPrefs::isFinished(save.entry) && req.hasNext())
        if (const auto n = req.callNext())
            save.next = entryOf(*n);
    return save;
}

QString nextLabelOf(const std::optional<PlayRequest> &next)
{
    if (!next)
        return {};
    return next->subtitle.isEmpty() ? next->title : next->subtitle;
}

// --- tracks -------------------------------------------------------------------------------------------

TrackSheet trackSheet(const QString &kind, const PlayerTracks &tracks, const TrackSelection &sel,
                      const QSet<QString> &forced, const QString &lang)
{
    TrackSheet sheet;
    QList<TrackSheetRow> &rows = sheet.rows;
    if (kind == QLatin1String("resolution")) {
        sheet.titleKey = QStringLiteral("fl_resolution");
        const auto resolutions = resolutionsOf(videoTracksOf(tracks));
        const auto fixed = fixedResolution(selectedVideo(tracks, sel), resolutions);
        rows.append({TrackKind::video, QStringLiteral("auto"), Strings::tr(QStringLiteral("fl_res_auto")), !fixed});
        for (const VideoTrack &r : resolutions)
            rows.append({TrackKind::video, r.id, resolutionLabel(r), fixed && fixed->id == r.id});
    } else if (kind == QLatin1String("subtitles")) {
        sheet.titleKey = QStringLiteral("subtitles");
        const QList<PlayerTrack> subs = realTracks(tracks.subtitle);
        if (subs.isEmpty()) {
            sheet.emptyKey = QStringLiteral("no_subtitles");
            return sheet;
        }
        const bool off = sel.subtitle == QLatin1String("no") || sel.subtitle == QLatin1String("auto");
        rows.append({TrackKind::subtitle, QStringLiteral("no"), Strings::tr(QStringLiteral("subtitles_off")), off});
        for (int i = 0; i < subs.size(); ++i) {
            TrackExtras x;
            x.subtitle = true;
            x.forced = forced.contains(subs[i].id);
            rows.append({TrackKind::subtitle, subs[i].id,
                         mediaTrackLabel(i, opt(subs[i].language), opt(subs[i].title), lang, x),
                         subs[i].id == sel.subtitle});
        }
    } else {
        sheet.titleKey = QStringLiteral("audio");
        const QList<PlayerTrack> audio = realTracks(tracks.audio);
        if (audio.size() < 2) {
            sheet.emptyKey = QStringLiteral("no_audio");
            return sheet;
        }
        for (int i = 0; i < audio.size(); ++i) {
            TrackExtras x;
            if (audio[i].channels > 0)
                x.channels = audio[i].channels;
            x.codec = opt(audio[i].codec);
            const bool checked = audio[i].id == sel.audio || (sel.audio == QLatin1String("auto") && i == 0);
            rows.append({TrackKind::audio, audio[i].id,
                         mediaTrackLabel(i, opt(audio[i].language), opt(audio[i].title), lang, x), checked});
        }
    }
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].checked && sheet.focusRow == 0 && !rows[0].checked)
            sheet.focusRow = i;
    return sheet;
}

QSet<QString> realSubtitleIds(const PlayerTracks &tracks)
{
    QSet<QString> ids;
    for (const PlayerTrack &t : realTracks(tracks.subtitle))
        ids.insert(t.id);
    return ids;
}

QString resolutionPillOf(const PlayerTracks &tracks, const TrackSelection &sel)
{
    const auto resolutions = resolutionsOf(videoTracksOf(tracks));
    if (resolutions.isEmpty())
        return {};
    const auto fixed = fixedResolution(selectedVideo(tracks, sel), resolutions);
    return fixed ? resolutionLabel(*fixed) : Strings::tr(QStringLiteral("fl_res_auto_short"));
}
