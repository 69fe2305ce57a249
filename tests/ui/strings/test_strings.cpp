// The translation lookup: its order over the three tables, placeholder filling, the shared failure texts,
// the tables themselves, and texts bound in QML that follow the language without their page being rebuilt.
// The test runs with its own default PIN and web address (see CMakeLists.txt).
#include "ui/canvas/tav_env.h"
#include "ui/strings/tav_strings.h"
#include "ui/ui_module.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Checks the text lookup from single keys through the data files to texts bound in QML. Most tests
// are driven by data: a function ending in _data fills the rows, and the one with the plain name
// checks a row at a time. The language and the TV flag are shared by the whole process, so init()
// puts them back to "pt" and no TV before each row; tests that need other values set them or pass
// them to trFor. Expected texts and key counts are written out here, so a change to the tables has
// to be made here too.
Q_DECLARE_METATYPE(TrArgs)

namespace {

// Must equal the web address this test is built with, since both panel hint rows expect their text
// to end with it.
const QString kWeb = QStringLiteral("https://lists.example.test/add");

// Gives the resource path of one table: "strings_newer" and "pt" lead to
// ":/qt/qml/Tavlo/strings/strings_newer_pt.json".
QString dataFile(const char *stem, const char *lang)
{
    return QStringLiteral(":/qt/qml/Tavlo/strings/%1_%2.json").arg(QLatin1String(stem), QLatin1String(lang));
}

// Returns the markers sorted and with repeats kept, so two texts compare equal when they use the
// same markers equally often, in whatever order. Both "{n} of {m}" and "{m}: {n}" give {m}, {n}.
// Names with digits or capitals do not match the pattern and are not compared.
QStringList placeholdersOf(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\{@?[a-z_]+\\}"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// Returns which of four endings the text has, or an empty string for none of them. Three typed
// dots count as ".", so they do not agree with the single character "…" in the other language.
QString ending(const QString &text)
{
    for (const QString &end : {QStringLiteral("…"), QStringLiteral("."), QStringLiteral("?"), QStringLiteral(":")})
        if (text.endsWith(end))
            return end;
    return {};
}

}  // namespace

class TestStrings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Strings::setLang(QStringLiteral("pt"));
        TavEnv::instance()->setTvDevice(false);
    }

    // The rows fix the order of the lookup. Away from a TV the special wording wins over the base
    // text; on a TV it is passed over. A key found in no table is returned as it is.
    void lookupOrder_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("non-TV wording, en") << "en" << false << "network_text"
                                            << "This device could not reach the server.";
        QTest::newRow("TV keeps the base, en") << "en" << true << "network_text"
                                               << "The TV could not reach the server.";
        QTest::newRow("non-TV wording, pt") << "pt" << false << "network_step1"
                                            << "Confira o Wi-Fi ou os dados móveis.";
        QTest::newRow("TV keeps the base, pt") << "pt" << true << "network_step1"
                                               << "Confira o cabo de rede ou o Wi-Fi da TV.";
        QTest::newRow("newer key") << "en" << false << "fl_back"
                                   << "Back";
        QTest::newRow("newer key, TV") << "pt" << true << "fl_back"
                                       << "Voltar";
        QTest::newRow("base key") << "en" << false << "retry"
                                  << "Try again";
        QTest::newRow("unknown key") << "en" << false << "no_such_key"
                                     << "no_such_key";
        QTest::newRow("empty key") << "pt" << false << ""
                                   << "";
        // Only the base table falls back to Portuguese for a language that has no tables: "retry"
        // still gets a text here, while the newer key "fl_back" in the next row comes back as
        // itself.
        QTest::newRow("other language: Portuguese base") << "xx" << false << "retry"
                                                         << "Tentar novamente";
        QTest::newRow("other language: newer key as itself") << "xx" << false << "fl_back"
                                                             << "fl_back";
        // The TV wording is expected although the flag is false. There is no non-TV table for
        // "xx", and the fallback goes to the Portuguese base text, not to the Portuguese non-TV
        // wording.
        QTest::newRow("other language: no non-TV map") << "xx" << false << "network_text"
                                                       << "A TV não conseguiu falar com o servidor.";
    }

    void lookupOrder()
    {
        QFETCH(QString, lang);
        QFETCH(bool, tv);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Strings::setLang(lang);
        TavEnv::instance()->setTvDevice(tv);
        QCOMPARE(Strings::tr(key), expected);
        // The same question with the language and the flag passed in rather than read from the
        // shared state; both ways have to agree.
        QCOMPARE(Strings::trFor(lang, tv, key), expected);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<TrArgs>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two, en") << "en"
                                 << "n_of_m" << TrArgs{{"n", 3}, {"m", 10}} << "3 of 10";
        QTest::newRow("two, pt") << "pt"
                                 << "n_of_m" << TrArgs{{"n", 3}, {"m", 10}} << "3 de 10";
        QTest::newRow("argument not in the text") << "en"
                                                  << "retry" << TrArgs{{"n", 3}} << "Try again";
        QTest::newRow("placeholder without argument") << "en"
                                                      << "n_of_m" << TrArgs{{"n", 3}} << "3 of {m}";
        // An argument that is present but has no value fills its marker with nothing. That differs
        // from the row above, where the argument is missing and the marker stays.
        QTest::newRow("absent value") << "en"
                                      << "n_of_m" << TrArgs{{"n", QVariant()}, {"m", 10}} << " of 10";
        // Arguments are filled one after another, in the order given, into the text as changed so
        // far. Here "{n} of {m}" becomes "{m} of {m}", and then m = 10 replaces both.
        QTest::newRow("value holds a later placeholder") << "en"
                                                         << "n_of_m" << TrArgs{{"n", "{m}"}, {"m", 10}} << "10 of 10";
        // The text put in for n is not searched again for n, so a value that holds its own marker
        // cannot loop.
        QTest::newRow("value holds its own placeholder") << "en"
                                                         << "n_of_m" << TrArgs{{"n", "{n}"}, {"m", 10}} << "{n} of 10";
        // The marker {n} arrives after n has had its turn, so it stays in the result.
        QTest::newRow("value holds an earlier placeholder") << "en"
                                                            << "n_of_m" << TrArgs{{"n", 3}, {"m", "{n}"}} << "3 of {n}";
        QTest::newRow("typographic quotes kept") << "pt"
                                                 << "results_for" << TrArgs{{"q", "Ação"}} << "Resultados para “Ação”";
        // The unknown key comes back as its own text and is filled after that, so "{x} left" with
        // x = 5 gives "5 left".
        QTest::newRow("unknown key still filled") << "en"
                                                  << "{x} left" << TrArgs{{"x", 5}} << "5 left";
    }

    void placeholders()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(TrArgs, args);
        QFETCH(QString, expected);
        Strings::setLang(lang);
        QCOMPARE(Strings::tr(key, args), expected);
    }

    void everyOccurrenceReplaced()
    {
        // Calls the filling step directly, with no lookup before it. Both {a} markers are
        // replaced, and {b} stays because it has no argument.
        QCOMPARE(Strings::fill(QStringLiteral("{a}-{a}-{b}"), {{"a", 1}}), QStringLiteral("1-1-{b}"));
    }

    // These texts contain the default PIN or the web address although the caller passes no
    // argument for them. The expected values hold 4821 and kWeb, so they have to change together
    // with the settings of the test build.
    void textsFromSettings_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("panel hint, en") << "en"
                                        << "panel_hint"
                                        << "Reseller panel: " + kWeb;
        QTest::newRow("panel hint, pt") << "pt"
                                        << "panel_hint"
                                        << "Painel da revenda: " + kWeb;
        QTest::newRow("parental panel, en") << "en"
                                            << "parental_panel"
                                            << "Adult categories ask for the PIN before opening. The default PIN is "
                                               "4821: change it to your own.";
        QTest::newRow("forgot confirm, pt") << "pt"
                                            << "forgot_pin_confirm"
                                            << "Confirmar: voltar para 4821";
        QTest::newRow("forgot ask, en") << "en"
                                        << "forgot_pin_ask"
                                        << "Reset the PIN to 4821? Press OK again to confirm.";
        QTest::newRow("reset done, pt") << "pt"
                                        << "pin_reset_done"
                                        << "PIN voltou para 4821.";
    }

    void textsFromSettings()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(Strings::trFor(lang, false, key), expected);
    }

    void listIssueReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty counts as invalid")
            << ""
            << "The server answered with something that is not a list. The list may have expired.";
        QTest::newRow("down") << "down"
                              << "The list server did not respond. The list may have expired.";
        QTest::newRow("refused") << "refused"
                                 << "The list rejected the username or password. The list may have expired.";
        // This text stands by itself, while the other three end by saying that the list may have
        // expired, which would say the same thing twice here.
        QTest::newRow("expired alone") << "expired"
                                       << "The list is expired or blocked on the server.";
    }

    void listIssueReason()
    {
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        // The function under test takes no language and reads the shared one, which init() has
        // left at "pt".
        Strings::setLang(QStringLiteral("en"));
        QCOMPARE(listIssueReasonText(reason), expected);
    }

    // The kind of video matters just when the device is known to be online: the titles for offline
    // and for unknown are the same for live and on demand.
    void playError_data()
    {
        QTest::addColumn<int>("online");  // -1 unknown
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");  // empty: none
        QTest::newRow("offline, live") << 0 << true << "Sem conexão com a internet"
                                       << "Confira o Wi-Fi ou o cabo de rede e escolha Tentar novamente.";
        QTest::newRow("offline, on demand") << 0 << false << "Sem conexão com a internet"
                                            << "Confira o Wi-Fi ou o cabo de rede e escolha Tentar novamente.";
        QTest::newRow("online, live")
            << 1 << true << "Este canal está indisponível agora"
            << "O aparelho está conectado, mas o servidor da lista não entregou. Tente de novo em instantes.";
        QTest::newRow("online, on demand")
            << 1 << false << "Este vídeo está indisponível agora"
            << "O aparelho está conectado, mas o servidor da lista não entregou. Tente de novo em instantes.";
        QTest::newRow("unknown, live") << -1 << true << "Não foi possível reproduzir este vídeo"
                                       << "";
        QTest::newRow("unknown, on demand") << -1 << false << "Não foi possível reproduzir este vídeo"
                                            << "";
    }

    void playError()
    {
        QFETCH(int, online);
        QFETCH(bool, live);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        // Turns the column back into three states: -1 gives no value, 0 gives false and 1 gives
        // true. False and unknown must stay apart, because false leads to the offline title with a
        // hint, and unknown to a general title without one.
        const std::optional<bool> state = online < 0 ? std::nullopt : std::optional<bool>(online == 1);
        QCOMPARE(playErrorTitle(live, state), title);
        const std::optional<QString> got = playErrorHint(state);
        // Compares whether there is a hint at all, so an empty text returned in place of no hint
        // fails on the rows for unknown.
        QCOMPARE(got.has_value(), !hint.isEmpty());
        if (got)
            QCOMPARE(*got, hint);
    }

    void tablesAgree_data()
    {
        QTest::addColumn<int>("table");
        // The exact size of the table in each language. Adding or removing a key means changing
        // the number here as well.
        QTest::addColumn<int>("keys");
        QTest::newRow("non-TV wordings") << int(Strings::Table::nonTv) << 3;
        QTest::newRow("newer keys") << int(Strings::Table::newer) << 101;
        QTest::newRow("base table") << int(Strings::Table::base) << 228;
    }

    // Both languages of a table hold the same keys with the same placeholders and the same kind of ending
    // (a sentence in one language is a sentence in the other); no text is empty.
    void tablesAgree()
    {
        QFETCH(int, table);
        QFETCH(int, keys);
        const auto *pt = Strings::table(Strings::Table(table), QStringLiteral("pt"));
        const auto *en = Strings::table(Strings::Table(table), QStringLiteral("en"));
        // table() returns a null pointer for a language it does not have, so both are checked
        // before they are read.
        QVERIFY(pt && en);
        QCOMPARE(pt->size(), keys);
        // Since both sizes are the same, finding each Portuguese key in the English table proves
        // that the key sets are equal; no loop in the other direction is needed.
        QCOMPARE(en->size(), keys);
        for (auto it = pt->begin(); it != pt->end(); ++it) {
            const QString &key = it.key();
            QVERIFY2(en->contains(key), qPrintable(key + " has no English text"));
            const QString &p = it.value();
            const QString &e = en->value(key);
            QVERIFY2(!p.trimmed().isEmpty() && !e.trimmed().isEmpty(), qPrintable(key + " is empty"));
            QVERIFY2(placeholdersOf(p) == placeholdersOf(e), qPrintable(key + ": placeholders differ"));
            QVERIFY2(ending(p) == ending(e), qPrintable(key + ": " + e + " / " + p));
            // Markers that begin with "{@" are filled from the settings and not from a caller's
            // arguments, so they must be gone by the time table() hands out the text.
            QVERIFY2(!p.contains(QLatin1String("{@")) && !e.contains(QLatin1String("{@")),
                     qPrintable(key + " keeps a setting's marker"));
        }
    }

    // A key may not stand in both the newer and the base table, as one of its two texts would then
    // hide the other. A non-TV wording needs a base text, because a TV passes over the non-TV
    // table. The Portuguese tables are enough here, since tablesAgree shows that the English ones
    // hold the same keys.
    void tablesPartition()
    {
        const auto *base = Strings::table(Strings::Table::base, QStringLiteral("pt"));
        const auto *newer = Strings::table(Strings::Table::newer, QStringLiteral("pt"));
        const auto *nonTv = Strings::table(Strings::Table::nonTv, QStringLiteral("pt"));
        QVERIFY(base && newer && nonTv);
        for (auto it = newer->begin(); it != newer->end(); ++it)
            QVERIFY2(!base->contains(it.key()), qPrintable(it.key() + " stands in two tables"));
        for (auto it = nonTv->begin(); it != nonTv->end(); ++it)
            QVERIFY2(base->contains(it.key()), qPrintable(it.key() + " has no base text for TVs"));
        // The Portuguese text that lookupOrder expects for "xx" comes from the lookup itself;
        // asking for the table directly gives no fallback.
        QVERIFY(!Strings::table(Strings::Table::base, QStringLiteral("xx")));
    }

    // Every key the screens, dialogs and session outcomes ask for is in a table.
    void everyKeyInUse()
    {
        // The environment variable has to name the folder with the key list. When it is not set,
        // the path becomes "/keys_in_use.txt" at the root of the file system.
        QFile file(qEnvironmentVariable("TAVLO_TEST_DATA") + QStringLiteral("/keys_in_use.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList keys = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Counts distinct lines, so a repeated key does not raise the number. Without this check a
        // list that was cut short would pass with fewer keys looked at.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 324);
        for (const QString &key : keys) {
            // Also takes off the carriage return that stays on each line if the file has Windows
            // line ends.
            const QString k = key.trimmed();
            // An unknown key comes back unchanged, so a text equal to its key counts as missing.
            // For the same reason no real text may be identical to its key.
            for (const char *lang : {"pt", "en"})
                QVERIFY2(Strings::trFor(QString::fromLatin1(lang), false, k) != k, qPrintable(k + " is missing"));
        }
    }

    // A key written twice in a data file would silently lose one text.
    void noKeyWrittenTwice_data()
    {
        QTest::addColumn<QString>("path");
        // Three tables in two languages make six rows, named after their files, such as
        // "strings_newer_pt".
        for (const char *stem : {"strings", "strings_newer", "strings_nontv"})
            for (const char *lang : {"pt", "en"})
                QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(QLatin1String(stem), QLatin1String(lang))))
                    << dataFile(stem, lang);
    }

    void noKeyWrittenTwice()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read as lines of text, because a JSON parser keeps one value for a repeated
        // key and the repeat could not be seen. The pattern finds a key only at the start of a
        // line, so each entry needs its own line; a second one further along is not noticed.
        static const QRegularExpression keyAt(QStringLiteral("^\\s*\"([^\"]+)\"\\s*:"));
        QSet<QString> seen;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QRegularExpressionMatch m = keyAt.match(line);
            if (!m.hasMatch())
                continue;
            QVERIFY2(!seen.contains(m.captured(1)), qPrintable(m.captured(1) + " written twice"));
            seen.insert(m.captured(1));
        }
        // Without this, a file in a layout that the pattern cannot match, such as one written on a
        // single line, would pass with no key looked at.
        QVERIFY(!seen.isEmpty());
    }

    void languageChangeIsSignalled()
    {
        QSignalSpy spy(Strings::changes(), &StringsCore::langChanged);
        // init() has already set "pt", so this call changes nothing and must stay silent; a signal
        // here would make bound texts evaluate again for no reason.
        Strings::setLang(QStringLiteral("pt"));
        QCOMPARE(spy.count(), 0);
        Strings::setLang(QStringLiteral("en"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(Strings::lang(), QStringLiteral("en"));
    }

    // Bound texts follow the language and the TV flag in place: same page, same state.
    void boundTextsFollowTheLanguage()
    {
        QQmlEngine engine;
        tavlo::ui::prepareEngine(&engine);
        QQmlComponent component(&engine);
        // The typed property stands for state that a rebuilt page would lose: it starts at 0, is
        // set to 7 further down and must still be 7 after the switch. The other properties are
        // bindings to the lookup and the failure texts, first evaluated in the "pt" and non-TV
        // state that init() leaves.
        component.setData(R"(
import QtQuick
import Tavlo
Item {
    property int typed: 0
    property string title: Strings.tr("login_title")
    property string count: Strings.tr("n_of_m", { n: 3, m: 10 })
    property string missing: Strings.tr("n_of_m", { n: 3, m: null })
    property string net: Strings.tr("network_text")
    property string reason: Strings.listIssueReasonText("")
    property string errTitle: Strings.playErrorTitle(true, false)
    property var noHint: Strings.playErrorHint(undefined)
    property string hint: Strings.playErrorHint(true)
    property string lang: Strings.lang
    Text { objectName: "label"; text: Strings.tr("retry") }
}
)",
                          QUrl(QStringLiteral("qrc:/test/Bound.qml")));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        auto *label = page->findChild<QObject *>(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(page->property("title").toString(), QStringLiteral("Entrar"));
        QCOMPARE(page->property("count").toString(), QStringLiteral("3 de 10"));
        // A null from QML is treated like the absent value in placeholders_data: the marker goes
        // and the space before it stays.
        QCOMPARE(page->property("missing").toString(), QStringLiteral("3 de "));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Tentar novamente"));
        // A missing hint may arrive in C++ as a null or as an invalid variant, and either counts
        // as none.
        QVERIFY(page->property("noHint").isNull() || !page->property("noHint").isValid());
        page->setProperty("typed", 7);

        Strings::setLang(QStringLiteral("en"));
        // The values are read straight after setLang with no event loop in between, so the
        // bindings have to be updated within that call.
        QCOMPARE(page->property("title").toString(), QStringLiteral("Sign in"));
        QCOMPARE(page->property("count").toString(), QStringLiteral("3 of 10"));
        QCOMPARE(page->property("net").toString(), QStringLiteral("This device could not reach the server."));
        QCOMPARE(page->property("reason").toString(),
                 QStringLiteral("The server answered with something that is not a list. The list may have expired."));
        QCOMPARE(page->property("errTitle").toString(), QStringLiteral("No internet connection"));
        QCOMPARE(page->property("hint").toString(),
                 QStringLiteral("The device is connected, but the list server did not deliver it. Try again in a moment."));
        QCOMPARE(page->property("lang").toString(), QStringLiteral("en"));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Try again"));
        // The pointer is the one found before the switch, which together with the kept 7 shows
        // that the page and its label were not made anew.
        QCOMPARE(page->findChild<QObject *>(QStringLiteral("label")), label);
        QCOMPARE(page->property("typed").toInt(), 7);

        // Just the flag changes here and the language stays "en", so this text has to react to the
        // flag by itself.
        TavEnv::instance()->setTvDevice(true);
        QCOMPARE(page->property("net").toString(), QStringLiteral("The TV could not reach the server."));
    }
};

// The macro creates the application object before it runs the tests; the QML engine needs one.
QTEST_MAIN(TestStrings)
#include "test_strings.moc"
