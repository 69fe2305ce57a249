// The search screen's list models: the result rows, keyed by their id, and one card model per row, keyed
// by the card keys, so a row keeps its delegates and focus while the results around it change.
#pragma once

#include "ui/models/keyed_list_model.h"
#include "ui/screens/search/search_rows.h"

#include <QHash>
#include <QtQml/qqmlregistration.h>

class SearchCardsModel : public KeyedListModel<SearchCard>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { KeyRole = Qt::UserRole + 1, ImageRole, TitleRole, SubtitleRole, MetaRole, RatingRole };
    explicit SearchCardsModel(QObject *parent = nullptr);
};

struct SearchRowRow
{
    QString id;
    QString title;
    bool wide = false;
    qreal height = 0;
    SearchCardsModel *cards = nullptr;  // owned by the rows model
    bool operator==(const SearchRowRow &) const = default;
};

class SearchRowsModel : public KeyedListModel<SearchRowRow>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, WideRole, HeightRole, CardsRole };
    explicit SearchRowsModel(QObject *parent = nullptr);
    void setSearchRows(const QList<SearchRow> &rows);
    SearchCardsModel *cardsOf(const QString &rowId) const { return _cards.value(rowId); }

private:
    QHash<QString, SearchCardsModel *> _cards;
};
