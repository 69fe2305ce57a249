/*
 * Tells the shared keyed list base how each row type reaches QML: one function that gives the
 * row's key, and a table of role, name and getter. No row is built or changed here; whole lists
 * come in through setRows(). The quoted names are what delegates bind to, so renaming one breaks
 * its delegate without a C++ compile error. A new field needs a value in the header's Role enum as
 * well as an entry in the table.
 */
#include "ui/screens/details/details_models.h"

#include <QVariant>

// One row type serves three lines, and each is a separate model, so keys need to differ only
// within a line. Version rows set just the key and the label; the other roles then give the
// defaults of DetailsButton.
DetailsButtonsModel::DetailsButtonsModel(QObject *parent)
    : KeyedListModel([](const DetailsButton &r) { return r.key; },
                     {
                         {KeyRole, "key", [](const DetailsButton &r) -> QVariant { return r.key; }},
                         {LabelRole, "label", [](const DetailsButton &r) -> QVariant { return r.label; }},
                         {IconRole, "icon", [](const DetailsButton &r) -> QVariant { return r.icon; }},
                         {ValueRole, "value", [](const DetailsButton &r) -> QVariant { return r.value; }},
                         {PrimaryRole, "primary", [](const DetailsButton &r) -> QVariant { return r.primary; }},
                         {BusyRole, "busy", [](const DetailsButton &r) -> QVariant { return r.busy; }},
                         {ActionableRole, "actionable", [](const DetailsButton &r) -> QVariant { return r.actionable; }},
                         {HasProgressRole, "hasProgress", [](const DetailsButton &r) -> QVariant { return r.hasProgress; }},
                         {ProgressRole, "progress", [](const DetailsButton &r) -> QVariant { return r.progress; }},
                     },
                     parent)
{
}

// The key role reads the title's id. The title text comes from _showRelated() with its year
// already split off.
DetailsPostersModel::DetailsPostersModel(QObject *parent)
    : KeyedListModel([](const DetailsPoster &r) { return r.id; },
                     {
                         {KeyRole, "key", [](const DetailsPoster &r) -> QVariant { return r.id; }},
                         {ImageRole, "image", [](const DetailsPoster &r) -> QVariant { return r.image; }},
                         {TitleRole, "title", [](const DetailsPoster &r) -> QVariant { return r.title; }},
                     },
                     parent)
{
}

// The selection is a field of the row and not part of its key, so moving it changes the data of
// two tabs while both keep their identity.
DetailsSeasonsModel::DetailsSeasonsModel(QObject *parent)
    : KeyedListModel([](const DetailsSeasonTab &r) { return r.key; },
                     {
                         {KeyRole, "key", [](const DetailsSeasonTab &r) -> QVariant { return r.key; }},
                         {LabelRole, "label", [](const DetailsSeasonTab &r) -> QVariant { return r.label; }},
                         {SelectedRole, "selected", [](const DetailsSeasonTab &r) -> QVariant { return r.selected; }},
                     },
                     parent)
{
}

// Keyed by the episode's id and not by its place, so a card stays the same one when others come or
// go before it.
DetailsEpisodesModel::DetailsEpisodesModel(QObject *parent)
    : KeyedListModel(
          [](const DetailsEpisodeCard &r) { return r.id; },
          {
              {KeyRole, "key", [](const DetailsEpisodeCard &r) -> QVariant { return r.id; }},
              {TitleRole, "title", [](const DetailsEpisodeCard &r) -> QVariant { return r.title; }},
              {MetaRole, "meta", [](const DetailsEpisodeCard &r) -> QVariant { return r.meta; }},
              {PlotRole, "plot", [](const DetailsEpisodeCard &r) -> QVariant { return r.plot; }},
              {ImageRole, "image", [](const DetailsEpisodeCard &r) -> QVariant { return r.image; }},
              {InitialsRole, "initials", [](const DetailsEpisodeCard &r) -> QVariant { return r.initials; }},
              {HasProgressRole, "hasProgress", [](const DetailsEpisodeCard &r) -> QVariant { return r.hasProgress; }},
              {ProgressRole, "progress", [](const DetailsEpisodeCard &r) -> QVariant { return r.progress; }},
          },
          parent)
{
}
