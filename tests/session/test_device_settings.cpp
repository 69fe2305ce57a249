// The device settings: each write announces its own setting once, and nothing when it left the value as
// a reader sees it.
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/device_settings.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

namespace {

// Portuguese, the stream format stored as HLS, the grouping never stored (reads as on), movies in
// alphabetical order, series never stored (newest).
struct Fixture
{
    // Declared first because prefs takes its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the preferences, and settings goes before both.
    ManualClock clock;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>(), &clock};
    DeviceSettings settings{prefs};

    Fixture()
    {
        // These writes go straight to the preferences, so the settings object under test has not
        // been written to when a row starts.
        prefs.setLang(QStringLiteral("pt"));
        prefs.setStreamFormat(StreamFormat::hls);
        prefs.setCatalogOrder(QStringLiteral("movie"), CatalogOrder::alphabetical);
    }
};

using Write = std::function<void(DeviceSettings &)>;

// Maps a row's text to the write it stands for. The data function puts the same text into the
// "write" column, and a text without an entry here makes at() throw std::out_of_range.
const std::map<QString, Write> &writes()
{
    // Built once, on the first call. The lambdas capture nothing, so sharing the table between
    // rows carries no state over; each row works on its own Fixture.
    static const std::map<QString, Write> table{
        {"choose English", [](DeviceSettings &s) { s.setLang(QStringLiteral("en")); }},
        {"choose Portuguese again", [](DeviceSettings &s) { s.setLang(QStringLiteral("pt")); }},
        {"choose an unknown language", [](DeviceSettings &s) { s.setLang(QStringLiteral("fr")); }},
        {"choose the automatic format", [](DeviceSettings &s) { s.setStreamFormat(StreamFormat::automatic); }},
        {"choose the same format", [](DeviceSettings &s) { s.setStreamFormat(StreamFormat::hls); }},
        {"turn the grouping off", [](DeviceSettings &s) { s.setGrouping(false); }},
        {"turn the grouping on while on", [](DeviceSettings &s) { s.setGrouping(true); }},
        {"order movies by age", [](DeviceSettings &s) { s.setCatalogOrder(QStringLiteral("movie"), CatalogOrder::oldest); }},
        {"order movies as they are",
         [](DeviceSettings &s) { s.setCatalogOrder(QStringLiteral("movie"), CatalogOrder::alphabetical); }},
        {"order series by name",
         [](DeviceSettings &s) { s.setCatalogOrder(QStringLiteral("series"), CatalogOrder::alphabetical); }},
        {"order series as the default",
         [](DeviceSettings &s) { s.setCatalogOrder(QStringLiteral("series"), CatalogOrder::newest); }},
    };
    return table;
}

}  // namespace

class TestDeviceSettings : public QObject
{
    Q_OBJECT

private slots:
    void eachWriteAnnouncesItsOwnChange_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("announced");  // the signals emitted, each once
        QTest::addColumn<QString>("orderKind");  // the kind orderChanged names
        // The kind defaults to an empty text, which makes the test skip the check of
        // orderChanged's argument. A row that expects "order" has to pass its kind, or the
        // argument goes unchecked.
        const auto row = [](const char *write, QStringList announced, const char *kind = "") {
            QTest::newRow(write) << QString::fromLatin1(write) << announced << QString::fromLatin1(kind);
        };
        row("choose English", {"language"});
        row("choose Portuguese again", {});
        row("choose an unknown language", {});  // reads as Portuguese, as before
        row("choose the automatic format", {"format"});
        row("choose the same format", {});
        row("turn the grouping off", {"grouping"});
        // Nothing was stored for the grouping, yet it already reads as on. Storing true changes
        // the store but not what a reader gets, so no signal is expected.
        row("turn the grouping on while on", {});
        row("order movies by age", {"order"}, "movie");
        row("order movies as they are", {});
        row("order series by name", {"order"}, "series");
        row("order series as the default", {});
    }
    void eachWriteAnnouncesItsOwnChange()
    {
        QFETCH(QString, write);
        QFETCH(QStringList, announced);
        QFETCH(QString, orderKind);
        Fixture f;
        // The spies are attached after the fixture is complete, so what they count comes from the
        // one write below.
        QSignalSpy language(&f.settings, &DeviceSettings::languageChanged);
        QSignalSpy format(&f.settings, &DeviceSettings::streamFormatChanged);
        QSignalSpy grouping(&f.settings, &DeviceSettings::groupingChanged);
        QSignalSpy order(&f.settings, &DeviceSettings::orderChanged);
        writes().at(write)(f.settings);
        const std::pair<const char *, QSignalSpy *> spies[] = {
            {"language", &language}, {"format", &format}, {"grouping", &grouping}, {"order", &order}};
        // The signals a row does not name must count 0, so a stray signal fails as surely as a
        // missing one. For "order movies by age" that means order 1 and the other three 0.
        for (const auto &[name, spy] : spies)
            QVERIFY2(spy->count() == (announced.contains(QLatin1String(name)) ? 1 : 0),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(spy->count())));
        // first() needs a recorded signal. The loop above has already returned on a wrong count,
        // so a row that names both "order" and a kind has exactly one here.
        if (!orderKind.isEmpty())
            QCOMPARE(order.first().first().toString(), orderKind);
    }

    void writesReachThePreferences()
    {
        Fixture f;
        f.settings.setLang(QStringLiteral("en"));
        f.settings.setStreamFormat(StreamFormat::automatic);
        f.settings.setGrouping(false);
        f.settings.setCatalogOrder(QStringLiteral("series"), CatalogOrder::oldest);
        QCOMPARE(f.prefs.lang(), QStringLiteral("en"));
        QCOMPARE(f.prefs.streamFormat(), StreamFormat::automatic);
        QVERIFY(!f.prefs.grouping());
        QCOMPARE(f.prefs.catalogOrder(QStringLiteral("series")), CatalogOrder::oldest);
        // The order for movies still comes from the fixture: writing the order of series must not
        // touch another kind.
        QCOMPARE(f.prefs.catalogOrder(QStringLiteral("movie")), CatalogOrder::alphabetical);
        // A value written to the preferences otherwise is read at once.
        f.prefs.setGrouping(true);
        // The settings object itself last wrote false, so true shows that it follows the
        // preferences and not its own last write.
        QVERIFY(f.settings.grouping());
    }
};

QTEST_GUILESS_MAIN(TestDeviceSettings)
#include "test_device_settings.moc"
