/*
 * Builds the settings menu from one constant table and answers the screen's small layout, account
 * and text questions. For the menu, settingsMenuItems picks the items, facts looks up each one's
 * table row, and settingsMenuRows joins that row with the value line read from the preferences.
 * The other functions decide from their arguments alone. Nothing is remembered between calls and
 * nothing is stored here, so the caller must save a result such as the toggled hidden ids. Texts
 * are looked up at the time of the call, so rows built before a language change keep the old words
 * until they are built again.
 */
#include "ui/screens/settings/settings_rows.h"

#include "app/prefs/app_prefs.h"
#include "ui/strings/tav_strings.h"

#include <QCryptographicHash>
#include <QSet>
#include <array>

namespace {

QString tr(const char *key, const TrArgs &args = {}) { return Strings::tr(QString::fromLatin1(key), args); }

struct ItemFacts
{
    SettingsItem item;
    const char *name;
    const char *icon;
    const char *label;
    const char *description;  // null: the current list's name
};

// facts() indexes this table by the enum's number, so the rows must stand in the order of
// SettingsItem. A swapped pair still compiles but gives each item the other's name, icon and
// texts. A missing row would leave a zeroed one at the end, with a null name. A new item therefore
// needs the enum, kSettingsItemCount and this table changed together.
constexpr std::array<ItemFacts, kSettingsItemCount> kItems{{
    {SettingsItem::language, "language", "globe", "language", "language_desc"},
    {SettingsItem::parental, "parental", "lock", "parental", "parental_desc"},
    {SettingsItem::hideLive, "hideLive", "eye-off", "hide_live", "hide_desc"},
    {SettingsItem::hideMovies, "hideMovies", "eye-off", "hide_movies", "hide_desc"},
    {SettingsItem::hideSeries, "hideSeries", "eye-off", "hide_series", "hide_desc"},
    {SettingsItem::live, "live", "broadcast", "live_settings", "live_settings_desc"},
    {SettingsItem::video, "video", "film", "fl_video", "fl_video_desc"},
    {SettingsItem::history, "history", "list", "fl_history", "fl_history_desc"},
    {SettingsItem::refresh, "refresh", "refresh", "refresh", "refresh_desc"},
    {SettingsItem::lists, "lists", "list", "fl_lists", nullptr},
    {SettingsItem::account, "account", "user", "account", "account_desc"},
}};

const ItemFacts &facts(SettingsItem item) { return kItems[size_t(item)]; }

}  // namespace

QString settingsItemName(SettingsItem item) { return QString::fromLatin1(facts(item).name); }

// The match is exact, case included. An unknown or empty name gives nullopt, which the caller has
// to handle.
std::optional<SettingsItem> settingsItemFromName(const QString &name)
{
    for (const ItemFacts &f : kItems)
        if (name == QLatin1String(f.name))
            return f.item;
    return std::nullopt;
}

QString settingsHideKind(SettingsItem item)
{
    switch (item) {
    case SettingsItem::hideLive: return QStringLiteral("live");
    case SettingsItem::hideMovies: return QStringLiteral("movie");
    case SettingsItem::hideSeries: return QStringLiteral("series");
    default: return {};
    }
}

QList<SettingsItem> settingsMenuItems(int listCount)
{
    // Of the eleven items, ten remain with two or more lists and nine with one or none.
    QList<SettingsItem> out;
    for (const ItemFacts &f : kItems) {
        if (f.item == SettingsItem::video)
            continue;  // its panel is not offered on this platform
        if (f.item == SettingsItem::lists && listCount < 2)
            continue;
        out.append(f.item);
    }
    return out;
}

QString settingsHiddenLabel(int count)
{
    // A negative count reads as none, so the plural text starts at 2.
    if (count <= 0)
        return tr("hidden_none");
    if (count == 1)
        return tr("hidden_count_1");
    return tr("hidden_count", {{QStringLiteral("n"), count}});
}

QString settingsValueLine(SettingsItem item, const AppPrefs &prefs)
{
    switch (item) {
    // Every language code other than "en" shows the Portuguese label.
    case SettingsItem::language: return prefs.lang() == QLatin1String("en") ? tr("lang_en_short") : tr("lang_pt_short");
    case SettingsItem::parental: return tr("pin_on");
    case SettingsItem::hideLive:
    case SettingsItem::hideMovies:
    case SettingsItem::hideSeries:
        // Every stored id counts, also those the open catalog no longer has.
        return settingsHiddenLabel(int(prefs.hiddenCategories(settingsHideKind(item)).size()));
    // The inner default also catches the automatic format, so a format without its own case reads
    // as automatic.
    case SettingsItem::live:
        switch (prefs.streamFormat()) {
        case StreamFormat::hls: return tr("fmt_hls_short");
        case StreamFormat::ts: return tr("fmt_ts_short");
        default: return tr("fmt_auto_short");
        }
    case SettingsItem::video:
        return prefs.videoMode() == VideoMode::compat ? tr("fl_video_compat_short") : tr("fl_video_auto_short");
    default: return {};
    }
}

QList<SettingsMenuRow> settingsMenuRows(const AppPrefs &prefs, const SettingsMenuFacts &menu, SettingsItem selected)
{
    QList<SettingsMenuRow> out;
    for (SettingsItem item : settingsMenuItems(menu.listCount)) {
        const ItemFacts &f = facts(item);
        SettingsMenuRow row;
        row.key = QString::fromLatin1(f.name);
        row.icon = QString::fromLatin1(f.icon);
        row.label = tr(f.label);
        // A null description marks the row that shows the open list's name instead, and that name
        // may be empty.
        row.description = f.description ? tr(f.description) : menu.currentListName;
        row.value = settingsValueLine(item, prefs);
        row.selected = item == selected;
        out.append(row);
    }
    return out;
}

QString settingsListLabel(const PanelList &list, int index)
{
    if (!list.name.isEmpty())
        return list.name;
    return tr("fl_lists") + QLatin1Char(' ') + QString::number(index + 1);
}

QStringList settingsToggledHidden(const QStringList &catalogIds, const QStringList &hidden, const QString &id)
{
    // With catalog a, b, c, hidden c, x and id a, the set becomes c, x, a and the result is a, c:
    // x is dropped because the catalog lacks it. QSet::remove returns false for an absent id,
    // which is what turns the removal into an insertion.
    QSet<QString> set(hidden.begin(), hidden.end());
    if (!set.remove(id))
        set.insert(id);
    QStringList out;
    // An id that the catalog lists twice is still stored once, at its first place.
    QSet<QString> seen;
    for (const QString &c : catalogIds)
        if (set.contains(c) && !seen.contains(c)) {
            seen.insert(c);
            out.append(c);
        }
    return out;
}

bool settingsHoldsBack(bool panelHasFocus, bool compact, bool panelOpen) { return panelHasFocus || (compact && panelOpen); }

SettingsBack settingsBackAction(bool compact, bool panelOpen, bool keyMode)
{
    // This test comes before keyMode: in the compact layout an open panel goes back to the menu
    // for keys and pointer alike.
    if (compact && panelOpen)
        return SettingsBack::backToMenu;
    return keyMode ? SettingsBack::focusMenu : SettingsBack::closePage;
}

AccountButton accountButton(LoginSource source, bool canRemoveList)
{
    // A partner login gets the logout button whatever canRemoveList says.
    if (source == LoginSource::partner)
        return AccountButton::logout;
    return canRemoveList ? AccountButton::removeList : AccountButton::none;
}

QString accountPlatformName(const QString &appType)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("androidtv"), QStringLiteral("Android TV")},
        {QStringLiteral("firetv"), QStringLiteral("Fire TV")},
        {QStringLiteral("ios"), QStringLiteral("iOS")},
        {QStringLiteral("macos"), QStringLiteral("macOS")},
        {QStringLiteral("windows"), QStringLiteral("Windows")},
        {QStringLiteral("linux"), QStringLiteral("Linux")},
        {QStringLiteral("web"), QStringLiteral("Web")},
        {QStringLiteral("vega"), QStringLiteral("Vega OS")},
        {QStringLiteral("vidaa"), QStringLiteral("VIDAA")},
        {QStringLiteral("whaletv"), QStringLiteral("Whale OS")},
        {QStringLiteral("titan"), QStringLiteral("Titan OS")},
        {QStringLiteral("samsung"), QStringLiteral("Samsung")},
        {QStringLiteral("lg"), QStringLiteral("LG")},
    };
    // An empty or unknown type falls back to Android, and keys are matched with their case, so
    // "iOS" as a key would land here too.
    return names.value(appType, QStringLiteral("Android"));
}

QString accountDesktopType()
{
    // The panel is told "macos" (what it knows desktops by); the viewer is told the truth.
    return QStringLiteral("linux");
}

QString accountVersionText(const QString &version, const QString &appType)
{
    return version + QStringLiteral(" · ") + accountPlatformName(appType);
}

QString accountFactValue(const QString &value) { return value.isEmpty() ? tr("fl_account_missing") : value; }

QString accountCopyText(const QString &macDisplay, const QString &deviceKey)
{
    return tr("mac_address") + QStringLiteral(": ") + macDisplay + QLatin1Char('\n') + tr("device_key") +
           QStringLiteral(": ") + deviceKey;
}

bool settingsSecretEquals(const QString &a, const QString &b)
{
    // Digests of equal length, compared to the end.
    const QByteArray x = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray y = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    // Differing bits are gathered with OR, so a mismatch in an early byte can't be undone by later
    // equal ones, and the loop has no early exit. Both SHA-256 digests have 32 bytes, which lets
    // x's size bound the index into y. Two empty inputs compare equal.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}
