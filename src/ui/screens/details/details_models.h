// The details pages' list models, each diffed by a stable key so a button or card keeps its delegate and
// its focus through every redraw (a favourite toggled, a language change, a position saved).
#pragma once

#include "ui/models/keyed_list_model.h"
#include "ui/screens/details/details_rows.h"

#include <QtQml/qqmlregistration.h>

// A button line: the page's buttons, the other versions, the cast.
class DetailsButtonsModel : public KeyedListModel<DetailsButton>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        LabelRole,
        IconRole,
        ValueRole,
        PrimaryRole,
        BusyRole,
        ActionableRole,
        HasProgressRole,
        ProgressRole,
    };
    explicit DetailsButtonsModel(QObject *parent = nullptr);
};

class DetailsPostersModel : public KeyedListModel<DetailsPoster>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { KeyRole = Qt::UserRole + 1, ImageRole, TitleRole };
    explicit DetailsPostersModel(QObject *parent = nullptr);
};

struct DetailsSeasonTab
{
    QString key;  // the season's index
    QString label;
    bool selected = false;
    bool operator==(const DetailsSeasonTab &) const = default;
};

class DetailsSeasonsModel : public KeyedListModel<DetailsSeasonTab>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, SelectedRole };
    explicit DetailsSeasonsModel(QObject *parent = nullptr);
};

class DetailsEpisodesModel : public KeyedListModel<DetailsEpisodeCard>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,
        MetaRole,
        PlotRole,
        ImageRole,
        InitialsRole,
        HasProgressRole,
        ProgressRole,
    };
    explicit DetailsEpisodesModel(QObject *parent = nullptr);
};
