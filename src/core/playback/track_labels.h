// Readable labels for the audio and subtitle tracks of a media file, and the probe for the subtitle
// tracks that the player flags as forced. The labels come from our own tables in Portuguese and English;
// the caller passes the interface language.
#pragma once

#include "core/time/clock.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What the caller knows about a track beyond its language and title.
struct TrackExtras
{
    std::optional<int> channels;  // audio channel count
    std::optional<QString> codec;
    bool forced = false;  // known forced (subtitles only)
    bool subtitle = false;
};

// The language name with its region, in the interface language ("en" English, anything else Portuguese).
// A spelling we do not know comes back trimmed, as it came.
QString mediaLanguageName(const QString &code, const QString &uiLanguage);

// One label for the track at 0-based position index in the sheet: language (region), forced mark, what the
// title adds, codec and channel count. Never empty: falls back to "Track N" / "Faixa N".
QString mediaTrackLabel(int index, const std::optional<QString> &language, const std::optional<QString> &title,
                        const QString &uiLanguage, const TrackExtras &extras = {});

// Reads one player property by name; none when the read failed.
using MediaPropertyReader = std::function<QCoro::Task<std::optional<QString>>(QString name)>;

// The ids among subtitleIds whose tracks the player flags as forced. The whole reading has 400 ms; a
// time-out or any failed read gives the empty set, and a reading still under way stops at its next step.
QCoro::Task<QSet<QString>> mpvForcedSubtitleIds(MediaPropertyReader read, QSet<QString> subtitleIds,
                                                Clock *clock = Clock::system());
