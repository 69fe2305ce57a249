// The user's library over the preferences: the watch history, the recent live channels, the favourites and
// the hidden categories of the open list, and the adult unlock of this run. Every write goes through here
// and announces itself: each kind of value has its own signal, emitted by the write that changed it, once,
// and not at all when the write left the value as it was. Screens listen to the signals of what they show.
//
// Reads go to the preferences every time (they cache nothing), so a value written here is seen at once.
// GUI thread only.
#pragma once

#include "app/prefs/app_prefs.h"
#include "app/prefs/watch_entry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class UserLibrary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool adultUnlocked READ adultUnlocked NOTIFY unlockChanged)

public:
    // The preferences must outlive the library.
    explicit UserLibrary(AppPrefs &prefs, QObject *parent = nullptr);

    // --- Watch history ---
    QList<WatchEntry> history() const { return _prefs.history(); }
    std::optional<WatchEntry> findHistory(const QString &kind, const QString &id) const
    {
        return _prefs.findHistory(kind, id);
    }
    std::optional<WatchEntry> findSeries(const QString &seriesId) const { return _prefs.findSeries(seriesId); }
    void saveHistory(const WatchEntry &entry, const std::optional<WatchEntry> &next = std::nullopt);
    void removeHistory(const WatchEntry &entry);
    // The history and the recent channels.
    void clearPlaybackHistory();

    // --- Recent live channels ---
    QStringList recentsLive() const { return _prefs.recentsLive(); }
    void addRecentLive(const QString &id);
    void removeRecentLive(const QString &id);

    // --- Favourites and hidden categories; kind "live", "movie" or "series" ---
    QStringList favorites(const QString &kind) const { return _prefs.favorites(kind); }
    bool isFavorite(const QString &kind, const QString &id) const { return _prefs.isFavorite(kind, id); }
    bool toggleFavorite(const QString &kind, const QString &id);  // true when a favourite afterwards
    QStringList hiddenCategories(const QString &kind) const { return _prefs.hiddenCategories(kind); }
    void setHiddenCategories(const QString &kind, const QStringList &ids);

    // --- The adult unlock (not stored: every run starts locked) ---
    bool adultUnlocked() const { return _adultUnlocked; }
    void setAdultUnlocked(bool unlocked);

    // The open list's key: every per-list value may differ under another, so each signal whose values did
    // differ is emitted.
    QString scope() const { return _prefs.scope; }
    void setScope(const QString &scope);

signals:
    void historyChanged();
    void recentsChanged();
    void favouritesChanged();
    void hiddenChanged();
    void unlockChanged();

private:
    struct _Lists
    {
        QList<WatchEntry> history;
        QStringList recents;
        QStringList favourites[3];
        QStringList hidden[3];
    };
    _Lists _read() const;
    // Emits the signal of each value that differs between before and now.
    void _announce(const _Lists &before);

    AppPrefs &_prefs;
    bool _adultUnlocked = false;
};
