#include "ui/screens/live/live_models.h"

namespace {

using Row = LiveGroupPtr;

}  // namespace

LiveChannelsModel::LiveChannelsModel(QObject *parent)
    : KeyedListModel(
          [](const Row &g) { return g->key; },
          {{KeyRole, "key", [](const Row &g) -> QVariant { return g->key; }},
           {NumberRole, "number", [](const Row &g) -> QVariant { return g->first ? g->first->number : QString(); }},
           {TitleRole, "title", [](const Row &g) -> QVariant { return g->title; }},
           {IconRole, "icon", [](const Row &g) -> QVariant { return g->icon; }},
           {InitialsRole, "initials", [](const Row &g) -> QVariant { return channelInitials(g->title); }},
           {FavoriteRole, "favorite"},
           {PlayingRole, "playing"},
           {NowTitleRole, "nowTitle"},
           {ProgressRole, "progress"}},
          parent)
{
    // The live screen reads its rows right after setting them: a category is never diffed off the thread.
    setOffThreadFrom(0);
}

void LiveChannelsModel::setGroups(const QList<LiveGroupPtr> &groups, bool newList)
{
    QList<LiveGroupPtr> wanted;
    wanted.reserve(groups.size());
    for (const auto &g : groups)
        if (g)
            wanted.append(g);
    if (newList) {
        // A new list key has a list of its own that starts at its top.
        replaceRows(std::move(wanted));
        return;
    }
    setRows(std::move(wanted));
    // A kept key may stand for a new group of a refreshed catalog, with another first stream or guide.
    stateChanged({FavoriteRole, PlayingRole, NowTitleRole, ProgressRole});
}

void LiveChannelsModel::setFavorites(QSet<QString> ids)
{
    if (ids == _favorites)
        return;
    _favorites = std::move(ids);
    stateChanged({FavoriteRole});
}

void LiveChannelsModel::setPlayingKey(const QString &key)
{
    if (key == _playing)
        return;
    const int was = rowOf(_playing);
    _playing = key;
    stateChanged(was, {PlayingRole});
    stateChanged(rowOf(key), {PlayingRole});
}

void LiveChannelsModel::refreshNow() { stateChanged({NowTitleRole, ProgressRole}); }

QVariant LiveChannelsModel::stateValue(const LiveGroupPtr &g, int role) const
{
    switch (role) {
    case FavoriteRole: return g->first && _favorites.contains(g->first->id);
    case PlayingRole: return !_playing.isEmpty() && g->key == _playing;
    case NowTitleRole: return _now ? _now(*g).first : QString();
    case ProgressRole: return _now ? _now(*g).second : 0.0;
    }
    return {};
}
