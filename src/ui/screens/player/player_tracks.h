// The on-demand player's track sheets (resolution, subtitles, audio): their rows made from the player's
// tracks, free of state, and the model the open sheet shows.
#pragma once

#include "ui/models/keyed_list_model.h"
#include "ui/playback/player.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// --- the sheets ---------------------------------------------------------------------------------------

struct TrackSheetRow
{
    TrackKind kind = TrackKind::video;
    QString id;
    QString label;
    bool checked = false;
};

struct TrackSheet
{
    QString titleKey;
    QList<TrackSheetRow> rows;
    int focusRow = 0;  // the checked row, unless the first is
    QString emptyKey;  // not empty: nothing to choose, the toast's text instead of the sheet
};

// kind: "resolution", "subtitles" or anything else for audio; forced: the subtitle ids marked forced;
// lang: "pt" or "en", for the language names.
TrackSheet trackSheet(const QString &kind, const PlayerTracks &tracks, const TrackSelection &sel,
                      const QSet<QString> &forced, const QString &lang);

// The subtitle ids worth probing for a forced mark (the pseudo-tracks left out).
QSet<QString> realSubtitleIds(const PlayerTracks &tracks);

// The resolution pill: the fixed resolution's label, the short "auto" one, or empty without resolutions.
QString resolutionPillOf(const PlayerTracks &tracks, const TrackSelection &sel);

// The open sheet's rows: label and checked, keyed by the track.
class PlayerTrackRowsModel : public KeyedListModel<TrackSheetRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the player's controller")
public:
    enum Role { LabelRole = Qt::UserRole + 1, CheckedRole };
    explicit PlayerTrackRowsModel(QObject *parent = nullptr);
};
