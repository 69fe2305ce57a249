// The browser's grid: the catalog's own list and the positions the selection shows, read per row (no row
// is copied out of the catalog). A new selection, filter or order is applied row by row (the rows both
// lists have change in place, the rest is one insert or remove at the end), never as a reset and never as
// a diff of up to 150,000 rows: the view keeps its cards, and the controller puts the grid at its top.
// The favourite marks and the progress bars are the model's state, changed without touching the rows.
#pragma once

#include "ui/screens/vod/vod_rows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <vector>

class VodGridModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ImageRole,
        TitleRole,
        MetaRole,
        RatingRole,
        HasProgressRole,
        ProgressRole,
        FavouriteRole
    };
    explicit VodGridModel(QObject *parent = nullptr);

    // Answers whether the rows changed (the view then starts at its top).
    bool setEntries(const VodList &list, std::vector<int> positions);
    // Ids marked as favourites and the progress of the ids with a history entry.
    void setMarks(QSet<QString> favourites, QHash<QString, double> progress);

    int count() const { return int(_rows.size()); }
    const std::vector<int> &positions() const { return _rows; }
    const VodList &list() const { return _list; }
    Q_INVOKABLE QString keyAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    VodList _list;
    std::vector<int> _rows;
    QSet<QString> _favourites;
    QHash<QString, double> _progress;
};
