// The program's settings and user data over the persistent key-value store. Every getter reads the store
// and parses again (nothing is cached here), so a value written anywhere is seen by the next read anywhere.
// Writes change the store's in-memory copy at once; the store persists them in the background and on
// flush(). Per-list data lives under key + "@" + scope, where scope is the open list's key.
// GUI thread only: each read-modify-write runs to its end without waiting, so two never lose each other.
#pragma once

#include "app/prefs/key_value_store.h"
#include "app/prefs/watch_entry.h"
#include "core/catalog/catalog_order.h"
#include "core/json/json.h"
#include "core/live/live_url.h"
#include "core/live/stream_format.h"
#include "core/playback/video_modes.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Clock;

class AppPrefs
{
public:
    // clock gives the time saved with a history entry (the system clock when null).
    explicit AppPrefs(std::unique_ptr<KeyValueStore> store, Clock *clock = nullptr);
    // Opens the file-backed store at path (every stored value is read into memory); scope "".
    static std::unique_ptr<AppPrefs> load(const QString &path, Clock *clock = nullptr);

    const std::unique_ptr<KeyValueStore> store;
    QString scope;  // the open list's key; "" until the first list is opened

    // Writes whatever is still pending; the host calls it on quit.
    bool flush() { return store->flush(); }

    // --- Device settings ---
    QString lang() const;  // "en" or "pt"
    void setLang(const QString &lang);
    QString deviceKey() const;
    void setDeviceKey(const QString &text);
    QString playlistId() const;
    void setPlaylistId(const QString &text);
    QString loginMode() const;
    void setLoginMode(const QString &text);
    QString demoUrl() const;
    void setDemoUrl(const QString &text);
    QStringList qualityTags() const;
    void setQualityTags(const QStringList &list);
    QStringList homeLiveChannels() const;
    void setHomeLiveChannels(const QStringList &list);
    std::optional<JsonValue> homeFeatured() const;
    QString homeFeaturedLang() const;
    QDateTime homeFeaturedAt() const;  // local time; the epoch when absent
    void setHomeFeatured(const JsonValue &json, const QString &lang, const QDateTime &time);
    QString updateSnoozedVersion() const;
    QDateTime updateSnoozedAt() const;  // local time; the epoch when absent
    void setUpdateSnooze(const QString &version, const QDateTime &time);
    QString errorQueue() const;  // the queued log events as stored, or ""
    void setErrorQueue(const QString &text);
    VideoMode videoMode() const;
    void setVideoMode(VideoMode mode);
    VideoFit videoFit() const;
    void setVideoFit(VideoFit fit);
    bool grouping() const;
    void setGrouping(bool flag);
    StreamFormat streamFormat() const;
    void setStreamFormat(StreamFormat format);
    // The PIN is kept as a salted PBKDF2 hash; a PIN stored in the clear by an older version is read as
    // before and rewritten hashed. Without a usable stored PIN the default PIN of the configuration holds.
    bool parentalPinMatches(const QString &pin);
    void setParentalPin(const QString &pin);
    // Rewrites a PIN stored in the clear as its hash; true when it did.
    bool migrateParentalPin();
    CatalogOrder catalogOrder(const QString &kind) const;  // kind "movie" or "series"
    void setCatalogOrder(const QString &kind, CatalogOrder order);

    // --- Watch history (per list), newest first, at most 20 ---
    QList<WatchEntry> history() const;
    // Replaces the entry of the same item (any episode of the same series) and puts the new one first,
    // stamped now; an item past 95 % of a known duration is finished and leaves the history. A finished
    // episode given the series' following episode leaves that one in its place, from its start.
    void saveHistory(const WatchEntry &entry, const std::optional<WatchEntry> &next = std::nullopt);
    static bool isFinished(const WatchEntry &entry);  // past 95 % of a known duration
    // Removes the entry's item: with a series id, every episode of that series.
    void removeHistory(const WatchEntry &entry);
    std::optional<WatchEntry> findHistory(const QString &kind, const QString &id) const;
    std::optional<WatchEntry> findSeries(const QString &seriesId) const;  // the latest watched episode
    void clearPlaybackHistory();  // the history and the recent channels

    // --- Recent live channels (per list), newest first, at most 30 ---
    QStringList recentsLive() const;
    void addRecentLive(const QString &id);
    void removeRecentLive(const QString &id);

    // --- Favourites and hidden categories (per list); kind "live", "movie" or "series" ---
    QStringList favorites(const QString &kind) const;  // newest first
    bool isFavorite(const QString &kind, const QString &id) const;
    bool toggleFavorite(const QString &kind, const QString &id);  // true when a favourite afterwards
    QStringList hiddenCategories(const QString &kind) const;
    void setHiddenCategories(const QString &kind, const QStringList &ids);

    // --- Device-wide memories ---
    QStringList msgSeen() const;  // oldest first, the last 50
    void markSeen(const QString &id);
    QHash<QString, QString> qualityChoices() const;  // channel remember key -> variant label
    void rememberQuality(const QString &key, const QString &label);
    // The remembered working live URL forms, valid for the current stream format only.
    LiveUrlMemory liveForm() const;
    void saveLiveForm(const LiveUrlMemory &memory);

private:
    QString _s(const QString &key, const QString &def = QString()) const;
    void _setS(const QString &key, const QString &text);
    std::optional<JsonValue> _json(const QString &key) const;
    QStringList _list(const QString &key) const;
    QString _scoped(const QString &key) const;
    void _setJson(const QString &key, const JsonValue &value);
    void _setList(const QString &key, const QStringList &list);  // an empty list removes the key
    void _storeList(const QString &key, const QStringList &list);  // always stored
    void _storeHistory(const QList<WatchEntry> &entries);
    QDateTime _time(const QString &key) const;

    Clock *_clock;
};
