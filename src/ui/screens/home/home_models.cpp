/*
 * Presents the home rows to QML as a list of lists: the outer model has one entry per row, and
 * each entry carries a pointer to an inner model of that row's cards. Both are keyed, by row id
 * and by card key. The outer model creates the inner ones on demand and keeps them by row id, so a
 * rebuilt row goes on using the same card model.
 */
#include "ui/screens/home/home_models.h"

#include <QVariant>

// Progress reads 0.0 when a card has none, so hasProgress is what tells that apart from a real
// position at 0.
HomeCardsModel::HomeCardsModel(QObject *parent)
    : KeyedListModel(
          [](const HomeCardRow &r) { return r.key; },
          {
              {KeyRole, "key", [](const HomeCardRow &r) -> QVariant { return r.key; }},
              {ImageRole, "image", [](const HomeCardRow &r) -> QVariant { return r.card.image; }},
              {TitleRole, "title", [](const HomeCardRow &r) -> QVariant { return r.card.title; }},
              {SubtitleRole, "subtitle", [](const HomeCardRow &r) -> QVariant { return r.card.subtitle; }},
              {MetaRole, "meta", [](const HomeCardRow &r) -> QVariant { return r.card.meta; }},
              {RatingRole, "rating", [](const HomeCardRow &r) -> QVariant { return r.card.rating; }},
              {HasProgressRole, "hasProgress", [](const HomeCardRow &r) -> QVariant { return r.card.progress.has_value(); }},
              {ProgressRole, "progress", [](const HomeCardRow &r) -> QVariant { return r.card.progress.value_or(0.0); }},
              {LogoModeRole, "logoMode", [](const HomeCardRow &r) -> QVariant { return r.card.logoMode; }},
              {LiveBadgeRole, "liveBadge", [](const HomeCardRow &r) -> QVariant { return r.card.liveBadge; }},
          },
          parent)
{
}

// Only the key and the card are carried over; an item's hero and action stay with the controller,
// which finds them by key.
void HomeCardsModel::setItems(const QList<HomeItem> &items)
{
    QList<HomeCardRow> rows;
    rows.reserve(items.size());
    for (const HomeItem &i : items)
        rows.append(HomeCardRow{i.key, i.card});
    setRows(std::move(rows));
}

HomeRowsModel::HomeRowsModel(QObject *parent)
    : KeyedListModel(
          [](const HomeRowRow &r) { return r.id; },
          {
              {IdRole, "rowId", [](const HomeRowRow &r) -> QVariant { return r.id; }},
              {TitleRole, "title", [](const HomeRowRow &r) -> QVariant { return r.title; }},
              {WideRole, "wide", [](const HomeRowRow &r) -> QVariant { return r.wide; }},
              {LoadingRole, "loading", [](const HomeRowRow &r) -> QVariant { return r.loading; }},
              {FirstRole, "first", [](const HomeRowRow &r) -> QVariant { return r.first; }},
              {CardsRole, "cards", [](const HomeRowRow &r) -> QVariant { return QVariant::fromValue<QObject *>(r.cards); }},
          },
          parent)
{
}

// Row ids must be unique within the list, as two rows with one id would share a card model.
void HomeRowsModel::setHomeRows(const QList<HomeRow> &rows)
{
    QList<HomeRowRow> out;
    out.reserve(rows.size());
    bool firstSeen = false;
    for (const HomeRow &r : rows) {
        // A reference to the map's own slot: a new id yields a null entry, and the model made
        // below is stored through it.
        HomeCardsModel *&cards = _cards[r.id];
        if (!cards)
            cards = new HomeCardsModel(this);
        // Cards first: a row that comes in finds its cards in place.
        cards->setItems(r.items);
        // Marks the first row that has cards, not the top one: an empty loading row followed by
        // rows of 5 and 3 cards gives false, true, false.
        const bool first = !firstSeen && !r.items.isEmpty();
        firstSeen = firstSeen || first;
        out.append(HomeRowRow{r.id, r.title, r.wide, r.loading, first, cards});
    }
    setRows(std::move(out));
}
