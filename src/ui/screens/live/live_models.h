// The channel list of the live screen's browser: shared groups (never record copies) diffed by their key,
// so the focused row and the scroll position survive a catalog refresh. What plays, the favourites and the
// running programme are the model's state, announced as they change.
#pragma once

#include "core/live/live_groups.h"
#include "ui/models/keyed_list_model.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>

class LiveChannelsModel : public KeyedListModel<LiveGroupPtr>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the live screen's controller")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NumberRole,
        TitleRole,
        IconRole,
        InitialsRole,
        FavoriteRole,
        PlayingRole,
        NowTitleRole,
        ProgressRole
    };
    Q_ENUM(Role)

    // The current programme of a group: title and progress 0..1; an empty title for none.
    using Now = std::function<std::pair<QString, double>(const LiveGroup &)>;

    explicit LiveChannelsModel(QObject *parent = nullptr);

    // New rows; same-key rows are kept in place (diffed), a new list key starts over.
    void setGroups(const QList<LiveGroupPtr> &groups, bool newList);
    void setFavorites(QSet<QString> ids);
    void setPlayingKey(const QString &key);
    void setNow(Now now) { _now = std::move(now); }
    // The programme lines changed (the guide cache got new data).
    void refreshNow();

    const QList<LiveGroupPtr> &groups() const { return rows(); }
    LiveGroupPtr at(int row) const
    {
        const LiveGroupPtr *g = KeyedListModel::at(row);
        return g ? *g : nullptr;
    }

protected:
    QVariant stateValue(const LiveGroupPtr &group, int role) const override;

private:
    QSet<QString> _favorites;  // first stream ids
    QString _playing;
    Now _now;
};
