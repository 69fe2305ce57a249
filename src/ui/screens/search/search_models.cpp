#include "ui/screens/search/search_models.h"

#include <QSet>

SearchCardsModel::SearchCardsModel(QObject *parent)
    : KeyedListModel([](const SearchCard &c) { return c.key; },
                     {{KeyRole, "key", [](const SearchCard &c) -> QVariant { return c.key; }},
                      {ImageRole, "image", [](const SearchCard &c) -> QVariant { return c.image; }},
                      {TitleRole, "title", [](const SearchCard &c) -> QVariant { return c.title; }},
                      {SubtitleRole, "subtitle", [](const SearchCard &c) -> QVariant { return c.subtitle; }},
                      {MetaRole, "meta", [](const SearchCard &c) -> QVariant { return c.meta; }},
                      {RatingRole, "rating", [](const SearchCard &c) -> QVariant { return c.rating; }}},
                     parent)
{
}

SearchRowsModel::SearchRowsModel(QObject *parent)
    : KeyedListModel(
          [](const SearchRowRow &r) { return r.id; },
          {{IdRole, "rowId", [](const SearchRowRow &r) -> QVariant { return r.id; }},
           {TitleRole, "title", [](const SearchRowRow &r) -> QVariant { return r.title; }},
           {WideRole, "wide", [](const SearchRowRow &r) -> QVariant { return r.wide; }},
           {HeightRole, "rowHeight", [](const SearchRowRow &r) -> QVariant { return r.height; }},
           {CardsRole, "cards",
            [](const SearchRowRow &r) -> QVariant { return QVariant::fromValue(static_cast<QObject *>(r.cards)); }}},
          parent)
{
}

void SearchRowsModel::setSearchRows(const QList<SearchRow> &rows)
{
    QList<SearchRowRow> out;
    QSet<QString> present;
    for (const SearchRow &r : rows)
        present.insert(r.id);
    // A row without results keeps no cards for when it comes back.
    for (auto it = _cards.begin(); it != _cards.end(); ++it)
        if (!present.contains(it.key()))
            (*it)->setRows({});
    for (const SearchRow &r : rows) {
        SearchCardsModel *&cards = _cards[r.id];
        if (!cards)
            cards = new SearchCardsModel(this);
        cards->setRows(r.cards);
        out.append({r.id, r.title, r.wide, r.height, cards});
    }
    setRows(std::move(out));
}
