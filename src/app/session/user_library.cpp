/*
 * Writes go straight to the preferences, and signals are decided by comparing what the preferences
 * return before and after, not by looking at the arguments. The single-value writes compare just
 * the list they touch, while a change of scope compares a snapshot of all of them. Signals go out
 * after the write is done, so a slot that reads back gets the new value.
 */
#include "app/session/user_library.h"

namespace {

// The position here is the index into the favourites and hidden arrays of a snapshot, so the count
// must match their size and the loop in _read.
const QString kKinds[3] = {QStringLiteral("live"), QStringLiteral("movie"), QStringLiteral("series")};

}  // namespace

UserLibrary::UserLibrary(AppPrefs &prefs, QObject *parent) : QObject(parent), _prefs(prefs) {}

UserLibrary::_Lists UserLibrary::_read() const
{
    _Lists l;
    l.history = _prefs.history();
    l.recents = _prefs.recentsLive();
    for (int i = 0; i < 3; ++i) {
        l.favourites[i] = _prefs.favorites(kKinds[i]);
        l.hidden[i] = _prefs.hiddenCategories(kKinds[i]);
    }
    return l;
}

void UserLibrary::_announce(const _Lists &before)
{
    // Read in full before the first signal, so a slot that writes in turn cannot alter the
    // remaining comparisons.
    const _Lists now = _read();
    const auto differ = [](const QStringList(&a)[3], const QStringList(&b)[3]) {
        return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    };
    if (now.history != before.history)
        emit historyChanged();
    if (now.recents != before.recents)
        emit recentsChanged();
    if (differ(now.favourites, before.favourites))
        emit favouritesChanged();
    if (differ(now.hidden, before.hidden))
        emit hiddenChanged();
}

void UserLibrary::saveHistory(const WatchEntry &entry, const std::optional<WatchEntry> &next)
{
    const QList<WatchEntry> before = _prefs.history();
    _prefs.saveHistory(entry, next);
    if (_prefs.history() != before)
        emit historyChanged();
}

void UserLibrary::removeHistory(const WatchEntry &entry)
{
    const QList<WatchEntry> before = _prefs.history();
    _prefs.removeHistory(entry);
    if (_prefs.history() != before)
        emit historyChanged();
}

void UserLibrary::clearPlaybackHistory()
{
    // Clearing changes only a list that had entries, so both flags must be taken before the call.
    const bool hadHistory = !_prefs.history().isEmpty();
    const bool hadRecents = !_prefs.recentsLive().isEmpty();
    _prefs.clearPlaybackHistory();
    if (hadHistory)
        emit historyChanged();
    if (hadRecents)
        emit recentsChanged();
}

void UserLibrary::addRecentLive(const QString &id)
{
    // List comparison respects order: going from a, b to b, a counts as a change.
    const QStringList before = _prefs.recentsLive();
    _prefs.addRecentLive(id);
    if (_prefs.recentsLive() != before)
        emit recentsChanged();
}

void UserLibrary::removeRecentLive(const QString &id)
{
    const QStringList before = _prefs.recentsLive();
    _prefs.removeRecentLive(id);
    if (_prefs.recentsLive() != before)
        emit recentsChanged();
}

bool UserLibrary::toggleFavorite(const QString &kind, const QString &id)
{
    // A toggle always changes the list: the id either joins or leaves it.
    const bool added = _prefs.toggleFavorite(kind, id);
    emit favouritesChanged();
    return added;
}

void UserLibrary::setHiddenCategories(const QString &kind, const QStringList &ids)
{
    const QStringList before = _prefs.hiddenCategories(kind);
    _prefs.setHiddenCategories(kind, ids);
    if (_prefs.hiddenCategories(kind) != before)
        emit hiddenChanged();
}

void UserLibrary::setAdultUnlocked(bool unlocked)
{
    if (_adultUnlocked == unlocked)
        return;
    _adultUnlocked = unlocked;
    emit unlockChanged();
}

void UserLibrary::setScope(const QString &scope)
{
    if (_prefs.scope == scope)
        return;
    // Must be taken before the key changes, as later reads answer for the new one. If two lists
    // share favourites but differ in history, only historyChanged follows. The adult unlock stays
    // as it is.
    const _Lists before = _read();
    _prefs.scope = scope;
    _announce(before);
}
