/*
 * Checks how the answers of a player API become MovieInfo, Episode and SeriesInfo, and that
 * missing, mistyped or oversized values lead to defaults instead of errors. Fixture text passes
 * through json() into fromJson, and the tables hold the expected fields; for a whole series,
 * layout() turns the result into one line that shows grouping and order. The last slot sends the
 * same kind of answers through a TestServer and an XtreamClient, so that parsing, lookup by id and
 * the episode's URL are tried in one run.
 */
#include "core/details/details_info.h"
#include "core/xtream/xtream_client.h"
#include "support/await_task.h"
#include "support/test_server.h"

#include <QtTest>

// Lets MovieInfo travel as a table column: movie_data stores whole expected values and movie
// fetches them through Qt's meta-type system.
Q_DECLARE_METATYPE(MovieInfo)

namespace {

// Fixtures are written with ' for " to stay readable.
QByteArray quoted(QByteArray text) { return text.replace('\'', '"'); }

// A fixture that does not parse ends the run through qFatal, so a typing slip is not mistaken for
// a failure of the code under test. Since every ' becomes ", a fixture text cannot hold an
// apostrophe.
JsonValue json(const QByteArray &text)
{
    const auto v = JsonValue::parse(quoted(text));
    if (!v)
        qFatal("bad fixture: %s", text.constData());
    return *v;
}

// "season:[number id title, ...] ..." in order, for comparing whole series at a glance.
QString layout(const SeriesInfo &s)
{
    QStringList seasons;
    for (const Season &season : s.seasons) {
        QStringList eps;
        // An episode whose own season differs from the season it is filed under gets "@s" and its
        // own number: id c of season 2 under key 3 prints as "1 c@s2".
        for (const Episode &e : season.episodes)
            eps.append(QString::number(e.number) + u' ' + e.id +
                       (e.season != season.number ? QStringLiteral("@s") + QString::number(e.season) : QString()));
        seasons.append(QString::number(season.number) + QStringLiteral(":[") + eps.join(QStringLiteral(", ")) + u']');
    }
    return seasons.join(u' ');
}

}  // namespace

class TestDetails : public QObject
{
    Q_OBJECT
private slots:
    // A text duration of the form h:mm or h:mm:ss comes first; if it does not fit, duration_secs
    // is used, rounded to whole minutes. 0 means that neither gave a usable length.
    void minutes_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<int>("minutes");
        // 1 * 60 + 45 = 105: the 30 seconds are dropped here, whereas a half minute in
        // duration_secs rounds up.
        QTest::newRow("h:mm:ss") << QByteArray("{'duration':'01:45:30'}") << 105;
        QTest::newRow("hh:mm:ss") << QByteArray("{'duration':'01:35:00','duration_secs':60}") << 95;
        // Two parts are hours and minutes, not minutes and seconds: 1 * 60 + 5 = 65.
        QTest::newRow("h:mm") << QByteArray("{'duration':'1:05'}") << 65;
        QTest::newRow("many hours") << QByteArray("{'duration':'100:00'}") << 6000;
        QTest::newRow("blanks trimmed") << QByteArray("{'duration':' 1:05 '}") << 65;
        QTest::newRow("one-digit minutes: seconds") << QByteArray("{'duration':'1:5','duration_secs':600}") << 10;
        QTest::newRow("one-digit seconds: seconds") << QByteArray("{'duration':'1:05:3','duration_secs':600}") << 10;
        // A bare "95" is not taken for minutes. The seconds decide: 5430 / 60 = 90.5, which rounds
        // up to 91.
        QTest::newRow("no colon: seconds") << QByteArray("{'duration':'95','duration_secs':5430}") << 91;
        QTest::newRow("as a number: seconds") << QByteArray("{'duration':95,'duration_secs':'5700'}") << 95;
        QTest::newRow("seconds, a half rounds up") << QByteArray("{'duration_secs':90}") << 2;
        QTest::newRow("seconds, under a half") << QByteArray("{'duration_secs':'29'}") << 0;
        QTest::newRow("seconds as a decimal") << QByteArray("{'duration_secs':'5429.9'}") << 90;
        QTest::newRow("seconds as a real") << QByteArray("{'duration_secs':5430.0}") << 91;
        QTest::newRow("seconds with an exponent") << QByteArray("{'duration_secs':'6e3'}") << 100;
        QTest::newRow("seconds not a number") << QByteArray("{'duration_secs':'abc'}") << 0;
        QTest::newRow("seconds zero") << QByteArray("{'duration_secs':0}") << 0;
        QTest::newRow("seconds negative") << QByteArray("{'duration_secs':-600}") << 0;
        QTest::newRow("nothing") << QByteArray("{}") << 0;
        // Too large to count: no match, or absent.
        QTest::newRow("huge hours: seconds")
            << QByteArray("{'duration':'99999999999999999999:00','duration_secs':120}") << 2;
        // 35791395 * 60 = 2147483700 is past the largest int, 2147483647, so the text is passed
        // over and the 120 seconds give 2.
        QTest::newRow("hours past the count: seconds") << QByteArray("{'duration':'35791395:00','duration_secs':120}") << 2;
        // 35791394 * 60 + 7 = 2147483647, exactly the largest int, so the limit has to be checked
        // with the minutes added in.
        QTest::newRow("largest count") << QByteArray("{'duration':'35791394:07'}") << 2147483647;
        QTest::newRow("huge seconds") << QByteArray("{'duration_secs':'999999999999999999999999'}") << 0;
        QTest::newRow("seconds beyond a double") << QByteArray("{'duration_secs':'1e400'}") << 0;
    }
    void minutes()
    {
        QFETCH(QByteArray, info);
        QFETCH(int, minutes);
        // The same info object goes to both readers, which holds films and episodes to one rule
        // for their length.
        const JsonValue infoValue = json(info);
        QCOMPARE(MovieInfo::fromJson(JsonObject{{"info", infoValue}}).minutes, minutes);
        QCOMPARE(Episode::fromJson(JsonObject{{"info", infoValue}}, 1, 0).minutes, minutes);
    }

    void movie_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Expected values are written by position: plot, genres, director, cast, minutes, year,
        // age, backdrop, container extension. Most are texts, so a changed member order would
        // still compile while the rows meant something else.
        QTest::addColumn<MovieInfo>("expected");
        // Genres are split at commas, trimmed, freed of empty pieces and joined with a middle dot.
        // Of several backdrops the first is taken, and of the release date the four digits in
        // front.
        QTest::newRow("whole")
            << QByteArray("{'info':{'plot':' A plot. ','genre':'Drama, Comedy ,Crime,,',"
                          "'director':'Ann Lee','cast':'A, B','duration':'01:45:30','releasedate':'2019-05-01','age':'16+',"
                          "'backdrop_path':['http://i/1.jpg','http://i/2.jpg']},'movie_data':{'container_extension':'mkv'}}")
            << MovieInfo{"A plot.", u"Drama \u00b7 Comedy \u00b7 Crime"_qs,
                         "Ann Lee", "A, B",
                         105,       "2019",
                         "16+",     "http://i/1.jpg",
                         "mkv"};
        // A blank or empty value counts as missing and lets the second key speak: description for
        // plot, actors for cast, release_date for releasedate. The backdrop may also be a plain
        // text instead of a list.
        QTest::newRow("fallback keys")
            << QByteArray("{'info':{'plot':'   ','description':'Told.','cast':'',"
                          "'actors':'C, D','releasedate':'','release_date':'2001-02-03','backdrop_path':'http://i/b.jpg'}}")
            << MovieInfo{"Told.", "", "", "C, D", 0, "2001", "", "http://i/b.jpg", ""};
        // The year is read from the start of the text and not searched for, so 2019 at the end is
        // not found.
        QTest::newRow("release not starting with a year")
            << QByteArray("{'info':{'releasedate':'05/01/2019'}}") << MovieInfo{};
        QTest::newRow("short release") << QByteArray("{'info':{'releasedate':'201'}}") << MovieInfo{};
        QTest::newRow("empty backdrop list") << QByteArray("{'info':{'backdrop_path':[]}}") << MovieInfo{};
        QTest::newRow("numbers as texts") << QByteArray("{'info':{'age':12,'genre':7.5,'releasedate':2020}}")
                                          << MovieInfo{"", "7.5", "", "", 0, "2020", "12", "", ""};
        // The two parts are read independently: a useless info does not keep the container
        // extension from being taken, trimmed, out of movie_data.
        QTest::newRow("info not an object") << QByteArray("{'info':[1,2],'movie_data':{'container_extension':' mp4 '}}")
                                            << MovieInfo{"", "", "", "", 0, "", "", "", "mp4"};
        QTest::newRow("nulls") << QByteArray("{'info':{'plot':null,'description':null,'genre':null},'movie_data':null}")
                               << MovieInfo{};
        QTest::newRow("a list") << QByteArray("[]") << MovieInfo{};
        QTest::newRow("a text") << QByteArray("\"info\"") << MovieInfo{};
        QTest::newRow("null") << QByteArray("null") << MovieInfo{};
    }
    void movie()
    {
        QFETCH(QByteArray, answer);
        QFETCH(MovieInfo, expected);
        const MovieInfo m = MovieInfo::fromJson(json(answer));
        // Comparing field by field makes a failure name the field that differs. A field added to
        // MovieInfo needs its own line here, or the table does not check it.
        QCOMPARE(m.plot, expected.plot);
        QCOMPARE(m.genres, expected.genres);
        QCOMPARE(m.director, expected.director);
        QCOMPARE(m.cast, expected.cast);
        QCOMPARE(m.minutes, expected.minutes);
        QCOMPARE(m.year, expected.year);
        QCOMPARE(m.age, expected.age);
        QCOMPARE(m.backdrop, expected.backdrop);
        QCOMPARE(m.containerExtension, expected.containerExtension);
    }

    void episode_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<qint64>("season");
        QTest::addColumn<QString>("title");
        QTest::newRow("whole") << QByteArray(
                                      "{'id':'77','episode_num':'3','season':'2','title':'Show - S02E03 - The Visit'}")
                               << 0 << "77" << qint64(3) << qint64(2) << "The Visit";
        // Without a season of its own the episode takes the one handed in, which is 9 throughout
        // this table.
        QTest::newRow("numeric id") << QByteArray("{'id':1234,'episode_num':1,'title':'Pilot'}") << 0 << "1234" << qint64(1)
                                    << qint64(9) << "Pilot";
        QTest::newRow("no number: position + 1") << QByteArray("{'id':'a'}") << 4 << "a" << qint64(5) << qint64(9) << "";
        QTest::newRow("number written 5.0")
            << QByteArray("{'id':'a','episode_num':5.0,'season':2.0}") << 0 << "a" << qint64(5) << qint64(2) << "";
        // 5.0 above is a whole number and counts, but 5.5 is not cut to 5: the number falls back
        // to the position, 2 + 1 = 3.
        QTest::newRow("number with a fraction: absent")
            << QByteArray("{'id':'a','episode_num':5.5}") << 2 << "a" << qint64(3) << qint64(9) << "";
        QTest::newRow("number not a number: absent")
            << QByteArray("{'id':'a','episode_num':'five','season':'x'}") << 0 << "a" << qint64(1) << qint64(9) << "";
        QTest::newRow("huge number: absent")
            << QByteArray("{'id':'a','episode_num':'99999999999999999999','season':99999999999999999999}") << 6 << "a"
            << qint64(7) << qint64(9) << "";
        QTest::newRow("signed number") << QByteArray("{'id':'a','episode_num':'+4','season':' -1 '}") << 0 << "a"
                                       << qint64(4) << qint64(-1) << "";
        // The title is what follows the last " - ". The first separator uses up the blank after
        // its dash, so the second dash has no blank before it and "- B" remains.
        QTest::newRow("title pieces do not overlap")
            << QByteArray("{'title':'A - - B'}") << 0 << "" << qint64(1) << qint64(9) << "- B";
        QTest::newRow("title trimmed") << QByteArray("{'title':'  Show -  Part one  '}") << 0 << "" << qint64(1) << qint64(9)
                                       << "Part one";
    }
    void episode()
    {
        QFETCH(QByteArray, object);
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(qint64, number);
        QFETCH(qint64, season);
        QFETCH(QString, title);
        const Episode e = Episode::fromJson(json(object), 9, index);
        QCOMPARE(e.id, id);
        QCOMPARE(e.number, number);
        QCOMPARE(e.season, season);
        QCOMPARE(e.title, title);
    }

    void episodeFields()
    {
        const Episode e = Episode::fromJson(
            json("{'id':'5','container_extension':'mkv','info':{"
                 "'movie_image':'http://i/e.jpg','plot':' Night falls. ','duration_secs':'2700'}}"),
            1, 0);
        QCOMPARE(e.containerExtension, "mkv");
        QCOMPARE(e.image, "http://i/e.jpg");
        QCOMPARE(e.plot, "Night falls.");
        QCOMPARE(e.minutes, 45);
    }

    void series_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("layout");
        // Neither the order of the keys nor that of the list matters: seasons and episodes are
        // sorted by number.
        QTest::newRow("object, keys 2 then 1")
            << QByteArray("{'episodes':{'2':[{'id':'b1','episode_num':1}],"
                          "'1':[{'id':'a2','episode_num':2},{'id':'a1','episode_num':1}]}}")
            << "1:[1 a1, 2 a2] 2:[1 b1]";
        // Keys are compared as numbers, so both lists land in season 1 and are sorted together,
        // which puts y before x.
        QTest::newRow("keys 1 and 01 share a season") << QByteArray("{'episodes':{'1':[{'id':'x','episode_num':3}],"
                                                                    "'01':[{'id':'y','episode_num':1}]}}")
                                                      << "1:[1 y, 3 x]";
        QTest::newRow("key not a number: season 0 first")
            << QByteArray("{'episodes':{'1':[{'id':'a'}],'extras':[{'id':'z'}]}}") << "0:[1 z] 1:[1 a]";
        QTest::newRow("the key decides, the episode keeps its own")
            << QByteArray("{'episodes':{'3':[{'id':'c','season':'2'}]}}") << "3:[1 c@s2]";
        // The missing number comes from the place in the raw list: a stands at index 1 and gets 2,
        // b at index 3 gets 4, although 7 and "x" are skipped.
        QTest::newRow("positions count skipped elements")
            << QByteArray("{'episodes':{'1':[7,{'id':'a'},'x',{'id':'b'}]}}") << "1:[2 a, 4 b]";
        QTest::newRow("empty and odd seasons dropped")
            << QByteArray("{'episodes':{'1':[],'2':'none','3':[5],'4':[{'id':'d'}]}}") << "4:[1 d]";
        // The sort has to be stable: p and r both have number 2, and p stays first because it came
        // first.
        QTest::newRow("equal numbers keep their order")
            << QByteArray("{'episodes':{'1':[{'id':'p','episode_num':2},"
                          "{'id':'q','episode_num':1},{'id':'r','episode_num':2}]}}")
            << "1:[1 q, 2 p, 2 r]";
        QTest::newRow("list without seasons: season 1")
            << QByteArray("{'episodes':[{'id':'a'},{'id':'b'},{'id':'c'}]}") << "1:[1 a, 2 b, 3 c]";
        // Positions run through the whole list and not per season: a stands at index 2, so it gets
        // number 3, and season 1 for want of its own.
        QTest::newRow("list grouped by the episodes' seasons")
            << QByteArray("{'episodes':[{'id':'b','season':2,'episode_num':1},'x',{'id':'a'},{'id':'c','season':'2','"
                          "episode_num':2}]}")
            << "1:[3 a] 2:[1 b, 2 c]";
        QTest::newRow("episodes a text") << QByteArray("{'episodes':'1'}") << "";
        QTest::newRow("no episodes") << QByteArray("{}") << "";
        QTest::newRow("not an object") << QByteArray("[{'episodes':{'1':[{'id':'a'}]}}]") << "";
    }
    void series()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, layout);
        // The fetched column is a local variable called layout and hides the function, hence the
        // ::.
        QCOMPARE(::layout(SeriesInfo::fromJson(json(answer))), layout);
    }

    void seriesFields()
    {
        const SeriesInfo s = SeriesInfo::fromJson(json("{'info':{'plot':' Long. ','backdrop_path':['http://i/a.jpg'],"
                                                       "'cast':' ','actors':'E, F','director':'G'}}"));
        QCOMPARE(s.plot, "Long.");
        QCOMPARE(s.backdrop, "http://i/a.jpg");
        QCOMPARE(s.cast, "E, F");
        QCOMPARE(s.director, "G");
        QVERIFY(s.seasons.isEmpty());
    }

    void find_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("episode");  // -1: none
        QTest::addColumn<int>("season");
        QTest::newRow("first season") << "a2" << 1 << 0;
        QTest::newRow("second season") << "b1" << 0 << 1;
        // Places refer to the sorted result, not to the JSON, where key 2 comes first. Season 1 is
        // a1, a2, dup, so dup is found at episode index 2 of season index 0, ahead of the one in
        // season 2.
        QTest::newRow("first of a repeated id") << "dup" << 2 << 0;
        QTest::newRow("absent") << "zz" << -1 << -1;
        QTest::newRow("empty id") << "" << -1 << -1;
    }
    void find()
    {
        QFETCH(QString, id);
        QFETCH(int, episode);
        QFETCH(int, season);
        const SeriesInfo s = SeriesInfo::fromJson(
            json("{'episodes':{'2':[{'id':'b1','episode_num':1},{'id':'dup','episode_num':2}],"
                 "'1':[{'id':'a2','episode_num':2},{'id':'a1','episode_num':1},{'id':'dup','episode_num':3}]}}"));
        const auto at = s.find(id);
        if (episode < 0) {
            // A row that expects nothing ends here, since there is no place to read. For the
            // others the QVERIFY below leaves the slot before an empty result is used.
            QVERIFY(!at);
            return;
        }
        QVERIFY(at);
        QCOMPARE(at->episode, episode);
        QCOMPARE(at->season, season);
    }

    // The details answers as the account's server sends them, through the client.
    void fromServer()
    {
        TestServer server;
        QVERIFY(server.isListening());
        // The handler answers by action and id, and anything else gets 404, so a wrongly built
        // request shows up as a failed call and not as a wrong film.
        server.route("/player_api.php", [](const TestRequest &r) {
            const QByteArray action = r.queryValue("action");
            if (action == "get_vod_info" && r.queryValue("vod_id") == "11")
                return TestReply::json(
                    quoted("{'info':{'name':'Film','plot':'Plot.','genre':'Drama,Crime',"
                           "'duration_secs':5430,'release_date':'1999-01-02','backdrop_path':['http://i/f.jpg']},"
                           "'movie_data':{'stream_id':11,'container_extension':'mkv'}}"));
            if (action == "get_series_info" && r.queryValue("series_id") == "22")
                return TestReply::json(quoted("{'info':{'name':'Show','plot':'Series plot.'},"
                                              "'episodes':{'2':[{'id':'201','episode_num':'1','title':'Show - S02E01 - "
                                              "Back','container_extension':'mp4'}],"
                                              "'1':[{'id':'102','episode_num':2,'title':'Show - S01E02 - Two'},"
                                              "{'id':'101','episode_num':1,'title':'Show - S01E01 - One'}]}}"));
            if (action == "get_vod_info" && r.queryValue("vod_id") == "0")
                return TestReply::json("[]");
            return TestReply::statusOnly(404);
        });
        const XtreamClient client(XtreamLogin{server.baseUrl(), "u1", "p1"});

        const auto vod = awaitTask(client.vodInfo(QStringLiteral("11")), 5000);
        // Three things are checked in order before the value is read: that the wait brought a
        // result, that the call went well, and that it holds an answer.
        QVERIFY(vod && vod->ok() && vod->value);
        const MovieInfo movie = MovieInfo::fromJson(*vod->value);
        QCOMPARE(movie.plot, "Plot.");
        QCOMPARE(movie.genres, u"Drama \u00b7 Crime"_qs);
        QCOMPARE(movie.minutes, 91);
        QCOMPARE(movie.year, "1999");
        QCOMPARE(movie.backdrop, "http://i/f.jpg");
        QCOMPARE(movie.containerExtension, "mkv");

        const auto none = awaitTask(client.vodInfo(QStringLiteral("0")), 5000);
        // The empty list sent for id 0 is a successful call without a value, which callers must
        // tell apart from a failure and must not dereference.
        QVERIFY(none && none->ok() && !none->value);

        const auto series = awaitTask(client.seriesInfo(QStringLiteral("22")), 5000);
        QVERIFY(series && series->ok() && series->value);
        const SeriesInfo info = SeriesInfo::fromJson(*series->value);
        QCOMPARE(info.plot, "Series plot.");
        QCOMPARE(layout(info), "1:[1 101, 2 102] 2:[1 201]");
        QCOMPARE(info.seasons[0].episodes[0].title, "One");
        const auto place = info.find(QStringLiteral("201"));
        QVERIFY(place);
        // The members are episode, then season: 201 is the first episode of the second season. The
        // outer parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(*place, (EpisodePlace{0, 1}));
        // A reference into info, valid as long as info lives and its lists are not changed.
        const Episode &back = info.seasons[place->season].episodes[place->episode];
        QCOMPARE(client.episodeUrl(back.id, back.containerExtension), server.baseUrl() + "/series/u1/p1/201.mp4");
    }
};

// Runs the slots with a QCoreApplication and without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestDetails)
#include "test_details.moc"
