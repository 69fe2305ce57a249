// The settings screen's list models: the menu, a panel's choices, and the categories to hide.
#pragma once

#include "ui/models/keyed_list_model.h"
#include "ui/screens/settings/settings_rows.h"

#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SettingsMenuModel : public KeyedListModel<SettingsMenuRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the settings screen")
public:
    enum Role { KeyRole = Qt::UserRole + 1, IconRole, LabelRole, DescriptionRole, ValueRole, SelectedRole };
    explicit SettingsMenuModel(QObject *parent = nullptr);
};

// One choice of a panel: a language, a stream format, a list.
struct SettingsOptionRow
{
    QString key;
    QString label;
    bool checked = false;
    bool operator==(const SettingsOptionRow &) const = default;
};

class SettingsOptionsModel : public KeyedListModel<SettingsOptionRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the settings screen")
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, CheckedRole };
    explicit SettingsOptionsModel(QObject *parent = nullptr);
};

// The categories of one kind, in catalog order; checked (hidden) is looked up in the hidden set.
struct SettingsCategoryRow
{
    QString id;
    QString name;
    bool operator==(const SettingsCategoryRow &) const = default;
};

class SettingsCategoriesModel : public KeyedListModel<SettingsCategoryRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the settings screen")
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, CheckedRole };
    explicit SettingsCategoriesModel(QObject *parent = nullptr);
    void setHidden(QSet<QString> hidden);
    bool isHidden(const QString &id) const { return _hidden.contains(id); }

protected:
    QVariant stateValue(const SettingsCategoryRow &row, int role) const override;

private:
    QSet<QString> _hidden;
};
