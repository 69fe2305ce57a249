// The guide's list models: the days column and the programme list of the selected day.
#pragma once

#include "ui/models/keyed_list_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

struct EpgDayRow
{
    QString label, ddmm, key;
    bool selected = false;
    bool operator==(const EpgDayRow &) const = default;
};

struct EpgProgrammeRow
{
    QString title, time, length;
    bool live = false, future = false, replay = false, autofocus = false;
    QString key;  // the start in ms, with "#n" for the nth repeat of one start
    bool operator==(const EpgProgrammeRow &) const = default;
};

// The days column: label and date text per day, the selected mark.
class EpgDaysModel : public KeyedListModel<EpgDayRow>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { LabelRole = Qt::UserRole + 1, DdmmRole, SelectedRole, DayKeyRole };
    using Row = EpgDayRow;
    explicit EpgDaysModel(QObject *parent = nullptr);
    // Diffed by day key: kept days change in place.
    void update(const QList<Row> &rows) { setRows(rows); }
};

// The programme list of the selected day.
class EpgRowsModel : public KeyedListModel<EpgProgrammeRow>
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { TitleRole = Qt::UserRole + 1, TimeRole, LengthRole, LiveRole, FutureRole, ReplayRole, AutofocusRole };
    using Row = EpgProgrammeRow;
    explicit EpgRowsModel(QObject *parent = nullptr);
    // generation: the day shown; a new one is a list of its own, the same one is diffed by start.
    void update(const QList<Row> &rows, int generation);
signals:
    // The rows are another day's: the view makes a new list, which starts at that day's own position.
    void dayChanged();
private:
    int _generation = -1;
};
