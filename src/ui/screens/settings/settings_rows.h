// The settings screen's rules as pure functions: which menu items show and what their lines say, the
// labels of the panels' rows, what Back does, the hidden-category toggle, the account panel's texts and
// buttons, and the widths and heights at which the layout changes. Texts go through Strings::tr.
#pragma once

#include "app/session/session_enums.h"
#include "core/panel/panel_data.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AppPrefs;

// The menu items in menu order.
enum class SettingsItem {
    language,
    parental,
    hideLive,
    hideMovies,
    hideSeries,
    live,
    video,
    history,
    refresh,
    lists,
    account
};
constexpr int kSettingsItemCount = 11;

QString settingsItemName(SettingsItem item);
std::optional<SettingsItem> settingsItemFromName(const QString &name);
// "live", "movie" or "series" for the three hide items, else "".
QString settingsHideKind(SettingsItem item);

struct SettingsMenuRow
{
    QString key;  // the item's name
    QString icon;
    QString label;
    QString description;
    QString value;  // "" for none
    bool selected = false;
    bool operator==(const SettingsMenuRow &) const = default;
};

// What the menu lines read of the session besides the preferences.
struct SettingsMenuFacts
{
    int listCount = 0;  // lists in the last panel answer (0 without one)
    QString currentListName;
};

// The items the menu shows: every item in order but video (never) and lists (only with two or more lists).
QList<SettingsItem> settingsMenuItems(int listCount);
// "None", "1 hidden" or "{n} hidden" by the number of stored ids.
QString settingsHiddenLabel(int count);
// The value line of an item ("" for none).
QString settingsValueLine(SettingsItem item, const AppPrefs &prefs);
QList<SettingsMenuRow> settingsMenuRows(const AppPrefs &prefs, const SettingsMenuFacts &facts, SettingsItem selected);

// A list's label in the list choice: its name, or "Lists" and its 1-based position when it has none.
QString settingsListLabel(const PanelList &list, int index);

// The hidden ids after activating the row of id: toggled in a copy of hidden, then kept in catalog order
// (ids the catalog no longer lists are dropped).
QStringList settingsToggledHidden(const QStringList &catalogIds, const QStringList &hidden, const QString &id);

// Back: whether the page refuses the navigator's ordinary back step, and what the refused step does.
enum class SettingsBack { closePage, backToMenu, focusMenu };
bool settingsHoldsBack(bool panelHasFocus, bool compact, bool panelOpen);
SettingsBack settingsBackAction(bool compact, bool panelOpen, bool keyMode);

// Breakpoints of the layout that change what exists or where the focus goes.
constexpr qreal kSettingsWideFrom = 1200;
constexpr qreal kAccountFactsSideBySideFrom = 560;
constexpr qreal kAccountHeadFixedFrom = 420;
inline bool settingsCompact(qreal width) { return width < kSettingsWideFrom; }
inline bool accountFactsSideBySide(qreal contentWidth) { return contentWidth >= kAccountFactsSideBySideFrom; }
inline bool accountHeadFixed(qreal contentHeight) { return contentHeight >= kAccountHeadFixedFrom; }

// The account panel.
enum class AccountButton { none, logout, removeList };
AccountButton accountButton(LoginSource source, bool canRemoveList);
// The name of the platform by application type, as the version line shows it.
QString accountPlatformName(const QString &appType);
// The application type this desktop names in the version line.
QString accountDesktopType();
// "2.0.3 · Linux"
QString accountVersionText(const QString &version, const QString &appType);
// The fact's value: the text, or "Not provided" when it is empty.
QString accountFactValue(const QString &value);
// The two copied lines: labels in the current language, raw values (an empty value stays empty).
QString accountCopyText(const QString &macDisplay, const QString &deviceKey);

// Compares two secrets in time that does not depend on where they differ or on their lengths.
bool settingsSecretEquals(const QString &a, const QString &b);
