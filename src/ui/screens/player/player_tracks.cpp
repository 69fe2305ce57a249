#include "ui/screens/player/player_tracks.h"

#include "core/playback/track_labels.h"
#include "ui/playback/video_tracks.h"
#include "ui/strings/tav_strings.h"

#include <optional>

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
}  // namespace

// --- the sheets ---------------------------------------------------------------------------------------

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

PlayerTrackRowsModel::PlayerTrackRowsModel(QObject *parent)
    : KeyedListModel([](const TrackSheetRow &r) { return QString::number(int(r.kind)) + QLatin1Char(':') + r.id; },
                     {{LabelRole, "label", [](const TrackSheetRow &r) -> QVariant { return r.label; }},
                      {CheckedRole, "checked", [](const TrackSheetRow &r) -> QVariant { return r.checked; }}},
                     parent)
{
}
