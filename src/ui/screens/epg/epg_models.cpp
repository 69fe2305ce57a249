/*
 * Feeds the guide's day column and programme list to QML through keyed rows: each model names a
 * key and a getter per role, and the shared base does the list work.
 */
#include "ui/screens/epg/epg_models.h"

EpgDaysModel::EpgDaysModel(QObject *parent)
    : KeyedListModel([](const Row &r) { return r.key; },
                     {{LabelRole, "label", [](const Row &r) -> QVariant { return r.label; }},
                      {DdmmRole, "ddmm", [](const Row &r) -> QVariant { return r.ddmm; }},
                      {SelectedRole, "selected", [](const Row &r) -> QVariant { return r.selected; }},
                      {DayKeyRole, "dayKey", [](const Row &r) -> QVariant { return r.key; }}},
                     parent)
{
}

// The key is not offered as a role; it only matches rows between updates.
EpgRowsModel::EpgRowsModel(QObject *parent)
    : KeyedListModel([](const Row &r) { return r.key; },
                     {{TitleRole, "title", [](const Row &r) -> QVariant { return r.title; }},
                      {TimeRole, "time", [](const Row &r) -> QVariant { return r.time; }},
                      {LengthRole, "length", [](const Row &r) -> QVariant { return r.length; }},
                      {LiveRole, "live", [](const Row &r) -> QVariant { return r.live; }},
                      {FutureRole, "future", [](const Row &r) -> QVariant { return r.future; }},
                      {ReplayRole, "replay", [](const Row &r) -> QVariant { return r.replay; }},
                      {AutofocusRole, "autofocus", [](const Row &r) -> QVariant { return r.autofocus; }}},
                     parent)
{
}

void EpgRowsModel::update(const QList<Row> &rows, int generation)
{
    // _generation starts at -1, so a first update with generation 3 replaces the list, a second
    // with 3 is diffed, and one with 4 replaces again. Listeners to dayChanged() already find the
    // new day's rows.
    if (generation != _generation) {
        _generation = generation;
        replaceRows(rows);
        emit dayChanged();
        return;
    }
    setRows(rows);
}
