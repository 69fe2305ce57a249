// The details answers bounded before layout, as tables: texts cut to their bound and never inside a
// surrogate pair, name lists cut after their last kept name, hostile answers (a 7 MB plot, 100,000 cast
// names, 100,000 episodes) reduced to what a page can show; and the fetch from a real server on
// 127.0.0.1, parsed on a pool thread.
#include "ui/content/info_fetch.h"

#include "support/test_server.h"

#include <QCoroTask>
#include <QtTest>

namespace {

// Builds the answer through QJsonDocument, so quotes or accents in the texts are escaped
// correctly. The director is fixed, which lets the hostile cases check that an ordinary field
// survives next to an oversized one.
QByteArray movieAnswer(const QString &plot, const QString &cast, const QString &genre = QStringLiteral("Drama"))
{
    QJsonObject info{{"plot", plot}, {"cast", cast}, {"genre", genre}, {"director", QStringLiteral("Ana Souza")}};
    return QJsonDocument(QJsonObject{{"info", info}}).toJson(QJsonDocument::Compact);
}

// names(3) gives "Ator 0, Ator 1, Ator 2". The names hold no commas, so splitting the list at
// commas counts exactly n entries.
QString names(int n, const QString &stem = QStringLiteral("Ator"))
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(stem + QLatin1Char(' ') + QString::number(i));
    return out.join(QStringLiteral(", "));
}

}  // namespace

class TestInfoFetch : public QObject
{
    Q_OBJECT

private slots:
    void boundedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shorter") << "abc" << 5 << "abc";
        QTest::newRow("exactly") << "abcde" << 5 << "abcde";
        QTest::newRow("longer") << "abcdef" << 5 << "abcde";
        QTest::newRow("empty") << "" << 5 << "";
        // The bound counts UTF-16 units. "abcd" takes four and the emoji two, so a cut at 5 would
        // keep half of the pair; the text ends at four instead.
        QTest::newRow("a pair across the bound") << QString::fromUtf8("abcd\xF0\x9F\x8E\xAC") << 5 << "abcd";
        // Three letters and the pair make exactly five units, so the pair stays whole and only the
        // "z" goes.
        QTest::newRow("a pair before the bound")
            << QString::fromUtf8("abc\xF0\x9F\x8E\xACz") << 5 << QString::fromUtf8("abc\xF0\x9F\x8E\xAC");
    }
    void boundedTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(boundedText(text, max), expected);
    }

    void boundedNameLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fewer names") << "Ana, Bia" << 3 << "Ana, Bia";
        QTest::newRow("exactly") << "Ana, Bia, Caio" << 3 << "Ana, Bia, Caio";
        QTest::newRow("more") << "Ana, Bia, Caio, Davi" << 3 << "Ana, Bia, Caio";
        // The two pieces kept are "Ana" and the empty one after it. The cut falls at the second
        // comma, which leaves the first in place: "Ana,".
        QTest::newRow("empty pieces count") << "Ana,, Bia, Caio" << 2 << "Ana,";
        // The comma after the last kept name is the cutting point, so it goes even though no
        // further name follows.
        QTest::newRow("a trailing comma") << "Ana, Bia," << 2 << "Ana, Bia";
        QTest::newRow("none") << "" << 3 << "";
    }
    void boundedNameLists()
    {
        QFETCH(QString, list);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(boundedNames(list, max), expected);
    }

    // What the pages lay out of hostile answers stays within the bounds; ordinary answers are untouched.
    void hostileMovieAnswers_data()
    {
        QTest::addColumn<QString>("plot");
        QTest::addColumn<QString>("cast");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<int>("plotSize");
        QTest::addColumn<int>("castNames");
        QTest::newRow("ordinary") << "Uma noite longa."
                                  << "Carla Dias, Davi Reis"
                                  << "Drama" << 16 << 2;
        // Half of 7 * 1024 * 1024 characters, at two bytes each in a QString, makes 7 MB in
        // memory.
        QTest::newRow("a 7 MB plot") << QString(7 * 1024 * 1024 / 2, QLatin1Char('x')) << "Carla Dias"
                                     << "Drama" << int(infobounds::plot) << 1;
        QTest::newRow("100,000 cast names") << "Curto." << names(100000) << "Drama" << 6 << infobounds::names;
        QTest::newRow("a 1 MB genre list") << "Curto."
                                           << "Carla Dias" << names(60000, QStringLiteral("Gênero")) << 6 << 1;
    }
    void hostileMovieAnswers()
    {
        QFETCH(QString, plot);
        QFETCH(QString, cast);
        QFETCH(QString, genre);
        QFETCH(int, plotSize);
        QFETCH(int, castNames);
        const std::optional<MovieInfo> info = movieInfoOf(movieAnswer(plot, cast, genre));
        QVERIFY(info);
        QCOMPARE(info->plot.size(), plotSize);
        // Being a prefix of the input shows that the text was only cut, not rewritten or shortened
        // from the front.
        QVERIFY(plot.startsWith(info->plot));
        QCOMPARE(info->cast.split(QLatin1Char(',')).size(), castNames);
        QVERIFY(cast.startsWith(info->cast));
        // An upper limit and not an exact size: the genres are bounded by length, and the cut may
        // fall short of the bound.
        QVERIFY(info->genres.size() <= infobounds::line);
        QCOMPARE(info->director, QStringLiteral("Ana Souza"));
    }

    void notAnObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Valid JSON, but not an object. It must give no value, just like text that is not JSON
        // and an empty body.
        QTest::newRow("an array") << QByteArray("[1,2]");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("empty") << QByteArray();
    }
    void notAnObject()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!movieInfoOf(body));
        QVERIFY(!seriesInfoOf(body));
    }

    // 100,000 episodes in one season, and as many seasons of one episode each.
    void hostileSeriesAnswers_data()
    {
        QTest::addColumn<int>("seasons");
        QTest::addColumn<int>("perSeason");
        QTest::addColumn<int>("keptSeasons");
        QTest::addColumn<int>("keptFirst");
        // The first two columns are what the answer contains, the last two what is left: the
        // number of seasons, and the episodes in the first of them.
        QTest::newRow("ordinary") << 2 << 10 << 2 << 10;
        QTest::newRow("100,000 episodes in a season") << 1 << 100000 << 1 << int(infobounds::episodes);
        QTest::newRow("100,000 seasons") << 100000 << 1 << int(infobounds::seasons) << 1;
    }
    void hostileSeriesAnswers()
    {
        QFETCH(int, seasons);
        QFETCH(int, perSeason);
        QFETCH(int, keptSeasons);
        QFETCH(int, keptFirst);
        // The JSON is assembled as bytes, with a comma before each entry except the first. One
        // season of two episodes gives
        // "1":[{"id":"1","episode_num":1,"title":"E"},{"id":"2","episode_num":2,"title":"E"}].
        QByteArray body = "{\"info\":{\"plot\":\"P\"},\"episodes\":{";
        // Runs on across the seasons, so each episode has its own id, while episode_num starts
        // again at 1.
        int id = 0;
        for (int s = 1; s <= seasons; ++s) {
            body += (s > 1 ? ",\"" : "\"") + QByteArray::number(s) + "\":[";
            for (int e = 1; e <= perSeason; ++e)
                body += (e > 1 ? ",{\"id\":\"" : "{\"id\":\"") + QByteArray::number(++id) +
                        "\",\"episode_num\":" + QByteArray::number(e) + ",\"title\":\"E\"}";
            body += "]";
        }
        body += "}}";
        const std::optional<SeriesInfo> info = seriesInfoOf(body);
        QVERIFY(info);
        QCOMPARE(info->seasons.size(), keptSeasons);
        QCOMPARE(info->seasons.first().episodes.size(), keptFirst);
        // The episodes kept are those from the start of the list, so the first one is still number
        // 1.
        QCOMPARE(info->seasons.first().episodes.first().number, 1);
    }

    // From a real server: the answer parsed and bounded; a failure passes through; an answer that is no
    // object is none.
    void fetchFromServer()
    {
        TestServer server;
        // One reply per request, in this order: a good answer over the bounds, a server error, and
        // an array. takeFirst needs a non-empty list, so each run below must make exactly one
        // request.
        QList<TestReply> replies{TestReply::json(movieAnswer(QString(5000, QLatin1Char('p')), names(100))),
                                 TestReply::statusOnly(503), TestReply::json("[1]")};
        server.route("/player_api.php", [&replies](const TestRequest &) { return replies.takeFirst(); });
        const XtreamClient client(XtreamLogin{server.baseUrl(), QStringLiteral("u"), QStringLiteral("p")});
        const int parses = infoParsesStarted();
        // Three layers: the outer optional is set once the call has finished, the result says
        // whether the request worked, and the inner optional whether the answer was an object.
        std::optional<XtreamResult<std::optional<MovieInfo>>> got;
        // The coroutine uses the lambda's captures after it has been suspended, so the lambda is a
        // named variable that outlives each call. A QCoro task starts at once and keeps running
        // when the returned Task is dropped; got tells when it is done.
        auto run = [&]() -> QCoro::Task<void> {
            auto call = fetchMovieInfo(client, QStringLiteral("7"));
            got = co_await call;
        };
        run();
        // Polling also runs the event loop, which the coroutine needs in order to resume.
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        QVERIFY(got->ok() && got->value);
        QCOMPARE(got->value->plot.size(), infobounds::plot);
        QCOMPARE(got->value->cast.split(QLatin1Char(',')).size(), infobounds::names);
        // Exactly one parse for one good answer. The count is compared with the value read before
        // the first call.
        QCOMPARE(infoParsesStarted(), parses + 1);
        // Cleared so that the next wait cannot succeed on the previous answer.
        got.reset();
        run();
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        QVERIFY(!got->ok());
        QCOMPARE(infoParsesStarted(), parses + 1);  // nothing to parse
        got.reset();
        run();
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        // The request itself worked, so the result is ok; only the value is missing, because "[1]"
        // is not an object.
        QVERIFY(got->ok() && !got->value);
    }
};

QTEST_GUILESS_MAIN(TestInfoFetch)
#include "test_info_fetch.moc"
