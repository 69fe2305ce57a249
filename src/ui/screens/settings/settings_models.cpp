/*
 * Describes the rows of the settings lists to the keyed list model: which field identifies a row
 * and which role reads which field. The menu and option rows carry all their values themselves.
 * The category rows leave the checked state out: it comes from a set of hidden ids kept beside
 * them, so hiding a category changes the set and not the row.
 */
#include "ui/screens/settings/settings_models.h"

#include <utility>

SettingsMenuModel::SettingsMenuModel(QObject *parent)
    : KeyedListModel([](const SettingsMenuRow &r) { return r.key; },
                     {{KeyRole, "key", [](const SettingsMenuRow &r) -> QVariant { return r.key; }},
                      {IconRole, "icon", [](const SettingsMenuRow &r) -> QVariant { return r.icon; }},
                      {LabelRole, "label", [](const SettingsMenuRow &r) -> QVariant { return r.label; }},
                      {DescriptionRole, "description", [](const SettingsMenuRow &r) -> QVariant { return r.description; }},
                      {ValueRole, "value", [](const SettingsMenuRow &r) -> QVariant { return r.value; }},
                      {SelectedRole, "selected", [](const SettingsMenuRow &r) -> QVariant { return r.selected; }}},
                     parent)
{
}

SettingsOptionsModel::SettingsOptionsModel(QObject *parent)
    : KeyedListModel([](const SettingsOptionRow &r) { return r.key; },
                     {{KeyRole, "key", [](const SettingsOptionRow &r) -> QVariant { return r.key; }},
                      {LabelRole, "label", [](const SettingsOptionRow &r) -> QVariant { return r.label; }},
                      {CheckedRole, "checked", [](const SettingsOptionRow &r) -> QVariant { return r.checked; }}},
                     parent)
{
}

// The checked role has no reader because the row does not hold that value; stateValue() answers it
// from the hidden set.
SettingsCategoriesModel::SettingsCategoriesModel(QObject *parent)
    : KeyedListModel([](const SettingsCategoryRow &r) { return r.id; },
                     {{IdRole, "categoryId", [](const SettingsCategoryRow &r) -> QVariant { return r.id; }},
                      {NameRole, "name", [](const SettingsCategoryRow &r) -> QVariant { return r.name; }},
                      {CheckedRole, "checked", nullptr}},
                     parent)
{
}

void SettingsCategoriesModel::setHidden(QSet<QString> hidden)
{
    if (hidden == _hidden)
        return;
    // The new set is in place before any row is announced, since a view that reacts reads the
    // value back through stateValue(). Only rows whose state flipped are announced: from {1, 2} to
    // {2, 3}, rows 1 and 3 are, row 2 is not.
    const QSet<QString> before = std::exchange(_hidden, std::move(hidden));
    for (int row = 0; row < count(); ++row) {
        const QString &id = at(row)->id;
        if (before.contains(id) != _hidden.contains(id))
            stateChanged(row, {CheckedRole});
    }
}

QVariant SettingsCategoriesModel::stateValue(const SettingsCategoryRow &row, int role) const
{
    // Checked means hidden here. Any other role gets an invalid value, as it is read from the row
    // itself.
    return role == CheckedRole ? QVariant(_hidden.contains(row.id)) : QVariant();
}
