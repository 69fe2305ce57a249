// The programme guide's rules without a view: local days and their labels in two time zones (a day that
// changes at midnight, a daylight-saving day), the archive window, the initial scroll offset, the
// catch-up request, what OK on a programme does, and the load against a real fake server (the second
// ask when everything has ended, failures shown rather than swallowed, a page closed meanwhile).
#include "ui/screens/epg/epg_controller.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/fake_xtream.h"
#include "support/manual_clock.h"
#include "ui/strings/tav_strings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// Lets a QVariant carry TestReply, which the QList<TestReply> column in load_data() needs. The
// macro has to stand outside any namespace, so it comes before the anonymous one.
Q_DECLARE_METATYPE(TestReply)

namespace {

// The trailing Z in the text makes the parsed time UTC, so the tests name absolute instants and
// the zone given to the controller decides the local day. Text that does not parse gives an
// invalid QDateTime, and nothing here checks for that.
QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// The end is counted in elapsed seconds from the start, so a programme crossing a clock change
// keeps its real length. rawStart stays empty here; catchUpRequest() fills it in itself because
// the replay address is checked there.
EpgItem item(const char *startUtc, int minutes, const QString &title = QStringLiteral("Programa"))
{
    EpgItem i;
    i.title = title;
    i.start = utc(startUtc);
    i.end = i.start.addSecs(minutes * 60);
    return i;
}

// A group holding one stream, which is both its first and its best. The archive flag is set on the
// group and on the stream, the number of days on the stream alone. The stream id 7 comes back
// later as stream=7 in the replay address and as stream_id in the guide request.
LiveGroupPtr channel(bool archive, qint64 archiveDays = 7, const QString &title = QStringLiteral("Canal Sete"))
{
    auto s = std::make_shared<LiveStream>();
    s->id = QStringLiteral("7");
    s->name = title;
    s->hasArchive = archive;
    s->archiveDays = archiveDays;
    auto g = std::make_shared<LiveGroup>();
    g->key = QStringLiteral("id|7");
    g->title = title;
    g->icon = QStringLiteral("http://img.example/7.png");
    g->hasArchive = archive;
    g->first = s;
    g->best = s;
    return g;
}

// One "epg_listings" entry with instants as timestamps and the raw start text of the server's clock.
QByteArray listing(const QList<std::pair<QDateTime, int>> &programmes)
{
    // Titles are sent in base64 as "Prog 0", "Prog 1" and so on, and tests after a load expect
    // them decoded. The timestamps are quoted strings, not JSON numbers. The first arg() fills %1
    // to %3 in one pass; the two after it fill %4 and then %5.
    QByteArray out = "{\"epg_listings\":[";
    for (qsizetype i = 0; i < programmes.size(); ++i) {
        const auto &[start, minutes] = programmes[i];
        const QDateTime end = start.addSecs(minutes * 60);
        out += (i ? "," : "") +
               QStringLiteral(
                   R"({"title":"%1","description":"","start":"%2","end":"%3","start_timestamp":"%4","stop_timestamp":"%5"})")
                   .arg(QString::fromLatin1(QStringLiteral("Prog %1").arg(i).toUtf8().toBase64()),
                        start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                        end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                   .arg(start.toSecsSinceEpoch())
                   .arg(end.toSecsSinceEpoch())
                   .toUtf8();
    }
    return out + "]}";
}

}  // namespace

class TestEpgController : public QObject
{
    Q_OBJECT

    AppLog log;
    // Preferences live in memory, so a run neither reads nor leaves stored settings. The log and
    // these preferences are handed to the AppSession that several tests build.
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};

    // Builds a controller with the session, clock, zone and group set, in that order. The clock is
    // passed by address, so callers declare it, and any session, before the controller: locals are
    // destroyed in reverse order and the controller goes first. A null session is enough for tests
    // that only work out days, labels or the archive window.
    std::unique_ptr<EpgController> make(ManualClock &clock, const char *zone, LiveGroupPtr group = channel(true),
                                        AppSession *session = nullptr)
    {
        auto c = std::make_unique<EpgController>();
        c->setSession(session);
        c->setClock(&clock);
        c->setZone(QTimeZone(zone));
        c->setGroup(std::move(group));
        return c;
    }

private slots:
    // The expected labels are English. catchUpRequest() changes the language per row and sets it
    // back to English at its end.
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    void days_data()
    {
        // The zone travels as a QByteArray because QTimeZone is built from an IANA id in bytes.
        // The keys in the next column have no leading zero in the month: "2026-3-27", not
        // "2026-03-27".
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("days");  // key:count
        QTest::addColumn<QStringList>("labels");
        // The same instants cut in two zones. In Berlin summer time starts on 29 March (a 23-hour day);
        // São Paulo keeps -3 all year.
        QTest::newRow("Berlin, DST day") << QByteArray("Europe/Berlin")
                                         << QStringList{"2026-3-27:1", "2026-3-28:3", "2026-3-29:2", "2026-3-30:1"}
                                         << QStringList{"Friday", "Yesterday", "Today", "Monday"};
        // Three hours behind UTC, 01:00Z on the 28th is still 22:00 on the 27th, so the first
        // three programmes share a day. In Berlin 23:30Z on the 27th is already 00:30 on the 28th,
        // which leaves the first programme alone. The last one, 22:30Z on the 29th, is 19:30 that
        // same day here but 00:30 on the 30th in Berlin.
        QTest::newRow("Sao Paulo") << QByteArray("America/Sao_Paulo")
                                   << QStringList{"2026-3-27:3", "2026-3-28:3", "2026-3-29:1"}
                                   << QStringList{"Friday", "Yesterday", "Today"};
    }
    void days()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, days);
        QFETCH(QStringList, labels);
        ManualClock clock;
        clock.setWall(utc("2026-03-29T10:00:00Z"));
        auto c = make(clock, zone.constData());
        const QList<EpgItem> items{item("2026-03-27T21:30:00Z", 60), item("2026-03-27T23:30:00Z", 60),
                                   item("2026-03-28T01:00:00Z", 60), item("2026-03-28T22:30:00Z", 60),
                                   item("2026-03-29T00:30:00Z", 60), item("2026-03-29T02:30:00Z", 60),
                                   item("2026-03-29T22:30:00Z", 60)};
        QStringList gotDays, gotLabels;
        // Days come out in the order of the programmes, and the label is made from the day's own
        // date. That date is the start of its first programme, not local midnight, as the
        // comparison in the loop checks.
        for (const EpgDay &d : c->_days(items)) {
            gotDays << d.key + u':' + QString::number(d.items.size());
            gotLabels << c->_dayLabel(d.date);
            QCOMPARE(d.date, d.items.first().start);
        }
        QCOMPARE(gotDays, days);
        QCOMPARE(gotLabels, labels);
    }

    void dayLabel_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("ddmm");
        // Five minutes after local midnight: ten minutes earlier was yesterday.
        QTest::newRow("Berlin, past midnight")
            << QByteArray("Europe/Berlin") << utc("2026-06-09T22:05:00Z") << utc("2026-06-09T21:55:00Z") << "Yesterday"
            << "09/06";
        // 22:01Z is 00:01 on 10 June in Berlin, four minutes before now but on the same local day.
        // With the row above it pins the change to midnight itself rather than to an elapsed time.
        QTest::newRow("Berlin, just after midnight")
            << QByteArray("Europe/Berlin") << utc("2026-06-09T22:05:00Z") << utc("2026-06-09T22:01:00Z") << "Today"
            << "10/06";
        // In São Paulo these instants are 19:05 and 18:55 on 9 June, so the programme that was
        // yesterday in Berlin is today here.
        QTest::newRow("Sao Paulo, same instants")
            << QByteArray("America/Sao_Paulo") << utc("2026-06-09T22:05:00Z") << utc("2026-06-09T21:55:00Z") << "Today"
            << "09/06";
        // The DST day is 23 hours long: 23 hours back is still one calendar day.
        QTest::newRow("Berlin, across the DST day")
            << QByteArray("Europe/Berlin") << utc("2026-03-29T22:30:00Z") << utc("2026-03-28T23:30:00Z") << "Yesterday"
            << "29/03";
        // 10 June 2026 is a Wednesday. Only the day before and the day itself have words of their
        // own; two days back gets its weekday name.
        QTest::newRow("two days back is a weekday")
            << QByteArray("America/Sao_Paulo") << utc("2026-06-10T12:00:00Z") << utc("2026-06-08T12:00:00Z") << "Monday"
            << "08/06";
        // There is no word for tomorrow: one day ahead already shows its weekday.
        QTest::newRow("tomorrow is a weekday")
            << QByteArray("America/Sao_Paulo") << utc("2026-06-10T12:00:00Z") << utc("2026-06-11T12:00:00Z") << "Thursday"
            << "11/06";
        // Qt numbers the days from Monday as 1 to Sunday as 7, so a list of names that begins with
        // Sunday has to wrap 7 round to 0. This row covers that end of the week.
        QTest::newRow("Sunday comes first")
            << QByteArray("America/Sao_Paulo") << utc("2026-06-10T12:00:00Z") << utc("2026-06-14T12:00:00Z") << "Sunday"
            << "14/06";
    }
    void dayLabel()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, at);
        QFETCH(QString, label);
        QFETCH(QString, ddmm);
        ManualClock clock;
        clock.setWall(now);
        auto c = make(clock, zone.constData());
        QCOMPARE(c->_dayLabel(at), label);
        QCOMPARE(c->_ddmm(at), ddmm);
    }

    void canReplay_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<qint64>("archiveDays");
        QTest::addColumn<qint64>("startedMinutesAgo");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("replay");
        // Minutes in a day, held as qint64 so that sums such as 7 * day - 60 have the column's
        // type; a QtTest row fails when a value's type differs from its column's.
        const qint64 day = 24 * 60;
        QTest::newRow("6 days 23 hours") << true << qint64(7) << 7 * day - 60 << 30 << 7 << true;
        // The window is measured from the start, and its edge is outside: a programme begun 7 *
        // 1440 = 10080 minutes ago is gone, while one begun 10020 minutes ago can still be
        // replayed.
        QTest::newRow("exactly 7 days") << true << qint64(7) << 7 * day << 30 << 7 << false;
        QTest::newRow("no archive") << false << qint64(7) << qint64(120) << 30 << 7 << false;
        QTest::newRow("running") << true << qint64(7) << qint64(10) << 30 << 7 << false;
        // Started 30 minutes ago and 30 minutes long, it ends at this very instant. An end equal
        // to now counts as ended, unlike the row above, which has 20 minutes left.
        QTest::newRow("ends right now") << true << qint64(7) << qint64(30) << 30 << 7 << true;
        QTest::newRow("0 days reads as 7") << true << qint64(0) << 7 * day - 60 << 30 << 7 << true;
        // The start lies exactly on the edge of the 7-day window, so the refusal comes from the
        // same limit as for a plain 7, not from the negative number itself.
        QTest::newRow("negative reads as 7") << true << qint64(-2) << 7 * day << 30 << 7 << false;
        QTest::newRow("3 days: 2 days 23 hours") << true << qint64(3) << 3 * day - 60 << 30 << 3 << true;
        QTest::newRow("3 days: 3 days") << true << qint64(3) << 3 * day << 30 << 3 << false;
    }
    void canReplay()
    {
        QFETCH(bool, archive);
        QFETCH(qint64, archiveDays);
        QFETCH(qint64, startedMinutesAgo);
        QFETCH(int, minutes);
        QFETCH(int, window);
        QFETCH(bool, replay);
        ManualClock clock;
        auto c = make(clock, "Europe/Berlin", channel(archive, archiveDays));
        QCOMPARE(c->_archiveDays(), window);
        EpgItem i;
        // The start is counted back from the clock's own now, so the date the clock begins with
        // has no bearing on the result. The same reading is then passed to _canReplay(), which
        // keeps the edge rows exact.
        i.start = clock.now().addSecs(-startedMinutesAgo * 60);
        i.end = i.start.addSecs(minutes * 60);
        QCOMPARE(c->_canReplay(i, clock.now()), replay);
    }

    void initialOffset()
    {
        // With nothing running (-1), or the running programme among the first three rows, the list
        // stays at the top.
        for (int live : {-1, 0, 1, 2})
            QCOMPARE(epgInitialOffset(live), 0.0);
        // From index 3 on, the values fit (index - 2) * 92, which leaves two rows above the
        // running one: (3 - 2) * 92 = 92 and (5 - 2) * 92 = 276. redrawFollowsTheClock() relies on
        // the same figures.
        QCOMPARE(epgInitialOffset(3), 92.0);
        QCOMPARE(epgInitialOffset(5), 276.0);
    }

    void compactBelow1200_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1920") << 1920.0 << false;
        QTest::newRow("1200 keeps the panel") << 1200.0 << false;
        QTest::newRow("below drops it") << 1199.0 << true;
    }
    void compactBelow1200()
    {
        QFETCH(qreal, width);
        QFETCH(bool, compact);
        // The width rule needs no session, clock or group, so a bare controller will do. It starts
        // out not compact, which is why the two wider rows expect no signal.
        EpgController c;
        QSignalSpy changed(&c, &EpgController::compactChanged);
        c.setPageWidth(width);
        QCOMPARE(c.compact(), compact);
        QCOMPARE(changed.size(), compact ? 1 : 0);  // told only when it changes
    }

    void catchUpRequest_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("wantTitle");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("pt") << "pt"
                            << "Jornal"
                            << "Jornal"
                            << "Canal Sete · Ontem 21:30";
        // The language changes the form of the time as well as the word for the day: 21:30 in
        // Portuguese, 9:30 PM in English.
        QTest::newRow("en") << "en"
                            << "Jornal"
                            << "Jornal"
                            << "Canal Sete · Yesterday 9:30 PM";
        QTest::newRow("no title: the channel's") << "en"
                                                 << ""
                                                 << "Canal Sete"
                                                 << "Canal Sete · Yesterday 9:30 PM";
    }
    void catchUpRequest()
    {
        QFETCH(QString, lang);
        QFETCH(QString, title);
        QFETCH(QString, wantTitle);
        QFETCH(QString, subtitle);
        Strings::setLang(lang);
        ManualClock clock;
        clock.setWall(utc("2026-06-10T15:00:00Z"));  // 12:00 in São Paulo
        AppSession session(QString(), log, PlatformInfo(), prefs);
        // The password holds a percent sequence on purpose. The address expected below carries
        // p%41ss exactly as given, neither decoded to "pAss" nor escaped again to "p%2541ss".
        session.list().setClient(XtreamClient(
            XtreamLogin{QStringLiteral("http://tv.example:8080"), QStringLiteral("ana"), QStringLiteral("p%41ss")}));
        auto c = make(clock, "America/Sao_Paulo", channel(true), &session);
        EpgItem i = item("2026-06-10T00:30:00Z", 45, title);  // yesterday 21:30 local
        // The start in the address has this reading in another shape: the space becomes a colon,
        // the colon in the time a dash, and the seconds go, giving 2026-06-09:21-30. The duration
        // is the programme's 45 minutes.
        i.rawStart = QStringLiteral("2026-06-09 21:30:00");
        QSignalSpy play(c.get(), &EpgController::playRequested);
        c->_open(i);
        // Checked before first(), which must not be called on an empty spy. The same goes for the
        // optional below, tested before it is read.
        QCOMPARE(play.size(), 1);
        const auto r = PlayRequest::fromVariant(play.first().first());
        QVERIFY(r);
        QCOMPARE(r->kind, QStringLiteral("catchup"));
        QCOMPARE(r->id, QString());
        QCOMPARE(r->title, wantTitle);
        QCOMPARE(r->subtitle, subtitle);
        QCOMPARE(r->url, QStringLiteral("http://tv.example:8080/streaming/timeshift.php?username=ana&password=p%41ss"
                                        "&stream=7&start=2026-06-09:21-30&duration=45"));
        QCOMPARE(r->image, QStringLiteral("http://img.example/7.png"));
        QCOMPARE(r->startMs, 0);
        QCOMPARE(r->seriesId, QString());
        QVERIFY(!r->ask);
        QVERIFY(!r->hasNext());
        Strings::setLang(QStringLiteral("en"));
    }

    void open_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<bool>("client");
        QTest::addColumn<qint64>("startOffsetMin");  // start relative to now
        // A toast without a detail still ends with the bar, as in "toast:Not started yet|".
        QTest::addColumn<QString>("outcome");  // close, toast:<title>|<detail>, play
        QTest::newRow("running: back to live") << true << true << qint64(-10) << "close";
        QTest::newRow("coming") << true << true << qint64(30) << "toast:Not started yet|";
        QTest::newRow("past without archive")
            << false << true << qint64(-180) << "toast:Sorry|This programme is not available to rewatch.";
        QTest::newRow("past without a list")
            << true << false << qint64(-180) << "toast:Sorry|This programme is not available to rewatch.";
        // Eight days back is outside the 7-day window that channel() gives by default, so the
        // answer is the same as with no archive at all.
        QTest::newRow("past beyond the window")
            << true << true << qint64(-8 * 24 * 60) << "toast:Sorry|This programme is not available to rewatch.";
        QTest::newRow("past within the window") << true << true << qint64(-180) << "play";
    }
    void open()
    {
        QFETCH(bool, archive);
        QFETCH(bool, client);
        QFETCH(qint64, startOffsetMin);
        QFETCH(QString, outcome);
        ManualClock clock;
        AppSession session(QString(), log, PlatformInfo(), prefs);
        if (client)
            session.list().setClient(
                XtreamClient(XtreamLogin{QStringLiteral("http://tv.example"), QStringLiteral("u"), QStringLiteral("p")}));
        auto c = make(clock, "Europe/Berlin", channel(archive), &session);
        EpgItem i;
        i.title = QStringLiteral("Filme");
        i.start = clock.now().addSecs(startOffsetMin * 60);
        // Programmes last 60 minutes, so an offset of -10 has 50 minutes to run, and -180 ended
        // two hours ago.
        i.end = i.start.addSecs(60 * 60);
        QSignalSpy close(c.get(), &EpgController::closeRequested);
        QSignalSpy toast(c.get(), &EpgController::toastRequested);
        QSignalSpy play(c.get(), &EpgController::playRequested);
        c->_open(i);
        // All three signals are gathered into one list and compared as a whole, so an outcome that
        // comes along with the expected one fails the test too.
        QStringList got;
        if (!close.isEmpty())
            got << QStringLiteral("close");
        for (const auto &t : toast)
            got << QStringLiteral("toast:") + t.at(0).toString() + u'|' + t.at(1).toString();
        if (!play.isEmpty())
            got << QStringLiteral("play");
        QCOMPARE(got, QStringList{outcome});
    }

    // The load against the fake server: what it asks, what it shows, which day it opens on.
    void load_data()
    {
        QTest::addColumn<QList<TestReply>>("replies");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("programmes");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("selectedDay");
        // "now" is 2026-06-10 12:00 UTC; the zone is UTC.
        const QByteArray current = listing(
            {{utc("2026-06-09T20:00:00Z"), 60}, {utc("2026-06-10T11:30:00Z"), 60}, {utc("2026-06-11T08:00:00Z"), 60}});
        // Both programmes are over by 12:00, the later one at 10:00, which is what sets off the
        // second ask. In the list above, the one begun at 11:30 runs until 12:30, so a single ask
        // is enough.
        const QByteArray ended = listing({{utc("2026-06-09T20:00:00Z"), 60}, {utc("2026-06-10T09:00:00Z"), 60}});
        // Nothing falls on 10 June, so there is no today to open on and the selection falls to the
        // first day, index 0.
        const QByteArray noToday = listing({{utc("2026-06-08T20:00:00Z"), 60}, {utc("2026-06-09T08:00:00Z"), 60}});
        QTest::newRow("one ask, today selected") << QList<TestReply>{TestReply::json(current)} << 1 << 3 << false << 1;
        QTest::newRow("all ended: asked again, the second kept")
            << QList<TestReply>{TestReply::json(ended), TestReply::json(current)} << 2 << 3 << false << 1;
        QTest::newRow("all ended: a failed second ask keeps the first")
            << QList<TestReply>{TestReply::json(noToday), TestReply::statusOnly(500)} << 2 << 2 << false << 0;
        // A failed first ask is not repeated: one request, no programmes and the failed flag set.
        // That flag tells it apart from the next row, where an answer that is not JSON also leaves
        // the guide empty.
        QTest::newRow("failure: an empty guide that says so")
            << QList<TestReply>{TestReply::statusOnly(503)} << 1 << 0 << true << 0;
        // An empty guide is not asked for again, although nothing in it is still to come; the
        // second ask needs programmes that have all ended.
        QTest::newRow("not JSON: simply empty") << QList<TestReply>{TestReply::text("<html>")} << 1 << 0 << false << 0;
        QTest::newRow("time-out: failed") << QList<TestReply>{TestReply::hanging()} << 1 << 0 << true << 0;
    }
    void load()
    {
        QFETCH(QList<TestReply>, replies);
        QFETCH(int, requests);
        QFETCH(int, programmes);
        QFETCH(bool, failed);
        QFETCH(int, selectedDay);
        FakeXtream server;
        server.script(QStringLiteral("get_simple_data_table"), replies);
        ManualClock clock;
        clock.setWall(utc("2026-06-10T12:00:00Z"));
        AppSession session(QString(), log, PlatformInfo(), prefs);
        XtreamLimits limits;
        // Cut short so that the hanging reply is given up well within the 3000 ms the test waits.
        limits.fullEpgMs = 300;
        session.list().setClient(
            XtreamClient(XtreamLogin{server.baseUrl(), server.username(), server.password()}, std::nullopt, &clock, limits));
        auto c = make(clock, "UTC", channel(true), &session);
        // These watch both models during the load and fail the test if the rows they announce do
        // not match what they hold. Declared after the controller, they are destroyed before its
        // models.
        QAbstractItemModelTester days(c->daysModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester rows(c->rowsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy loaded(c.get(), &EpgController::loadedChanged);
        QVERIFY(c->loading());
        c->load();
        c->load();  // once per page
        // wait() wants a signal that comes after the call, which holds here because the answer can
        // arrive only once the event loop runs.
        QVERIFY(loaded.wait(3000));
        QCOMPARE(server.requestCount(QStringLiteral("get_simple_data_table")), requests);
        QVERIFY(!c->loading());
        QCOMPARE(c->programmes()->size(), programmes);
        QCOMPARE(c->failed(), failed);
        QCOMPARE(c->empty(), programmes == 0);
        QCOMPARE(c->selectedDay(), selectedDay);
        const TestRequest last = server.server().lastRequest();
        QCOMPARE(last.queryValue("stream_id"), QByteArray("7"));
    }

    void loadWithoutList()
    {
        ManualClock clock;
        AppSession session(QString(), log, PlatformInfo(), prefs);
        auto c = make(clock, "UTC", channel(true), &session);
        QSignalSpy loaded(c.get(), &EpgController::loadedChanged);
        // With no client there is nobody to ask: loading still ends, with an empty guide that is
        // not a failure. The signal is counted below rather than waited for, so it may come during
        // load() or after it.
        c->load();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 2000);
        QVERIFY(c->empty());
        QVERIFY(!c->failed());
    }

    void closedBeforeTheAnswer()
    {
        FakeXtream server;
        TestReply slow = TestReply::json(listing({{utc("2026-06-10T11:30:00Z"), 60}}));
        // Leaves time for close() to run before the answer is sent.
        slow.delayMs = 100;
        server.script(QStringLiteral("get_simple_data_table"), slow);
        ManualClock clock;
        clock.setWall(utc("2026-06-10T12:00:00Z"));
        AppSession session(QString(), log, PlatformInfo(), prefs);
        session.list().setClient(XtreamClient(XtreamLogin{server.baseUrl(), server.username(), server.password()}));
        auto c = make(clock, "UTC", channel(true), &session);
        QSignalSpy loaded(c.get(), &EpgController::loadedChanged);
        c->load();
        c->close();
        // The request still reaches the server although the page was closed straight after load().
        // Waiting for it, and then for the connection to end, makes the silence checked below mean
        // something: the answer has really been sent by then.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(QStringLiteral("get_simple_data_table")), 1, 2000);
        // The answer goes out after its delay and the exchange ends; what it sets off runs out.
        QTRY_COMPARE_WITH_TIMEOUT(server.server().openConnections(), 0, 2000);
        QVERIFY(clock.runUntilIdle());
        QVERIFY(loaded.isEmpty());
        // The late answer changes nothing, so the controller stays in the state it had when it was
        // closed.
        QVERIFY(c->loading());
        c.reset();  // and a destroyed controller is no worse
    }

    // Now is read at every redraw: the live mark, the described programme and the replay mark follow the
    // clock; the scroll holder is made once per day.
    void redrawFollowsTheClock()
    {
        FakeXtream server;
        // Eight one-hour programmes from 06:00 to 14:00 UTC, so programme i starts at 6 + i
        // o'clock and number 5 runs from 11:00 to 12:00.
        QList<std::pair<QDateTime, int>> today;
        for (int i = 0; i < 8; ++i)
            today.append({utc("2026-06-10T06:00:00Z").addSecs(i * 3600), 60});
        server.script(QStringLiteral("get_simple_data_table"), TestReply::json(listing(today)));
        ManualClock clock;
        clock.setWall(utc("2026-06-10T11:10:00Z"));  // programme 5 runs
        AppSession session(QString(), log, PlatformInfo(), prefs);
        session.list().setClient(XtreamClient(XtreamLogin{server.baseUrl(), server.username(), server.password()}));
        auto c = make(clock, "UTC", channel(true), &session);
        QSignalSpy loaded(c.get(), &EpgController::loadedChanged);
        c->load();
        QVERIFY(loaded.wait(3000));
        QCOMPARE(c->liveIndex(), 5);
        // There is a single day, index 0, and its holder starts at (5 - 2) * 92 = 276.
        QCOMPARE(c->scrollFor(0), 276.0);
        // A reference into the model, not a copy: the same name is read again after the redraw
        // below and has to show the new marks.
        const auto &rows = c->rowsModel()->rows();
        QVERIFY(rows[5].live && rows[5].autofocus && !rows[5].replay);
        QVERIFY(rows[4].replay && !rows[4].live);
        QVERIFY(rows[6].future);
        QCOMPARE(c->described().value(QStringLiteral("title")).toString(), QStringLiteral("Prog 5"));
        QVERIFY(!c->described().value(QStringLiteral("replay")).toBool());

        // An hour later the next focus move redraws with programme 6 running and 5 replayable.
        clock.advance(3600 * 1000);
        // Moving the clock redraws nothing by itself; this call does. It is 12:10 now, so the live
        // mark passes to programme 6, while the description stays with the focused programme 5.
        c->focusProgramme(5);
        QCOMPARE(c->liveIndex(), 6);
        QVERIFY(rows[5].replay && !rows[5].live);
        QVERIFY(rows[6].live);
        QCOMPARE(c->described().value(QStringLiteral("title")).toString(), QStringLiteral("Prog 5"));
        // The last day is the programme's start plus the 7-day window: 10 June 11:00 becomes 17
        // June.
        QCOMPARE(c->described().value(QStringLiteral("until")).toString(),
                 QStringLiteral("Available to rewatch until 17/06"));
        QCOMPARE(c->described().value(QStringLiteral("line")).toString(),
                 QStringLiteral("Today · 11:00 AM – 12:00 PM · 1h"));

        // The holder keeps what the list reported; closing the page drops it.
        c->keepScroll(0, 40);
        QCOMPARE(c->scrollFor(0), 40.0);
        c->close();
        // The kept 40 is gone. The running programme is now number 6, so the new holder starts at
        // (6 - 2) * 92 = 368 instead of the earlier 276.
        QCOMPARE(c->scrollFor(0), 368.0);  // a new holder at the new live index
    }
};

QTEST_MAIN(TestEpgController)
#include "test_epg_controller.moc"
