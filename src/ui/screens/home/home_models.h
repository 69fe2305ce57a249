// The home screen's list models: the rows, keyed by their stable id, and one card model per row, keyed by
// the item keys. Both are set as a whole and diffed, so row views and cards keep their delegates, focus
// and scroll positions through every redraw and language change.
#pragma once

#include "ui/models/keyed_list_model.h"
#include "ui/screens/home/home_rows.h"

#include <QtQml/qqmlregistration.h>

struct HomeCardRow
{
    QString key;
    HomeCard card;
    bool operator==(const HomeCardRow &) const = default;
};

class HomeCardsModel : public KeyedListModel<HomeCardRow>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ImageRole,
        TitleRole,
        SubtitleRole,
        MetaRole,
        RatingRole,
        HasProgressRole,
        ProgressRole,
        LogoModeRole,
        LiveBadgeRole,
    };
    explicit HomeCardsModel(QObject *parent = nullptr);
    void setItems(const QList<HomeItem> &items);
};

struct HomeRowRow
{
    QString id;
    QString title;
    bool wide = false;
    bool loading = false;
    bool first = false;  // the first row that has cards: its first card takes the first focus
    HomeCardsModel *cards = nullptr;  // owned by the rows model
    bool operator==(const HomeRowRow &) const = default;
};

class HomeRowsModel : public KeyedListModel<HomeRowRow>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, WideRole, LoadingRole, FirstRole, CardsRole };
    explicit HomeRowsModel(QObject *parent = nullptr);
    // The rows and, row by row, their cards; a row's card model lives as long as the screen.
    void setHomeRows(const QList<HomeRow> &rows);
    HomeCardsModel *cardsOf(const QString &rowId) const { return _cards.value(rowId); }

private:
    QHash<QString, HomeCardsModel *> _cards;
};
