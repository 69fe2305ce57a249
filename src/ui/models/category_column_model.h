// The category column of a browsing screen: the fixed entries (recent, favourites, search) and the
// categories with their counts, the lock mark of adult categories and the selected mark. Labels are
// made here, in the current language, so a view binds `label` and never tests a key.
//
//   column->setEntries({CategoryColumnModel::recent(3), CategoryColumnModel::favourites(0),
//                       {"12", "News", 40, false}, {"13", "XXX", 9, true}});
//   column->setSelected("12");
//   QML: delegate: V2Item { label: model.label; icon: model.locked ? "lock" : ""; selected: model.selected }
#pragma once

#include "ui/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

struct CategoryColumnEntry
{
    QString key;  // a category id, or one of the fixed keys
    QString name;  // a category's name; the fixed entries are labelled by the model
    int count = 0;
    bool adult = false;  // shown with the lock mark
};

struct CategoryColumnRow
{
    QString key;
    QString label;
    int count = 0;
    bool locked = false;
    bool fixed = false;
    bool operator==(const CategoryColumnRow &) const = default;
};

class CategoryColumnModel : public KeyedListModel<CategoryColumnRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen's controller")

public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, CountRole, LockedRole, FixedRole, SelectedRole };
    Q_ENUM(Role)

    static const QString recentKey;  // "#recent"
    static const QString favouritesKey;  // "#fav"
    static const QString searchKey;  // "#search"
    static bool isFixed(const QString &key) { return key.startsWith(QLatin1Char('#')); }
    static CategoryColumnEntry recent(int count) { return {recentKey, {}, count, false}; }
    static CategoryColumnEntry favourites(int count) { return {favouritesKey, {}, count, false}; }
    static CategoryColumnEntry search(int count) { return {searchKey, {}, count, false}; }
    // A fixed entry's label in the current language ("" for a category id).
    static QString fixedLabel(const QString &key);

    explicit CategoryColumnModel(QObject *parent = nullptr);

    void setEntries(QList<CategoryColumnEntry> entries);
    const QList<CategoryColumnEntry> &entries() const { return _entries; }
    void setSelected(const QString &key);
    QString selected() const { return _selected; }
    QStringList keys() const;

protected:
    QVariant stateValue(const CategoryColumnRow &row, int role) const override;

private:
    void _build();
    QList<CategoryColumnEntry> _entries;
    QString _selected;
};
