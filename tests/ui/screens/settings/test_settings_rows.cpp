// The settings screen's rules over plain values: which items the menu shows and what their lines say,
// the list labels, the hidden-category toggle, Back, the account panel's texts and buttons, and the
// breakpoints of the layout.
#include "ui/screens/settings/settings_rows.h"

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "ui/strings/tav_strings.h"

#include <QtTest>

namespace {
// Turns the items into their names so that a failed comparison prints readable words instead of
// bare enum values, and so that expected orders can be written as string lists.
QStringList names(const QList<SettingsItem> &items)
{
    QStringList out;
    for (SettingsItem i : items)
        out.append(settingsItemName(i));
    return out;
}
}  // namespace

// Every test here calls plain functions of settings_rows.h with values and compares the result, so
// no window or event loop is needed. Most tests come in pairs: the _data function fills a table,
// and QtTest then runs the function of the same name once per row. The shared state is the
// interface language, which is global to the process, and prefs. Both are set again by init before
// each row, so a row may change them freely.
class TestSettingsRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppPrefs> prefs;

private slots:
    // QtTest calls this before each data row, not once per function. A row that switches to
    // Portuguese or writes a key therefore leaves nothing behind for the next one. The texts
    // expected below are English unless the test itself sets another language.
    void init()
    {
        Strings::setLang(QStringLiteral("en"));
        prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>());
        // The hidden-category keys end in this scope, as in "hidden_live@list-a". Without it the
        // rows that store ids under that suffix would not be found by the value lines.
        prefs->scope = QStringLiteral("list-a");
    }

    void menuItems_data()
    {
        QTest::addColumn<int>("lists");
        QTest::addColumn<QStringList>("expected");
        const QStringList nine{"language", "parental", "hideLive", "hideMovies", "hideSeries",
                               "live",     "history",  "refresh",  "account"};
        QStringList ten = nine;
        // Index 8 is where "account" stands in the nine names, so the insertion puts "lists" there
        // and moves "account" to index 9, right after "refresh" at 7.
        ten.insert(8, QStringLiteral("lists"));
        // The entry depends on having a choice to offer: counts of 0 and 1 give the same nine
        // items, and 2 is the smallest count that adds the tenth.
        QTest::newRow("no answer") << 0 << nine;
        QTest::newRow("one list") << 1 << nine;
        QTest::newRow("two lists: between refresh and account") << 2 << ten;
        QTest::newRow("five lists") << 5 << ten;
    }

    // Compares whole lists, so a wrong order fails just as a missing or extra item does.
    void menuItems()
    {
        QFETCH(int, lists);
        QFETCH(QStringList, expected);
        QCOMPARE(names(settingsMenuItems(lists)), expected);
    }

    // Asks for the rows with video as the selected item and a video mode already stored, the case
    // in which it would be likeliest to appear. No row may carry its key, and no other row may be
    // marked selected in its place. Both the short and the long menu are tried.
    void videoIsNeverShown()
    {
        prefs->setVideoMode(VideoMode::compat);
        for (int lists : {0, 2})
            for (const SettingsMenuRow &r : settingsMenuRows(*prefs, {lists, {}}, SettingsItem::video))
                QVERIFY(r.key != QLatin1String("video") && !r.selected);
    }

    // Each row stores at most one raw text under one key and names the line the menu then shows.
    // Rows with an empty key are for items whose line is expected without anything stored.
    void valueLines_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");  // "" leaves the key absent
        QTest::addColumn<QString>("expected");
        // The language line comes from the stored key and not from the language in use: init has
        // set the texts to English, yet an absent key still reads "Português". Of the values tried
        // only "en" gives "English"; "fr" falls back to Portuguese.
        QTest::newRow("lang absent") << "language"
                                     << "lang"
                                     << ""
                                     << "Português";
        QTest::newRow("lang en") << "language"
                                 << "lang"
                                 << "en"
                                 << "English";
        QTest::newRow("lang other") << "language"
                                    << "lang"
                                    << "fr"
                                    << "Português";
        QTest::newRow("parental") << "parental"
                                  << ""
                                  << ""
                                  << "On";
        QTest::newRow("format absent") << "live"
                                       << "stream_format"
                                       << ""
                                       << "Automatic";
        QTest::newRow("format hls") << "live"
                                    << "stream_format"
                                    << "hls"
                                    << "HLS";
        QTest::newRow("format ts") << "live"
                                   << "stream_format"
                                   << "ts"
                                   << "MPEG-TS";
        // A stored format outside the known ones reads like an absent key, so an unexpected value
        // still gives the menu a meaningful line.
        QTest::newRow("format unknown") << "live"
                                        << "stream_format"
                                        << "rtmp"
                                        << "Automatic";
        // The line counts the ids in the stored JSON array: an absent key gives "None" and ["4"]
        // gives "1 hidden". Each of the three hide items reads a key of its own.
        QTest::newRow("hidden none") << "hideLive"
                                     << "hidden_live@list-a"
                                     << ""
                                     << "None";
        QTest::newRow("hidden one") << "hideMovies"
                                    << "hidden_movie@list-a"
                                    << "[\"4\"]"
                                    << "1 hidden";
        // Stale ids (no longer in any catalog) count too.
        QTest::newRow("hidden three, stale") << "hideSeries"
                                             << "hidden_series@list-a"
                                             << "[\"gone\",\"1\",\"old\"]"
                                             << "3 hidden";
        // The id is stored under list-b while the scope is list-a, so it must not be counted.
        // Hidden categories belong to one list.
        QTest::newRow("other list's ids") << "hideLive"
                                          << "hidden_live@list-b"
                                          << "[\"1\"]"
                                          << "None";
        QTest::newRow("history") << "history"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("refresh") << "refresh"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("account") << "account"
                                 << ""
                                 << ""
                                 << "";
    }

    // The item column must hold a name that settingsItemFromName knows, because its result is
    // dereferenced directly.
    void valueLines()
    {
        QFETCH(QString, item);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // An empty column means that the key is not written at all, which is a different case from
        // storing an empty text.
        if (!stored.isEmpty())
            prefs->store->setText(key, stored);
        QCOMPARE(settingsValueLine(*settingsItemFromName(item), *prefs), expected);
    }

    // The count's words are taken from the current language at the time of the call: two stored
    // ids read "2 ocultas", and the movies, with nothing stored, read "Nenhuma".
    void valueLinesFollowTheLanguage()
    {
        Strings::setLang(QStringLiteral("pt"));
        prefs->store->setText(QStringLiteral("hidden_live@list-a"), QStringLiteral("[\"1\",\"2\"]"));
        QCOMPARE(settingsValueLine(SettingsItem::hideLive, *prefs), QStringLiteral("2 ocultas"));
        QCOMPARE(settingsValueLine(SettingsItem::hideMovies, *prefs), QStringLiteral("Nenhuma"));
    }

    // Two lists give the ten-row menu, so "lists" is at index 8 and "refresh" at 7. The
    // description of the lists row is the name passed in, while that of the language row is a
    // fixed text. The selection follows the item argument.
    void menuRowsCarryTheCurrentListName()
    {
        const QList<SettingsMenuRow> rows = settingsMenuRows(*prefs, {2, QStringLiteral("Casa")}, SettingsItem::refresh);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[8].key, QStringLiteral("lists"));
        QCOMPARE(rows[8].description, QStringLiteral("Casa"));
        QCOMPARE(rows[8].icon, QStringLiteral("list"));
        QCOMPARE(rows[7].key, QStringLiteral("refresh"));
        QVERIFY(rows[7].selected);
        QCOMPARE(rows[0].label, QStringLiteral("Language"));
        QCOMPARE(rows[0].description, QStringLiteral("App menus and messages"));
        QCOMPARE(rows[0].icon, QStringLiteral("globe"));
    }

    // The index counts from zero and the label from one, so an unnamed list at index 2 becomes
    // "Lists 3". A name, when there is one, is used alone and the index plays no part.
    void listLabels_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named") << "en"
                               << "Casa" << 0 << "Casa";
        QTest::newRow("third unnamed") << "en"
                                       << "" << 2 << "Lists 3";
        QTest::newRow("second unnamed, pt") << "pt"
                                            << "" << 1 << "Listas 2";
    }

    void listLabels()
    {
        QFETCH(QString, lang);
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, expected);
        // Must come before the label is built, since the word in front of the number depends on
        // the language.
        Strings::setLang(lang);
        QCOMPARE(settingsListLabel(PanelList{QStringLiteral("id"), QStringLiteral("http://x"), name}, index), expected);
    }

    // The result is built in the catalog's order from the ids that are hidden after the toggle,
    // whatever order they were stored in. With catalog 1, 2, 3 and stored "gone", "3", "old",
    // toggling "1" gives "1", "3": the ids outside the catalog fall out and "1" goes before "3". A
    // stored repeat also comes out once, because each catalog id is taken a single time.
    void toggledHidden_data()
    {
        QTest::addColumn<QStringList>("catalog");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected");
        const QStringList cat{"1", "2", "3"};
        QTest::newRow("hide one") << cat << QStringList() << "2" << QStringList{"2"};
        QTest::newRow("kept in catalog order") << cat << QStringList{"3"} << "1" << QStringList{"1", "3"};
        QTest::newRow("un-hide the last: empty") << cat << QStringList{"2"} << "2" << QStringList();
        QTest::newRow("stale ids dropped") << cat << QStringList{"gone", "3", "old"} << "1" << QStringList{"1", "3"};
        QTest::newRow("a repeated stored id once") << cat << QStringList{"3", "3"} << "2" << QStringList{"2", "3"};
    }

    void toggledHidden()
    {
        QFETCH(QStringList, catalog);
        QFETCH(QStringList, hidden);
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        QCOMPARE(settingsToggledHidden(catalog, hidden, id), expected);
    }

    // The first three columns decide whether the page keeps Back for itself; compact, panelOpen
    // and keyMode then decide what it does with it. The action is compared only where holds is
    // true, so in the other rows its value has no effect on the outcome.
    void back_data()
    {
        QTest::addColumn<bool>("panelHasFocus");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("panelOpen");
        QTest::addColumn<bool>("keyMode");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<int>("action");
        // The enum values travel through the table as int, a type QtTest already knows how to
        // store and print.
        const int close = int(SettingsBack::closePage), menu = int(SettingsBack::backToMenu),
                  focus = int(SettingsBack::focusMenu);
        QTest::newRow("wide, menu focused") << false << false << false << true << false << focus;
        QTest::newRow("wide, opened with the pointer, focus in the menu")
            << false << false << true << false << false << close;
        // On a wide page the input mode makes the difference: with keys, Back returns the focus to
        // the menu, and with the pointer it closes the page. In the compact layout an open panel
        // gives way to the menu in both modes.
        QTest::newRow("wide, panel focused, keys") << true << false << true << true << true << focus;
        QTest::newRow("wide, panel focused, pointer") << true << false << true << false << true << close;
        QTest::newRow("compact, panel open, keys") << true << true << true << true << true << menu;
        QTest::newRow("compact, panel open, pointer") << false << true << true << false << true << menu;
        QTest::newRow("compact, menu") << false << true << false << true << false << focus;
    }

    void back()
    {
        QFETCH(bool, panelHasFocus);
        QFETCH(bool, compact);
        QFETCH(bool, panelOpen);
        QFETCH(bool, keyMode);
        QFETCH(bool, holds);
        QFETCH(int, action);
        QCOMPARE(settingsHoldsBack(panelHasFocus, compact, panelOpen), holds);
        // An action is only asked for when the page holds Back; otherwise settingsBackAction has
        // no defined expectation here.
        if (holds)
            QCOMPARE(int(settingsBackAction(compact, panelOpen, keyMode)), action);
    }

    // Tests both sides of each limit, because the limit itself belongs to the larger layout: 1200
    // is already wide, 560 already puts the facts side by side, and 420 already fixes the head.
    void breakpoints()
    {
        QVERIFY(settingsCompact(1199));
        QVERIFY(!settingsCompact(1200));
        QVERIFY(!accountFactsSideBySide(559));
        QVERIFY(accountFactsSideBySide(560));
        QVERIFY(!accountHeadFixed(419));
        QVERIFY(accountHeadFixed(420));
    }

    // For a partner login the button is logout whether or not the list can be removed. For a
    // device login canRemove decides between removing the list and having no button.
    void accountButtons_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("canRemove");
        QTest::addColumn<int>("expected");
        QTest::newRow("partner") << int(LoginSource::partner) << false << int(AccountButton::logout);
        QTest::newRow("partner, removable") << int(LoginSource::partner) << true << int(AccountButton::logout);
        QTest::newRow("device, list with an id") << int(LoginSource::mac) << true << int(AccountButton::removeList);
        QTest::newRow("device, demonstration list") << int(LoginSource::mac) << false << int(AccountButton::none);
        QTest::newRow("demo") << int(LoginSource::demo) << false << int(AccountButton::none);
    }

    void accountButtons()
    {
        QFETCH(int, source);
        QFETCH(bool, canRemove);
        QFETCH(int, expected);
        QCOMPARE(int(accountButton(LoginSource(source), canRemove)), expected);
    }

    void platformNames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("linux") << "linux"
                               << "Linux";
        QTest::newRow("macos") << "macos"
                               << "macOS";
        QTest::newRow("firetv") << "firetv"
                                << "Fire TV";
        QTest::newRow("whaletv") << "whaletv"
                                 << "Whale OS";
        // Types that are not in the table, and an empty type, both read "Android", so that name is
        // the fallback and not a match.
        QTest::newRow("unknown") << "android"
                                 << "Android";
        QTest::newRow("empty") << ""
                               << "Android";
    }

    void platformNames()
    {
        QFETCH(QString, type);
        QFETCH(QString, expected);
        QCOMPARE(accountPlatformName(type), expected);
    }

    // The type comes from the running build, so the expected ending ties this test to a Linux
    // desktop.
    void versionNamesThisDesktop()
    {
        QCOMPARE(accountVersionText(QStringLiteral("2.0.3"), accountDesktopType()), QStringLiteral("2.0.3 · Linux"));
    }

    // The labels follow the language while the values are copied as given, so the shortened
    // address "0A:1B" also passes through unchanged.
    void copyText_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << "en"
                              << "0A:1B:2C:3D:4E:5F"
                              << "dk-1"
                              << "MAC address: 0A:1B:2C:3D:4E:5F\nDevice key: dk-1";
        // The raw values: no "Not provided" in the copy.
        QTest::newRow("no key") << "en"
                                << "0A:1B:2C:3D:4E:5F"
                                << ""
                                << "MAC address: 0A:1B:2C:3D:4E:5F\nDevice key: ";
        QTest::newRow("pt") << "pt"
                            << "0A:1B"
                            << "k"
                            << "Endereço MAC: 0A:1B\nChave do aparelho: k";
    }

    void copyText()
    {
        QFETCH(QString, lang);
        QFETCH(QString, mac);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Strings::setLang(lang);
        QCOMPARE(accountCopyText(mac, key), expected);
    }

    // The placeholder is for display only: an empty value is replaced, and anything else is
    // returned as it is.
    void missingFacts()
    {
        QCOMPARE(accountFactValue(QString()), QStringLiteral("Not provided"));
        QCOMPARE(accountFactValue(QStringLiteral("dk")), QStringLiteral("dk"));
    }

    // The comparison is exact: a shorter text that matches as far as it goes, a different last
    // character and a different case all count as unequal.
    void secrets_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << "s3cret"
                              << "s3cret" << true;
        QTest::newRow("last differs") << "s3cret"
                                      << "s3crex" << false;
        QTest::newRow("prefix") << "s3cret"
                                << "s3c" << false;
        QTest::newRow("empty typed") << ""
                                     << "s3cret" << false;
        QTest::newRow("case") << "Pass"
                              << "pass" << false;
        // QtTest reads a literal streamed into a QString column as UTF-8, so the accented letter
        // arrives as one character on both sides.
        QTest::newRow("non-ASCII") << "senhaç"
                                   << "senhaç" << true;
    }

    void secrets()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(settingsSecretEquals(a, b), equal);
    }
};

// A QCoreApplication is enough, because nothing here creates a window; the test can run without a
// display.
QTEST_GUILESS_MAIN(TestSettingsRows)
#include "test_settings_rows.moc"
