// The two lists of the live screen's browser: the channels of the selected list and the items of the
// category column. Both hold shared groups and categories (never record copies) and are changed by a
// diff on a stable key, so the focused row and the scroll position survive a catalog refresh.
#pragma once

#include "core/catalog/records.h"
#include "core/live/live_groups.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

// Row operations a keyed diff applies from outside the model.
class LiveRowsBase : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    void _beginRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void _endRemove() { endRemoveRows(); }
    void _beginMove(int from, int dest) { beginMoveRows({}, from, from, {}, dest); }
    void _endMove() { endMoveRows(); }
    void _beginInsert(int first, int last) { beginInsertRows({}, first, last); }
    void _endInsert() { endInsertRows(); }
};

class LiveChannelsModel : public LiveRowsBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the live screen's controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, NumberRole, TitleRole, IconRole, InitialsRole, FavoriteRole,
                PlayingRole, NowTitleRole, ProgressRole };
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

    const QList<LiveGroupPtr> &groups() const { return _groups; }
    int count() const { return int(_groups.size()); }
    Q_INVOKABLE int rowOf(const QString &key) const;
    Q_INVOKABLE QString keyAt(int row) const;
    LiveGroupPtr at(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void _rebuildRowIndex();
    QList<LiveGroupPtr> _groups;
    QHash<QString, int> _rowOf;
    QSet<QString> _favorites;  // first stream ids
    QString _playing;
    Now _now;
};

class LiveCatsModel : public LiveRowsBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the live screen's controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, CountRole, AdultRole, SelectedRole, FixedRole };
    Q_ENUM(Role)

    struct Item
    {
        QString key;  // "#recent", "#fav" or a category id
        QString name;  // a category's name; "" for the two fixed items (the view names them)
        int count = 0;
        bool adult = false;
        bool operator==(const Item &) const = default;
    };

    explicit LiveCatsModel(QObject *parent = nullptr);
    void setItems(const QList<Item> &items);
    void setSelected(const QString &key);

    const QList<Item> &items() const { return _items; }
    QStringList keys() const;
    int count() const { return int(_items.size()); }
    Q_INVOKABLE int rowOf(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Item> _items;
    QString _selected;
};
