// Programme entries of a channel's EPG on the device's clock, the questions the screens ask of them (on
// now, how far along, how long, what is on now and next) and the catch-up URL of a past programme.
#pragma once

#include "core/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

struct EpgItem
{
    QString title;  // Base64-decoded when it decodes to UTF-8, else as sent; trimmed
    QString description;  // likewise
    QDateTime start;  // local time; UTC when read from a text that carries a zone
    QDateTime end;  // of the same kind, always later than start
    QString rawStart;  // the entry's "start" text as sent, trimmed
    // The server clock offset that start was corrected by (start came from "start_timestamp"); 0 when
    // start came from a text, which is already the server's own wall-clock time.
    qint64 startOffset = 0;

    // Every entry that reads, sorted by start. offsetSeconds: server clock minus local clock.
    static QList<EpgItem> parseList(const QList<JsonObject> &entries, qint64 offsetSeconds);
    // None when either instant is missing or the end is not later than the start.
    static std::optional<EpgItem> tryParse(const JsonObject &entry, qint64 offsetSeconds);

    bool isLive(const QDateTime &at) const;  // start <= at < end
    double progress(const QDateTime &at) const;  // 0 to 1; 0 for a programme shorter than a second
    qint64 minutes() const;  // whole minutes from start to end

    // The text of a value, trimmed; and that text Base64-decoded when it decodes to UTF-8.
    static QString _s(const JsonValue &value);
    static QString _b64(const JsonValue &value);

    bool operator==(const EpgItem &) const = default;
};

// What is on at a moment: the current programme and up to three that start later.
struct EpgNowNext
{
    QList<EpgItem> next;
    std::optional<EpgItem> now;
};

// One pass over the items in their order: the last item on at `at` is the current one; later starts fill
// the following list up to 3; ended items are ignored.
EpgNowNext nowAndNext(const QList<EpgItem> &items, const QDateTime &at);

// base (one trailing "/" removed) + "/streaming/timeshift.php?username=" + user + "&password=" + password
// + "&stream=" + stream id + "&start=" + YYYY-MM-DD:HH-MM + "&duration=" + minutes; nothing is encoded.
// The start is the raw start text's own wall-clock time when it has the "YYYY-MM-DD HH:MM" shape, else
// the item's start on the server's clock. Empty when the base is not an http or https URL, so the player
// is never handed anything else.
QString catchUpUrl(const EpgItem &item, QStringView password, QStringView baseUrl, QStringView streamId, QStringView user);
