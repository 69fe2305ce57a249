/*
 * Checks stored preferences from the raw key up: how typed getters read good, missing and
 * malformed values, what setters write or remove, how history, recents and favourites are ordered
 * and trimmed, and how the JSON file survives damage. Most tests use a fresh in-memory store and a
 * hand-driven clock, which init() rebuilds before each function and data row; they go round
 * AppPrefs to plant or inspect raw values. The file tests use temporary folders instead, where
 * closing a scope ends one run of the program and constructing a store on the same path starts the
 * next. Pending writes must be flushed or the store destroyed before the file is examined.
 */
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "core/config/config.h"
#include "core/device/device_identity.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include <sys/stat.h>

namespace {
using Getter = std::function<QString(const AppPrefs &)>;
using Setter = std::function<void(AppPrefs &)>;
using Stored = std::optional<StoreValue>;

// Turns a list into one string so that list getters fit the same text column as the others. An
// empty list and a list holding one empty string both give "", so rows that must tell them apart
// compare lists instead.
QString joined(const QStringList &l) { return l.join(QLatin1Char('|')); }
// Milliseconds since the epoch as text, independent of the time zone; an unset time that reads as
// the epoch gives "0".
QString ms(const QDateTime &t) { return QString::number(t.toMSecsSinceEpoch()); }

// The default position is 1 % of the duration, far below the point where an item counts as
// finished, so an entry is kept unless a test passes other numbers. The title follows from the id
// ("T e1" for e1), which lets a test tell whose title ended up in the history.
WatchEntry entry(const QString &kind, const QString &id, const QString &seriesId = QString(), qint64 pos = 1000,
                 qint64 dur = 100000)
{
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = seriesId;
    e.title = QStringLiteral("T ") + id;
    e.posMs = pos;
    e.durMs = dur;
    return e;
}

// Reduces a history to "kind:id" in its stored order, newest first, such as "episode:e1". Both
// parts are needed because the same id may occur under two kinds.
QStringList ids(const QList<WatchEntry> &h)
{
    QStringList out;
    for (const WatchEntry &e : h)
        out.append(e.kind + QLatin1Char(':') + e.id);
    return out;
}

// A missing or unreadable file gives the same empty result as an empty one, so tests that care
// about existence ask for it separately.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Overwrites the file directly, past the store, which is how damaged content is planted. The
// folder must already exist, and a short write counts as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
}  // namespace

// Test data columns travel through Qt's meta type system, so the function and optional types used
// in them are declared to it.
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Stored)

class TestPrefs : public QObject
{
    Q_OBJECT

    ManualClock _clock;
    // Owns the store beneath it and holds a pointer to the clock. It is declared after _clock so
    // that it is destroyed first and never outlives the clock.
    std::unique_ptr<AppPrefs> _prefs;

    // The raw store under the fixture's preferences, for planting values no setter would write and
    // for seeing exactly what a setter wrote. The reference is valid only until init() replaces
    // _prefs.
    KeyValueStore &store() { return *_prefs->store; }

private slots:
    void init()
    {
        // A fixed wall time makes every stamp predictable; it moves only when a test advances it.
        _clock.setWallMs(1'700'000'000'000);
        _prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>(), &_clock);
    }

    // --- Device keys: defaults and parse rules ---

    void readRules_data()
    {
        QTest::addColumn<QString>("key");
        // An empty optional means that the key is absent, which is different from a key holding an
        // empty text.
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<Getter>("get");
        QTest::addColumn<QString>("expected");

        const Getter lang = [](const AppPrefs &p) { return p.lang(); };
        // Enum settings are compared through their names, so a failing row prints a word such as
        // "hls" and not a number.
        const Getter fmt = [](const AppPrefs &p) { return StreamFormatX::name(p.streamFormat()); };
        const Getter mode = [](const AppPrefs &p) { return VideoModeX::name(p.videoMode()); };
        const Getter fit = [](const AppPrefs &p) { return VideoFitX::name(p.videoFit()); };
        const Getter grouping = [](const AppPrefs &p) {
            return p.grouping() ? QStringLiteral("on") : QStringLiteral("off");
        };
        // Which of the two candidates the stored PIN lets in (the getter may rewrite a clear PIN hashed).
        const Getter pin = [](const AppPrefs &p) {
            // The getter type takes a const object, while checking a PIN may write. The cast is
            // valid because readRules() passes the fixture's own object, which is not const. The
            // candidate 4321 is tried first, and "none" means that neither PIN opens.
            auto &m = const_cast<AppPrefs &>(p);
            return m.parentalPinMatches(QStringLiteral("4321")) ? QStringLiteral("4321")
                   : m.parentalPinMatches(config::defaultPin()) ? config::defaultPin()
                                                                : QStringLiteral("none");
        };
        const Getter movieOrder = [](const AppPrefs &p) {
            return CatalogOrderX::name(p.catalogOrder(QStringLiteral("movie")));
        };
        const Getter seriesOrder = [](const AppPrefs &p) {
            return CatalogOrderX::name(p.catalogOrder(QStringLiteral("series")));
        };
        const Getter tags = [](const AppPrefs &p) { return joined(p.qualityTags()); };
        const Getter homeLive = [](const AppPrefs &p) { return joined(p.homeLiveChannels()); };
        const Getter seen = [](const AppPrefs &p) { return joined(p.msgSeen()); };
        const Getter featuredAt = [](const AppPrefs &p) { return ms(p.homeFeaturedAt()); };
        const Getter snoozedAt = [](const AppPrefs &p) { return ms(p.updateSnoozedAt()); };
        // The getter returns an optional, so "none" stands for no usable object; a kept object is
        // turned back into JSON text for the comparison.
        const Getter featured = [](const AppPrefs &p) {
            const auto j = p.homeFeatured();
            return j ? QString::fromUtf8(j->toJson()) : QStringLiteral("none");
        };
        const Getter deviceKey = [](const AppPrefs &p) { return p.deviceKey(); };
        const Getter loginMode = [](const AppPrefs &p) { return p.loginMode(); };
        const Getter queue = [](const AppPrefs &p) { return p.errorQueue(); };
        const Getter hidden = [](const AppPrefs &p) { return joined(p.hiddenCategories(QStringLiteral("live"))); };
        const auto t = [](const char *s) { return Stored(StoreValue(QString::fromUtf8(s))); };
        const Stored none;

        QTest::newRow("lang absent") << "lang" << none << lang << "pt";
        QTest::newRow("lang en") << "lang" << t("en") << lang << "en";
        // The language reads as "pt" for a wrong case, an unknown code and a value of another type
        // just as for an absent key, so a bad value never reaches the caller.
        QTest::newRow("lang EN is case-sensitive") << "lang" << t("EN") << lang << "pt";
        QTest::newRow("lang fr") << "lang" << t("fr") << lang << "pt";
        QTest::newRow("lang as a flag") << "lang" << Stored(StoreValue(true)) << lang << "pt";
        QTest::newRow("stream_format absent") << "stream_format" << none << fmt << "auto";
        // The stream format ignores case but not spaces: "HLS" and "Ts" are understood, " hls"
        // falls back to "auto". The decoder, fit and order settings below are stricter and fall
        // back on a mere difference of case.
        QTest::newRow("stream_format HLS") << "stream_format" << t("HLS") << fmt << "hls";
        QTest::newRow("stream_format Ts") << "stream_format" << t("Ts") << fmt << "ts";
        QTest::newRow("stream_format padded") << "stream_format" << t(" hls") << fmt << "auto";
        QTest::newRow("video_decoder absent") << "video_decoder" << none << mode << "auto";
        QTest::newRow("video_decoder compat") << "video_decoder" << t("compat") << mode << "compat";
        QTest::newRow("video_decoder COMPAT") << "video_decoder" << t("COMPAT") << mode << "auto";
        QTest::newRow("video_fit absent") << "video_fit" << none << fit << "original";
        QTest::newRow("video_fit stretch") << "video_fit" << t("stretch") << fit << "stretch";
        QTest::newRow("video_fit Zoom") << "video_fit" << t("Zoom") << fit << "original";
        QTest::newRow("live_grouping absent") << "live_grouping" << none << grouping << "on";
        QTest::newRow("live_grouping off") << "live_grouping" << Stored(StoreValue(false)) << grouping << "off";
        // The text "false" is not a flag. Values are not converted between types, so the default
        // "on" applies.
        QTest::newRow("live_grouping as text") << "live_grouping" << t("false") << grouping << "on";
        QTest::newRow("parental_pin absent") << "parental_pin" << none << pin << config::defaultPin();
        QTest::newRow("parental_pin set") << "parental_pin" << t("4321") << pin << "4321";
        // A stored PIN with a letter in it, or an empty one, counts as no PIN, and the default PIN
        // opens instead.
        QTest::newRow("parental_pin damaged") << "parental_pin" << t("12a4") << pin << config::defaultPin();
        QTest::newRow("parental_pin empty") << "parental_pin" << t("") << pin << config::defaultPin();
        QTest::newRow("catalog_order absent") << "catalog_order_movie" << none << movieOrder << "newest";
        QTest::newRow("catalog_order oldest") << "catalog_order_movie" << t("oldest") << movieOrder << "oldest";
        QTest::newRow("catalog_order Oldest") << "catalog_order_movie" << t("Oldest") << movieOrder << "newest";
        QTest::newRow("catalog_order series")
            << "catalog_order_series" << t("alphabetical") << seriesOrder << "alphabetical";
        QTest::newRow("quality_tags absent") << "quality_tags" << none << tags << "";
        // Members that are not strings are turned into text, not dropped: the number 1 becomes
        // "1", and null and true become the words "null" and "true".
        QTest::newRow("quality_tags mixed")
            << "quality_tags" << t("[1, \"FHD\", null, 2.5, true]") << tags << "1|FHD|null|2.5|true";
        // An object, broken JSON and a value that is not text all give an empty list. In the
        // broken case the complete first member "a" is not salvaged.
        QTest::newRow("quality_tags object") << "quality_tags" << t("{\"a\":\"b\"}") << tags << "";
        QTest::newRow("quality_tags not JSON") << "quality_tags" << t("[\"a\",") << tags << "";
        QTest::newRow("quality_tags as integer") << "quality_tags" << Stored(StoreValue(qint64(3))) << tags << "";
        QTest::newRow("home_live_channels") << "home_live_channels" << t("[\"Globo\",\"SBT\"]") << homeLive << "Globo|SBT";
        QTest::newRow("msg_seen absent") << "msg_seen" << none << seen << "";
        QTest::newRow("home_featured absent") << "home_featured" << none << featured << "none";
        QTest::newRow("home_featured not JSON") << "home_featured" << t("{oops") << featured << "none";
        QTest::newRow("home_featured kept") << "home_featured" << t("{\"movie\":[1]}") << featured << "{\"movie\":[1]}";
        QTest::newRow("home_featured_at absent") << "home_featured_at" << none << featuredAt << "0";
        QTest::newRow("home_featured_at set")
            << "home_featured_at" << Stored(StoreValue(qint64(1234567))) << featuredAt << "1234567";
        // A time is read only from an integer; the same digits stored as text give the epoch.
        QTest::newRow("home_featured_at as text") << "home_featured_at" << t("1234567") << featuredAt << "0";
        QTest::newRow("update_snoozed_at absent") << "update_snoozed_at" << none << snoozedAt << "0";
        QTest::newRow("device_key absent") << "device_key" << none << deviceKey << "";
        QTest::newRow("login_mode") << "login_mode" << t("partner") << loginMode << "partner";
        QTest::newRow("app_log_queue") << "app_log_queue" << t("[{}]") << queue << "[{}]";
        // The key is made of the kind, an "@" and the scope. With the empty scope of a fresh
        // AppPrefs nothing follows the "@".
        QTest::newRow("hidden before any list") << "hidden_live@" << t("[\"7\",\"9\"]") << hidden << "7|9";
    }

    void readRules()
    {
        QFETCH(QString, key);
        QFETCH(Stored, stored);
        QFETCH(Getter, get);
        QFETCH(QString, expected);
        // With an empty optional nothing is stored, so the getter meets a truly absent key.
        if (stored)
            store().setValue(key, *stored);
        QCOMPARE(get(*_prefs), expected);
    }

    void writeRules_data()
    {
        QTest::addColumn<Setter>("set");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Stored>("expected");  // none: the key is removed

        const auto t = [](const char *s) { return Stored(StoreValue(QString::fromUtf8(s))); };
        const Stored removed;
        // The odd 123 ms at the end show that setters keep full milliseconds; rounding to seconds
        // would fail the rows that use it.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'650'000'000'123);

        QTest::newRow("lang en") << Setter([](AppPrefs &p) { p.setLang(QStringLiteral("en")); }) << "lang" << t("en");
        // The setter cleans the value too, so "fr" and "EN" are stored as "pt" and the store never
        // holds a language the getter would reject.
        QTest::newRow("lang fr stores pt")
            << Setter([](AppPrefs &p) { p.setLang(QStringLiteral("fr")); }) << "lang" << t("pt");
        QTest::newRow("lang EN stores pt")
            << Setter([](AppPrefs &p) { p.setLang(QStringLiteral("EN")); }) << "lang" << t("pt");
        QTest::newRow("device key") << Setter([](AppPrefs &p) { p.setDeviceKey(QStringLiteral("dk")); }) << "device_key"
                                    << t("dk");
        // For these text and list settings empty means unset: the key is removed, and no empty
        // value is left behind that would have to be told apart from an absent one.
        QTest::newRow("empty device key removes")
            << Setter([](AppPrefs &p) { p.setDeviceKey(QString()); }) << "device_key" << removed;
        QTest::newRow("empty playlist id removes")
            << Setter([](AppPrefs &p) { p.setPlaylistId(QString()); }) << "playlist_id" << removed;
        QTest::newRow("demo url") << Setter([](AppPrefs &p) { p.setDemoUrl(QStringLiteral("http://d")); }) << "demo_url"
                                  << t("http://d");
        QTest::newRow("quality tags") << Setter([](AppPrefs &p) {
            p.setQualityTags({QStringLiteral("FHD"), QStringLiteral("4K")});
        }) << "quality_tags" << t("[\"FHD\",\"4K\"]");
        QTest::newRow("empty quality tags remove")
            << Setter([](AppPrefs &p) { p.setQualityTags({}); }) << "quality_tags" << removed;
        QTest::newRow("empty home channels remove")
            << Setter([](AppPrefs &p) { p.setHomeLiveChannels({}); }) << "home_live_channels" << removed;
        QTest::newRow("video mode") << Setter([](AppPrefs &p) { p.setVideoMode(VideoMode::compat); }) << "video_decoder"
                                    << t("compat");
        QTest::newRow("video fit") << Setter([](AppPrefs &p) { p.setVideoFit(VideoFit::stretch); }) << "video_fit"
                                   << t("stretch");
        QTest::newRow("grouping") << Setter([](AppPrefs &p) { p.setGrouping(false); }) << "live_grouping"
                                  << Stored(StoreValue(false));
        QTest::newRow("stream format") << Setter([](AppPrefs &p) { p.setStreamFormat(StreamFormat::automatic); })
                                       << "stream_format" << t("auto");
        QTest::newRow("catalog order") << Setter([](AppPrefs &p) {
            p.setCatalogOrder(QStringLiteral("series"), CatalogOrder::alphabetical);
        }) << "catalog_order_series" << t("alphabetical");
        QTest::newRow("empty error queue removes")
            << Setter([](AppPrefs &p) { p.setErrorQueue(QString()); }) << "app_log_queue" << removed;
        // One call writes two keys, and each row looks at one of them. The time is stored even
        // when the version is empty, while the version key is then removed.
        QTest::newRow("snooze version") << Setter([at](AppPrefs &p) { p.setUpdateSnooze(QStringLiteral("2.1.0"), at); })
                                        << "update_snoozed_version" << t("2.1.0");
        QTest::newRow("snooze time") << Setter([at](AppPrefs &p) { p.setUpdateSnooze(QString(), at); })
                                     << "update_snoozed_at" << Stored(StoreValue(qint64(1'650'000'000'123)));
        QTest::newRow("empty snooze version removes")
            << Setter([at](AppPrefs &p) { p.setUpdateSnooze(QString(), at); }) << "update_snoozed_version" << removed;
        // This setter writes three keys, the object, its language and its time, and the three rows
        // check one each.
        QTest::newRow("featured json") << Setter([at](AppPrefs &p) {
            p.setHomeFeatured(JsonObject{{QStringLiteral("a"), JsonValue(1)}}, QStringLiteral("en"), at);
        }) << "home_featured" << t("{\"a\":1}");
        QTest::newRow("featured lang") << Setter([at](AppPrefs &p) {
            p.setHomeFeatured(JsonObject{}, QStringLiteral("en"), at);
        }) << "home_featured_lang" << t("en");
        QTest::newRow("featured time") << Setter([at](AppPrefs &p) {
            p.setHomeFeatured(JsonObject{}, QStringLiteral("en"), at);
        }) << "home_featured_at" << Stored(StoreValue(qint64(1'650'000'000'123)));
        QTest::newRow("empty hidden removes")
            << Setter([](AppPrefs &p) { p.setHiddenCategories(QStringLiteral("movie"), {}); }) << "hidden_movie@" << removed;
        // The ids keep the order they were given in; sorting them would put "2" before "9" and
        // fail.
        QTest::newRow("hidden in order") << Setter([](AppPrefs &p) {
            p.setHiddenCategories(QStringLiteral("movie"), {QStringLiteral("9"), QStringLiteral("2")});
        }) << "hidden_movie@" << t("[\"9\",\"2\"]");
    }

    void writeRules()
    {
        QFETCH(Setter, set);
        QFETCH(QString, key);
        QFETCH(Stored, expected);
        // The key starts with a value so that removal can be seen. On an empty store a setter that
        // did nothing would pass each "removes" row.
        store().setText(key, QStringLiteral("before"));
        set(*_prefs);
        // The whole optional is compared, so the type counts as well as the content: the flag
        // false and the text "false" are different results.
        QCOMPARE(store().value(key), expected);
    }

    void parentalPinIsStoredHashed_data()
    {
        QTest::addColumn<QString>("clear");  // stored in the clear by an older version, or "" for a new PIN
        QTest::newRow("set") << QString();
        QTest::newRow("old clear value") << QStringLiteral("0420");
    }

    // Both ways end in the same place: a new PIN is hashed when it is set, and a clear one planted
    // in the store is replaced when it is first matched.
    void parentalPinIsStoredHashed()
    {
        QFETCH(QString, clear);
        if (clear.isEmpty())
            _prefs->setParentalPin(QStringLiteral("0420"));
        else
            store().setText(QStringLiteral("parental_pin"), clear);
        // This call has to come before the stored text is read, because in the old-value row it is
        // the match itself that replaces the digits with the hash.
        QVERIFY(_prefs->parentalPinMatches(QStringLiteral("0420")));
        const QString stored = store().text(QStringLiteral("parental_pin")).value_or(QString());
        QVERIFY2(stored.startsWith(QStringLiteral("pbkdf2-sha256$")), qPrintable(stored));
        QVERIFY(!stored.contains(QStringLiteral("0420")));
        QVERIFY(!_prefs->parentalPinMatches(QStringLiteral("0421")));
        // Once the device has its own PIN the default one no longer opens it, and neither does
        // empty input.
        QVERIFY(!_prefs->parentalPinMatches(config::defaultPin()));
        QVERIFY(!_prefs->parentalPinMatches(QString()));
        // Salted: the same PIN stored twice reads differently.
        _prefs->setParentalPin(QStringLiteral("0420"));
        // A different text for the same PIN means a new salt for each write. The check after it
        // makes sure that the rewritten value still opens.
        QVERIFY(store().text(QStringLiteral("parental_pin")).value_or(QString()) != stored);
        QVERIFY(_prefs->parentalPinMatches(QStringLiteral("0420")));
    }

    // Unlike the test above, nothing asks for the PIN between loading and flushing, so loading
    // alone has to replace the digits.
    void clearPinIsRewrittenWhenTheFileLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        // Uses the store's own serializer and writer, so the planted file has the regular format
        // and only the PIN inside it is in the old form.
        QVERIFY(FileKeyValueStore::writeAtomic(
            path, FileKeyValueStore::serialize({{QStringLiteral("parental_pin"), StoreValue(QStringLiteral("7788"))}})));
        {
            auto prefs = AppPrefs::load(path);
            QVERIFY(prefs->flush());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.contains("7788"), bytes.constData());
        // Loads the rewritten file once more: the hash that replaced the digits must still accept
        // them.
        QVERIFY(AppPrefs::load(path)->parentalPinMatches(QStringLiteral("7788")));
    }

    // A PIN an older version stored in the clear leaves no clear copy in any file of the folder once it is
    // rewritten hashed: not in the file, not in the good copy a damaged file is recovered from, not in a
    // damaged file kept aside; and a later recovery brings back the hash, not the digits.
    void clearPinLeavesNoCopy_data()
    {
        // A complete, valid file with a device address and a clear PIN. It serves as the main
        // file, as the copy, or as both.
        const QByteArray clear = FileKeyValueStore::serialize(
            {{QStringLiteral("device_mac"), StoreValue(QStringLiteral("0a:1b:2c:3d:4e:5f"))},
             {QStringLiteral("parental_pin"), StoreValue(QStringLiteral("7788"))}});
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("good");  // empty: no copy
        QTest::addColumn<bool>("recovers");  // the PIN survives the start
        QTest::newRow("file and its copy") << clear << clear << true;
        QTest::newRow("file without a copy") << clear << QByteArray() << true;
        // The main file is cut off after the PIN, so it cannot be parsed although the digits are
        // readable in it. The PIN comes back from the copy, and the digits must also go from the
        // damaged file that is kept aside.
        QTest::newRow("damaged file, clear copy") << QByteArray("{\"parental_pin\":\"7788\",\"device_") << clear << true;
        // Without a copy the PIN is lost, even though it stands in the damaged text. The spaces
        // around the colon check that the digits are found in a layout the serializer does not
        // produce.
        QTest::newRow("damaged file, no copy")
            << QByteArray("{\"device_mac\":\"0a\",\"parental_pin\" : \"7788\",") << QByteArray() << false;
        // The text ends in the middle of the digits, with no closing quote. Even the first two
        // must not remain.
        QTest::newRow("damaged inside the PIN") << QByteArray("{\"parental_pin\":\"77") << QByteArray() << false;
    }
    void clearPinLeavesNoCopy()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, good);
        QFETCH(bool, recovers);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        QVERIFY(writeBytes(path, file));
        if (!good.isEmpty())
            QVERIFY(writeBytes(path + QStringLiteral(".good"), good));
        // Looks at every file in the folder, hidden ones included. The quotes tie the digits to
        // the start or end of a value, so the same digits in the middle of a hash do not count;
        // the expression catches any PIN value that begins with a digit, which a hash with its
        // "pbkdf2" prefix does not.
        const auto noClearCopy = [&dir]() -> bool {
            static const QRegularExpression clearPin(QStringLiteral("\"parental_pin\"\\s*:\\s*\"[0-9]"));
            const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            for (const QString &name : names) {
                const QByteArray bytes = readAll(dir.filePath(name));
                if (bytes.contains("7788\"") || bytes.contains("\"77") ||
                    clearPin.match(QString::fromUtf8(bytes)).hasMatch()) {
                    // Names the offending file and prints its content, since the caller reports
                    // only that the check failed.
                    qWarning("%s: %s", qPrintable(name), bytes.constData());
                    return false;
                }
            }
            return true;
        };
        {
            auto prefs = AppPrefs::load(path);
            QCOMPARE(prefs->parentalPinMatches(QStringLiteral("7788")), recovers);
            // Writes are delayed, so the folder is examined only after a flush. Looking earlier
            // could find the old file still in place.
            QVERIFY(prefs->flush());
            QVERIFY(noClearCopy());
        }
        // The next damage recovers from the copy this run left.
        QVERIFY(writeBytes(path, QByteArray("{\"device_mac\":")));
        {
            auto prefs = AppPrefs::load(path);
            // The expectation is the same as in the first run: where the PIN was recovered, the
            // copy now holds its hash and 7788 still opens; where it was lost, it stays lost.
            QCOMPARE(prefs->parentalPinMatches(QStringLiteral("7788")), recovers);
            QVERIFY(prefs->flush());
        }
        // Checked again after the store is destroyed, so that anything written on closing is
        // covered too.
        QVERIFY(noClearCopy());
    }

    // The value carries the hash prefix but is broken behind it. It counts as no PIN, so the
    // default one opens, and the stored text is not mistaken for a clear PIN that could be typed
    // in.
    void damagedHashFallsBackToTheDefault()
    {
        store().setText(QStringLiteral("parental_pin"), QStringLiteral("pbkdf2-sha256$60000$%%$AAAA"));
        QVERIFY(_prefs->parentalPinMatches(config::defaultPin()));
        QVERIFY(!_prefs->parentalPinMatches(QStringLiteral("pbkdf2-sha256$60000$%%$AAAA")));
    }

    void valuesSurviveTheirGetters()
    {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'650'000'000'123);
        // The number is given as a real and must come back as 7.0. Turning it into the integer 7
        // would change the text of the object.
        _prefs->setHomeFeatured(JsonObject{{QStringLiteral("movie"), JsonArray{JsonValue(7.0)}}}, QStringLiteral("pt"), at);
        QCOMPARE(QString::fromUtf8(_prefs->homeFeatured()->toJson()), QStringLiteral("{\"movie\":[7.0]}"));
        QCOMPARE(_prefs->homeFeaturedLang(), QStringLiteral("pt"));
        QCOMPARE(_prefs->homeFeaturedAt(), at);
        // The comparison above looks only at the instant, so the time specification is checked on
        // its own: the getter hands out local time.
        QCOMPARE(_prefs->homeFeaturedAt().timeSpec(), Qt::LocalTime);
        // An empty string in the middle and accented letters are ordinary members and must not be
        // dropped or altered.
        _prefs->setQualityTags({QStringLiteral("FHD"), QString(), QStringLiteral("ação")});
        QCOMPARE(_prefs->qualityTags(), QStringList({QStringLiteral("FHD"), QString(), QStringLiteral("ação")}));
    }

    // --- The list scope ---

    void perListDataFollowsTheScope()
    {
        // With the empty scope the keys end in a bare "@". Changing the scope only changes the
        // suffix used from then on; nothing is copied or deleted, which is why the first entries
        // are back when the scope is.
        _prefs->saveHistory(entry(QStringLiteral("movie"), QStringLiteral("1")));
        _prefs->toggleFavorite(QStringLiteral("live"), QStringLiteral("10"));
        QVERIFY(store().contains(QStringLiteral("watch_history@")));
        QVERIFY(store().contains(QStringLiteral("fav_live@")));

        _prefs->scope = QStringLiteral("0123456789abcdef");
        QVERIFY(_prefs->history().isEmpty());
        QVERIFY(_prefs->favorites(QStringLiteral("live")).isEmpty());
        _prefs->addRecentLive(QStringLiteral("5"));
        QVERIFY(store().contains(QStringLiteral("recent_live@0123456789abcdef")));

        _prefs->scope = QString();
        QCOMPARE(ids(_prefs->history()), QStringList{QStringLiteral("movie:1")});
        // The recent channel was added under the other scope and must not show here.
        QVERIFY(_prefs->recentsLive().isEmpty());
        // Device-wide memories ignore the scope.
        _prefs->markSeen(QStringLiteral("m1"));
        // Moves to yet another scope after marking the message. The list of seen messages has no
        // "@" part in its key, so it reads the same.
        _prefs->scope = QStringLiteral("other");
        QCOMPARE(_prefs->msgSeen(), QStringList{QStringLiteral("m1")});
    }

    // --- Watch history ---

    void saveHistory_data()
    {
        QTest::addColumn<QList<WatchEntry>>("before");
        QTest::addColumn<WatchEntry>("saved");
        QTest::addColumn<QStringList>("after");

        const QString ep = QStringLiteral("episode");
        const QString mv = QStringLiteral("movie");
        // The starting history from newest to oldest, one item of each kind. The expected lists
        // below are read against this order.
        const QList<WatchEntry> mixed{entry(ep, QStringLiteral("e1"), QStringLiteral("s1")), entry(mv, QStringLiteral("m1")),
                                      entry(QStringLiteral("catchup"), QStringLiteral("c1"))};

        // Episodes are matched by series, not by id: e2 takes the place of e1 because both belong
        // to s1, and a history holds one entry for a series.
        QTest::newRow("next episode replaces its series") << mixed << entry(ep, QStringLiteral("e2"), QStringLiteral("s1"))
                                                          << QStringList{"episode:e2", "movie:m1", "catchup:c1"};
        QTest::newRow("episode of another series") << mixed << entry(ep, QStringLiteral("x1"), QStringLiteral("s2"))
                                                   << QStringList{"episode:x1", "episode:e1", "movie:m1", "catchup:c1"};
        // Two empty series ids count as equal, so episode b replaces episode a although nothing
        // else connects them.
        QTest::newRow("episodes without series replace each other")
            << QList<WatchEntry>{entry(ep, QStringLiteral("a")), entry(mv, QStringLiteral("m1"))}
            << entry(ep, QStringLiteral("b")) << QStringList{"episode:b", "movie:m1"};
        QTest::newRow("same id other kind is another item")
            << mixed << entry(mv, QStringLiteral("c1")) << QStringList{"movie:c1", "episode:e1", "movie:m1", "catchup:c1"};
        QTest::newRow("saved item moves to the front") << mixed << entry(QStringLiteral("catchup"), QStringLiteral("c1"))
                                                       << QStringList{"catchup:c1", "episode:e1", "movie:m1"};
        // The limit is strict. 95,000 of 100,000 is exactly 95 % and stays; one millisecond more,
        // in the row with 95,001, counts as finished.
        QTest::newRow("exactly 95 % kept") << mixed << entry(mv, QStringLiteral("m1"), QString(), 95'000, 100'000)
                                           << QStringList{"movie:m1", "episode:e1", "catchup:c1"};
        QTest::newRow("96 % finished and dropped") << mixed << entry(mv, QStringLiteral("m1"), QString(), 96'000, 100'000)
                                                   << QStringList{"episode:e1", "catchup:c1"};
        QTest::newRow("just past 95 % finished") << mixed << entry(mv, QStringLiteral("m1"), QString(), 95'001, 100'000)
                                                 << QStringList{"episode:e1", "catchup:c1"};
        // Episode e9 was never in the history, yet finishing it removes e1, because dropping goes
        // by series in the same way as replacing.
        QTest::newRow("finished episode drops its series")
            << mixed << entry(ep, QStringLiteral("e9"), QStringLiteral("s1"), 99, 100)
            << QStringList{"movie:m1", "catchup:c1"};
        // With a duration of zero or less no share can be worked out, so the item is never taken
        // as finished, however large the position.
        QTest::newRow("unknown duration always kept") << mixed << entry(mv, QStringLiteral("m1"), QString(), 5'000'000, 0)
                                                      << QStringList{"movie:m1", "episode:e1", "catchup:c1"};
        QTest::newRow("negative duration always kept") << mixed << entry(mv, QStringLiteral("m2"), QString(), 5'000'000, -1)
                                                       << QStringList{"movie:m2", "episode:e1", "movie:m1", "catchup:c1"};
        // An entry without an id could not be found again, so saving it changes nothing.
        QTest::newRow("empty id ignored") << mixed << entry(mv, QString())
                                          << QStringList{"episode:e1", "movie:m1", "catchup:c1"};
    }

    void saveHistory()
    {
        QFETCH(QList<WatchEntry>, before);
        QFETCH(WatchEntry, saved);
        QFETCH(QStringList, after);
        // Each save puts its item in front, so the list is saved from its end to its beginning to
        // arrive at the order of "before".
        for (auto it = before.crbegin(); it != before.crend(); ++it)
            _prefs->saveHistory(*it);
        // A stamp that must not survive. The clock then moves on by five seconds, so the expected
        // time also differs from that of the entries saved before.
        saved.ts = 42;
        _clock.advance(5000);
        _prefs->saveHistory(saved);
        QCOMPARE(ids(_prefs->history()), after);
        // The stamp can be checked only when the saved item leads the list. Rows where it was
        // finished or ignored skip this part.
        if (!after.isEmpty() && after.first() == saved.kind + QLatin1Char(':') + saved.id) {
            // A copy stamped now; the given time is ignored.
            WatchEntry expected = saved;
            expected.ts = _clock.wallMs();
            QCOMPARE(_prefs->history().first(), expected);
        }
    }

    // A finished episode with a following one leaves its series in the history at that episode, from its
    // start; without one (the last episode) or for a movie the finished item just leaves.
    void finishedWithNext_data()
    {
        QTest::addColumn<WatchEntry>("saved");
        QTest::addColumn<WatchEntry>("next");  // empty id: none given
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<qint64>("frontPos");  // -1: the front is not the next one

        const QString ep = QStringLiteral("episode");
        const QString mv = QStringLiteral("movie");
        // The next episode carries a position of 12,000, so that the zero expected in the history
        // can only come from a deliberate restart.
        const WatchEntry e3 = entry(ep, QStringLiteral("e3"), QStringLiteral("s1"), 12'000, 100'000);
        const WatchEntry none;
        QTest::newRow("finished episode: the next one from its start")
            << entry(ep, QStringLiteral("e2"), QStringLiteral("s1"), 99'000, 100'000) << e3
            << QStringList{"episode:e3", "movie:m1", "catchup:c1"} << 0LL;
        QTest::newRow("last episode: the series leaves")
            << entry(ep, QStringLiteral("e2"), QStringLiteral("s1"), 99'000, 100'000) << none
            << QStringList{"movie:m1", "catchup:c1"} << -1LL;
        // At 50 % the episode is not finished, so the next one given with it is ignored.
        QTest::newRow("unfinished episode keeps itself")
            << entry(ep, QStringLiteral("e2"), QStringLiteral("s1"), 50'000, 100'000) << e3
            << QStringList{"episode:e2", "movie:m1", "catchup:c1"} << -1LL;
        // The movie is finished and a next entry is supplied, but only episodes pass their place
        // on. The movie leaves and e1 is untouched.
        QTest::newRow("finished movie leaves, whatever is given")
            << entry(mv, QStringLiteral("m1"), QString(), 99'000, 100'000) << e3 << QStringList{"episode:e1", "catchup:c1"}
            << -1LL;
        // A next entry counts only if it belongs to the same series; otherwise the finished
        // episode leaves as if none had been given.
        QTest::newRow("next of another series is not taken")
            << entry(ep, QStringLiteral("e2"), QStringLiteral("s1"), 99'000, 100'000)
            << entry(ep, QStringLiteral("x1"), QStringLiteral("s2")) << QStringList{"movie:m1", "catchup:c1"} << -1LL;
        // Taking the same episode as its own successor would put a finished item back at the
        // start, so it is refused.
        QTest::newRow("next that is the same episode is not taken")
            << entry(ep, QStringLiteral("e2"), QStringLiteral("s1"), 99'000, 100'000)
            << entry(ep, QStringLiteral("e2"), QStringLiteral("s1")) << QStringList{"movie:m1", "catchup:c1"} << -1LL;
    }

    void finishedWithNext()
    {
        QFETCH(WatchEntry, saved);
        QFETCH(WatchEntry, next);
        QFETCH(QStringList, after);
        QFETCH(qint64, frontPos);
        // Saved from oldest to newest, which gives e1, m1, c1. The episode saved below then meets
        // e1 through series s1.
        _prefs->saveHistory(entry(QStringLiteral("catchup"), QStringLiteral("c1")));
        _prefs->saveHistory(entry(QStringLiteral("movie"), QStringLiteral("m1")));
        _prefs->saveHistory(entry(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("s1")));
        _clock.advance(5000);
        // The data rows mark "no next" with an empty id, which is turned here into the empty
        // optional that saveHistory() takes.
        _prefs->saveHistory(saved, next.id.isEmpty() ? std::nullopt : std::optional<WatchEntry>(next));
        QCOMPARE(ids(_prefs->history()), after);
        if (frontPos >= 0) {
            const WatchEntry front = _prefs->history().first();
            QCOMPARE(front.posMs, frontPos);
            // The title shows that the whole next entry was stored and not the finished one with a
            // new id; the stamp is the time of this save.
            QCOMPARE(front.title, next.title);
            QCOMPARE(front.ts, _clock.wallMs());
            QCOMPARE(_prefs->findSeries(QStringLiteral("s1"))->id, next.id);
        }
    }

    // The limit is twenty entries. The twenty-first save pushes out the oldest, so the list runs
    // from 21 down to 2.
    void historyKeepsTwenty()
    {
        for (int i = 1; i <= 21; ++i)
            _prefs->saveHistory(entry(QStringLiteral("movie"), QString::number(i)));
        const QList<WatchEntry> h = _prefs->history();
        QCOMPARE(h.size(), 20);
        QCOMPARE(h.first().id, QStringLiteral("21"));
        QCOMPARE(h.last().id, QStringLiteral("2"));
    }

    void removeHistory_data()
    {
        QTest::addColumn<WatchEntry>("removed");
        QTest::addColumn<QStringList>("after");
        const QString ep = QStringLiteral("episode");
        // The id given is not in the history at all. The series decides, so both a and e1 go.
        QTest::newRow("episode with series removes the series")
            << entry(ep, QStringLiteral("other"), QStringLiteral("s1")) << QStringList{"episode:b", "movie:m1"};
        // Without a series only kind and id are compared. This differs from saving, where episodes
        // without a series replace each other.
        QTest::newRow("episode without series removes only itself")
            << entry(ep, QStringLiteral("b")) << QStringList{"episode:a", "movie:m1", "episode:e1"};
        QTest::newRow("movie by kind and id")
            << entry(QStringLiteral("movie"), QStringLiteral("m1")) << QStringList{"episode:a", "episode:b", "episode:e1"};
        // The id m1 exists, but as a movie. Kind and id must both match.
        QTest::newRow("no match") << entry(QStringLiteral("catchup"), QStringLiteral("m1"))
                                  << QStringList{"episode:a", "episode:b", "movie:m1", "episode:e1"};
    }

    void removeHistory()
    {
        QFETCH(WatchEntry, removed);
        QFETCH(QStringList, after);
        // Stored as such: two series-less episodes and one of series s1 (saving would merge them).
        JsonArray a;
        // Entries a and e1 both belong to s1 and stand at the two ends of the list, so removing a
        // series has to go through all of it and not stop at the first match.
        a.append(JsonValue(entry(QStringLiteral("episode"), QStringLiteral("a"), QStringLiteral("s1")).toJson()));
        a.append(JsonValue(entry(QStringLiteral("episode"), QStringLiteral("b")).toJson()));
        a.append(JsonValue(entry(QStringLiteral("movie"), QStringLiteral("m1")).toJson()));
        a.append(JsonValue(entry(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("s1")).toJson()));
        store().setText(QStringLiteral("watch_history@"), QString::fromUtf8(JsonValue(a).toJson()));
        _prefs->removeHistory(removed);
        QCOMPARE(ids(_prefs->history()), after);
    }

    void findAndClear()
    {
        _prefs->saveHistory(entry(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("s1"), 10));
        _prefs->saveHistory(entry(QStringLiteral("movie"), QStringLiteral("m1"), QString(), 20));
        _prefs->addRecentLive(QStringLiteral("7"));
        QCOMPARE(_prefs->findHistory(QStringLiteral("movie"), QStringLiteral("m1"))->posMs, 20);
        // The id exists under another kind, so the lookup finds nothing.
        QVERIFY(!_prefs->findHistory(QStringLiteral("episode"), QStringLiteral("m1")));
        QCOMPARE(_prefs->findSeries(QStringLiteral("s1"))->id, QStringLiteral("e1"));
        // The stored movie has an empty series id; asking for the empty series must not return it.
        QVERIFY(!_prefs->findSeries(QString()));
        // Clears the watch history and the recent channels together. The keys are removed, not set
        // to empty lists.
        _prefs->clearPlaybackHistory();
        QVERIFY(!store().contains(QStringLiteral("watch_history@")));
        QVERIFY(!store().contains(QStringLiteral("recent_live@")));
    }

    void storedHistoryReadTolerantly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<qint64>("firstPos");
        QTest::newRow("not JSON") << "[{\"id\":" << QStringList{} << qint64(0);
        QTest::newRow("not an array") << "{\"id\":\"1\"}" << QStringList{} << qint64(0);
        // Only the object survives from the mixed array, and its real position 12.9 is cut to 12.
        // One odd member does not cost the rest of the history.
        QTest::newRow("non-objects skipped")
            << "[1, \"x\", null, {\"kind\":\"movie\",\"id\":\"m\",\"pos_ms\":12.9}]" << QStringList{"movie:m"} << qint64(12);
        // Conversion works in one direction: the number 5 becomes the id "5", but the text "300"
        // is not read as a number and gives position 0.
        QTest::newRow("numbers as texts") << "[{\"kind\":\"movie\",\"id\":5,\"pos_ms\":\"300\"}]" << QStringList{"movie:5"}
                                          << qint64(0);
        // A null kind reads as empty, hence ":n". The position is cut toward zero, so -3.7 gives
        // -3 and not -4.
        QTest::newRow("negative real truncated")
            << "[{\"kind\":null,\"id\":\"n\",\"pos_ms\":-3.7}]" << QStringList{":n"} << qint64(-3);
    }

    void storedHistoryReadTolerantly()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, ids);
        QFETCH(qint64, firstPos);
        store().setText(QStringLiteral("watch_history@"), stored);
        const QList<WatchEntry> h = _prefs->history();
        // The fetched column has the same name as the helper and hides it, so the helper is called
        // with its global qualifier.
        QCOMPARE(::ids(h), ids);
        if (!h.isEmpty())
            QCOMPARE(h.first().posMs, firstPos);
    }

    // Compares the exact text, so names, order and number format of the members are all fixed. The
    // title "T e" comes from the entry() helper. Reading the object back must then give an equal
    // entry, so no field is lost on the way.
    void entryJsonHasNineMembersInOrder()
    {
        WatchEntry e = entry(QStringLiteral("episode"), QStringLiteral("e"), QStringLiteral("s"), 1, 2);
        e.subtitle = QStringLiteral("S1 E2");
        e.img = QStringLiteral("http://i/x.jpg");
        e.ts = 3;
        QCOMPARE(
            JsonValue(e.toJson()).toJson(),
            QByteArray("{\"kind\":\"episode\",\"id\":\"e\",\"series_id\":\"s\",\"title\":\"T e\",\"subtitle\":\"S1 E2\","
                       "\"img\":\"http://i/x.jpg\",\"pos_ms\":1,\"dur_ms\":2,\"ts\":3}"));
        QCOMPARE(WatchEntry::fromJson(e.toJson()), e);
    }

    // The result always stays between 0 and 1: 120,000 of 100,000 is held at 1.0, a negative
    // position at 0.0, and an unknown duration gives 0.0 instead of a division by zero.
    void progress_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<double>("expected");
        QTest::newRow("unknown duration") << qint64(30'000) << qint64(0) << 0.0;
        QTest::newRow("past the end") << qint64(120'000) << qint64(100'000) << 1.0;
        QTest::newRow("half") << qint64(50) << qint64(100) << 0.5;
        QTest::newRow("negative position") << qint64(-5) << qint64(100) << 0.0;
        // The smallest duration that is still a known one.
        QTest::newRow("duration of 1") << qint64(1) << qint64(1) << 1.0;
    }

    void progress()
    {
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(double, expected);
        QCOMPARE(entry(QStringLiteral("movie"), QStringLiteral("m"), QString(), pos, dur).progress(), expected);
    }

    // --- Recents, favourites, seen messages, quality choices ---

    void recentsMoveToFrontAndKeepThirty()
    {
        for (const char *id : {"1", "2", "3"})
            _prefs->addRecentLive(QString::fromLatin1(id));
        QCOMPARE(_prefs->recentsLive(), QStringList({"3", "2", "1"}));
        // A channel already in the list moves to the front and is not entered twice, so the list
        // goes from 3, 2, 1 to 1, 3, 2.
        _prefs->addRecentLive(QStringLiteral("1"));
        QCOMPARE(_prefs->recentsLive(), QStringList({"1", "3", "2"}));
        // Adds 28 more to the three already there, 31 in all for a limit of thirty. The last of
        // the order 1, 3, 2 drops out, which leaves "3" at the end.
        for (int i = 4; i <= 31; ++i)
            _prefs->addRecentLive(QString::number(i));
        const QStringList r = _prefs->recentsLive();
        QCOMPARE(r.size(), 30);
        QCOMPARE(r.first(), QStringLiteral("31"));
        QCOMPARE(r.last(), QStringLiteral("3"));  // "2", the oldest, is gone

        // A list with a duplicate, which adding would not produce, is planted directly. Removing
        // must take both copies of "a".
        store().setText(QStringLiteral("recent_live@"), QStringLiteral("[\"a\",\"b\",\"a\"]"));
        _prefs->removeRecentLive(QStringLiteral("a"));
        QCOMPARE(_prefs->recentsLive(), QStringList{"b"});
    }

    // The return value is the new state: true when the id has just become a favourite, false when
    // it was taken out. An id that is added again goes to the front and does not return to its old
    // place.
    void favouritesToggle()
    {
        const QString live = QStringLiteral("live");
        for (const char *id : {"a", "b", "c"})
            QVERIFY(_prefs->toggleFavorite(live, QString::fromLatin1(id)));
        QCOMPARE(_prefs->favorites(live), QStringList({"c", "b", "a"}));
        QVERIFY(!_prefs->toggleFavorite(live, QStringLiteral("b")));
        QVERIFY(!_prefs->isFavorite(live, QStringLiteral("b")));
        QVERIFY(_prefs->toggleFavorite(live, QStringLiteral("b")));
        QVERIFY(_prefs->isFavorite(live, QStringLiteral("b")));
        QCOMPARE(_prefs->favorites(live), QStringList({"b", "c", "a"}));
        // Each kind has its own list, so a live favourite is not one among the movies.
        QVERIFY(_prefs->favorites(QStringLiteral("movie")).isEmpty());
        QVERIFY(!_prefs->isFavorite(QStringLiteral("movie"), QStringLiteral("b")));
    }

    // This list runs from oldest to newest, the reverse of the recent channels. Marking "7" again
    // neither moves nor repeats it, so the count stays at fifty and "1" stays first; the new "51"
    // then pushes "1" out.
    void seenMessagesKeepTheLastFifty()
    {
        for (int i = 1; i <= 50; ++i)
            _prefs->markSeen(QString::number(i));
        _prefs->markSeen(QStringLiteral("7"));
        QCOMPARE(_prefs->msgSeen().size(), 50);
        QCOMPARE(_prefs->msgSeen().first(), QStringLiteral("1"));
        _prefs->markSeen(QStringLiteral("51"));
        const QStringList seen = _prefs->msgSeen();
        QCOMPARE(seen.size(), 50);
        QCOMPARE(seen.first(), QStringLiteral("2"));
        QCOMPARE(seen.last(), QStringLiteral("51"));
    }

    void qualityChoices()
    {
        QVERIFY(_prefs->qualityChoices().isEmpty());
        // Values that are not text are planted directly: the number 4 is read as "4", and after
        // the next write null has become an empty text.
        store().setText(QStringLiteral("quality_choices"), QStringLiteral("{\"b\":\"HD\",\"n\":4,\"z\":null}"));
        QCOMPARE(_prefs->qualityChoices().value(QStringLiteral("n")), QStringLiteral("4"));
        _prefs->rememberQuality(QStringLiteral("b"), QStringLiteral("FHD"));
        _prefs->rememberQuality(QStringLiteral("a"), QStringLiteral("4K"));
        // Compares the raw text to show that a rewrite keeps the stored order: b is changed in its
        // place and the new key a goes to the end, although it would sort first.
        QCOMPARE(store().text(QStringLiteral("quality_choices")),
                 QStringLiteral("{\"b\":\"FHD\",\"n\":\"4\",\"z\":\"\",\"a\":\"4K\"}"));
        // An array where an object belongs counts as no choices, and the next remembered one
        // starts a new object in its place.
        store().setText(QStringLiteral("quality_choices"), QStringLiteral("[1]"));
        QVERIFY(_prefs->qualityChoices().isEmpty());
        _prefs->rememberQuality(QStringLiteral("k"), QStringLiteral("SD"));
        QCOMPARE(_prefs->qualityChoices(), (QHash<QString, QString>{{"k", "SD"}}));
    }

    void liveFormsFollowTheStreamFormat()
    {
        QVERIFY(_prefs->liveForm().servers.isEmpty());
        LiveUrlMemory m = _prefs->liveForm();
        QCOMPARE(m.pref, StreamFormat::automatic);
        // The address is saved with a capital letter and a trailing slash and looked up below
        // without either, so both spellings have to lead to the same server.
        QVERIFY(m.remember(QStringLiteral("http://Srv.example/"), QStringLiteral("live_ts")));
        _prefs->saveLiveForm(m);
        QCOMPARE(_prefs->liveForm().remembered(QStringLiteral("http://srv.example")), QStringLiteral("live_ts"));
        // What was learned belongs to the stream format it was saved under. Under another format
        // the memory reads as empty, but the stored value is left alone, so returning to automatic
        // brings it back.
        _prefs->setStreamFormat(StreamFormat::hls);
        QCOMPARE(_prefs->liveForm().pref, StreamFormat::hls);
        QVERIFY(_prefs->liveForm().servers.isEmpty());
        _prefs->setStreamFormat(StreamFormat::automatic);
        QCOMPARE(_prefs->liveForm().remembered(QStringLiteral("http://srv.example")), QStringLiteral("live_ts"));
        // Broken JSON reads as an empty memory, not as an error.
        store().setText(QStringLiteral("live_form"), QStringLiteral("{\"pref\":"));
        QVERIFY(_prefs->liveForm().servers.isEmpty());
    }

    // --- The file-backed store ---

    void fileRoundTripKeepsTypes()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the store has to create it before it can write.
        const QString path = dir.filePath(QStringLiteral("sub/prefs.json"));
        {
            FileKeyValueStore s(path);
            s.setText(QStringLiteral("t"), QStringLiteral("42"));
            s.setText(QStringLiteral("u"), QStringLiteral("ação \"quoted\" \\ 😀"));
            s.setFlag(QStringLiteral("f"), false);
            // This is -(2^53 + 1), which a double cannot hold. A store that passed integers
            // through floating point would bring back a value ending in 992.
            s.setInteger(QStringLiteral("i"), -9'007'199'254'740'993);
            s.setText(QStringLiteral("gone"), QStringLiteral("x"));
            s.remove(QStringLiteral("gone"));
            QVERIFY(s.flush());
        }
        struct stat st
        {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The file may be read and written by its owner only.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        FileKeyValueStore again(path);
        QVERIFY(again.loadedCleanly());
        // The keys come back sorted, not in the order they were set, and the one removed before
        // the flush is missing.
        QCOMPARE(again.keys(), QStringList({"f", "i", "t", "u"}));
        QCOMPARE(again.value(QStringLiteral("t")), Stored(StoreValue(QStringLiteral("42"))));
        QCOMPARE(again.text(QStringLiteral("u")), QStringLiteral("ação \"quoted\" \\ 😀"));
        QCOMPARE(again.value(QStringLiteral("f")), Stored(StoreValue(false)));
        QCOMPARE(again.value(QStringLiteral("i")), Stored(StoreValue(qint64(-9'007'199'254'740'993))));
        // The text "42" stays text: asking for it as an integer gives nothing.
        QVERIFY(!again.integer(QStringLiteral("t")));

        // AppPrefs over the reloaded file.
        auto prefs = AppPrefs::load(path, &_clock);
        QCOMPARE(prefs->store->text(QStringLiteral("t")), QStringLiteral("42"));
    }

    // A setter changes the value in memory at once and leaves the file for later. The short delay
    // of 10 ms only keeps the wait brief; the file must then hold both values in one complete
    // object.
    void fileWritesInTheBackground()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        FileKeyValueStore s(path);
        s.setWriteDelay(10);
        s.setText(QStringLiteral("a"), QStringLiteral("1"));
        s.setText(QStringLiteral("b"), QStringLiteral("2"));
        QCOMPARE(s.text(QStringLiteral("b")), QStringLiteral("2"));  // seen at once
        QTRY_COMPARE_WITH_TIMEOUT(readAll(path), QByteArray("{\"a\":\"1\",\"b\":\"2\"}"), 5000);
        // A crash before the next write leaves the last complete file.
        s.setText(QStringLiteral("a"), QStringLiteral("changed"));
        // A second store on the same path plays the next start of the program while the change is
        // still pending in the first. It sees the old value in a whole file.
        QCOMPARE(FileKeyValueStore(QString(path)).text(QStringLiteral("a")), QStringLiteral("1"));
        // Writes the pending change now, without waiting for the delay.
        QVERIFY(s.flush());
        QCOMPARE(readAll(path), QByteArray("{\"a\":\"changed\",\"b\":\"2\"}"));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("clean");
        QTest::addColumn<QStringList>("keys");
        // Loading is all or nothing: the member "a" is complete, but because the text breaks off
        // after it no key is taken over.
        QTest::newRow("cut short") << QByteArray("{\"a\":\"1\",\"b\":") << false << QStringList{};
        QTest::newRow("not an object") << QByteArray("[\"a\"]") << false << QStringList{};
        QTest::newRow("empty file") << QByteArray() << false << QStringList{};
        // The length is given because the bytes begin with a zero, where a plain C string would
        // end.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3) << false << QStringList{};
        // The store holds texts, flags and integers. Members of other kinds are left out without
        // making the file count as damaged, so only "k" remains.
        QTest::newRow("foreign members skipped")
            << QByteArray("{\"r\":1.5,\"n\":null,\"l\":[1],\"o\":{},\"k\":\"v\"}") << true << QStringList{"k"};
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, clean);
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        QVERIFY(writeBytes(path, bytes));
        {
            FileKeyValueStore s(path);
            QCOMPARE(s.loadedCleanly(), clean);
            QCOMPARE(s.keys(), keys);
            // The damaged file is kept under ".bad" exactly when loading was not clean, and with
            // its bytes unchanged.
            QCOMPARE(QFileInfo::exists(path + QStringLiteral(".bad")), !clean);
            if (!clean)
                QCOMPARE(readAll(path + QStringLiteral(".bad")), bytes);
            // There is no flush here on purpose of the check below: leaving the scope has to write
            // the pending value by itself and replace the damaged file with a readable one.
            s.setText(QStringLiteral("next"), QStringLiteral("kept"));
        }
        FileKeyValueStore again(path);
        QVERIFY(again.loadedCleanly());
        QCOMPARE(again.text(QStringLiteral("next")), QStringLiteral("kept"));
    }

    // A damaged file does not cost the device its address (the viewer's lists on the panel hang on it):
    // the store starts from the copy of the last file that loaded, and keeps the damaged one aside.
    void damagedFileKeepsTheDeviceAddress_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<bool>("copyDamaged");
        QTest::newRow("cut short") << QByteArray("{\"device_mac\":\"0a:1b") << false;
        QTest::newRow("emptied") << QByteArray() << false;
        QTest::newRow("overwritten") << QByteArray("\x00\x00\x00\x00", 4) << false;
        QTest::newRow("copy damaged too") << QByteArray("{") << true;
    }
    void damagedFileKeepsTheDeviceAddress()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, copyDamaged);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        QString mac;
        {
            FileKeyValueStore first(path);  // the first run makes the address
            // The store is empty, so loading the address creates one and stores it. The flush
            // makes sure that the next run finds it in the file.
            mac = DeviceIdentity::loadMac(first);
            QVERIFY(first.flush());
        }
        {
            // The copy is taken from a file that loaded cleanly, so it needs this second run;
            // after the first one there is nothing yet to recover from.
            FileKeyValueStore second(path);  // a run that loads it keeps a copy
            QVERIFY(second.loadedCleanly());
            QCOMPARE(DeviceIdentity::loadMac(second), mac);
            QVERIFY(second.flush());
            QCOMPARE(readAll(second.goodCopyPath()), readAll(path));
        }
        QVERIFY(writeBytes(path, damage));
        if (copyDamaged)
            QVERIFY(writeBytes(path + QStringLiteral(".good"), damage));
        {
            FileKeyValueStore damaged(path);
            QVERIFY(!damaged.loadedCleanly());
            QCOMPARE(readAll(path + QStringLiteral(".bad")), damage);
            // Compares two truth values, so both directions are checked: with a good copy the
            // address must be the old one, and with a damaged copy it must be a new one.
            QCOMPARE(DeviceIdentity::loadMac(damaged) == mac, !copyDamaged);
            QVERIFY(damaged.flush());
        }
        FileKeyValueStore after(path);
        QVERIFY(after.loadedCleanly());
        // The outcome of the recovery has to last: the file written by the damaged run loads
        // cleanly and still gives the same answer.
        QCOMPARE(DeviceIdentity::loadMac(after) == mac, !copyDamaged);
    }

    void interruptedWriteLeavesTheLastFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        {
            FileKeyValueStore s(path);
            s.setInteger(QStringLiteral("n"), 1);
        }
        // What a write cut off before its rename leaves behind.
        const QString temp = path + QStringLiteral(".Ab12Cd");
        QVERIFY(writeBytes(temp, QByteArray("{\"n\":")));
        FileKeyValueStore s(path);
        QVERIFY(s.loadedCleanly());
        QCOMPARE(s.integer(QStringLiteral("n")), qint64(1));
        // The remains of the cut-off write are removed when the store opens, and their broken
        // content has no influence on what is loaded.
        QVERIFY(!QFileInfo::exists(temp));
        QVERIFY(s.flush());
        // After a clean load and a flush the folder holds the file and its good copy and nothing
        // else, so no temporary files pile up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"prefs.json", "prefs.json.good"}));
    }

    void failedWriteIsReported()
    {
        QTemporaryDir dir;
        // The parent of the file is a regular file: nothing can be written there.
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("blocker")), "x"));
        FileKeyValueStore s(dir.filePath(QStringLiteral("blocker/prefs.json")));
        s.setText(QStringLiteral("a"), QStringLiteral("1"));
        // A failed write shows in the result of flush(). The value stays readable in memory, so
        // the program can go on with it.
        QVERIFY(!s.flush());
        QCOMPARE(s.text(QStringLiteral("a")), QStringLiteral("1"));
        QVERIFY(!s.flush());  // still pending, tried again
    }
};

// The tests need an application object for Qt's event handling, but no display.
QTEST_GUILESS_MAIN(TestPrefs)
#include "test_prefs.moc"
