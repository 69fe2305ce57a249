// Runs under Europe/Berlin: programmes across the changes to and from summer time.
#include "core/epg/epg_item.h"

#include <QtTest>

namespace {

JsonObject obj(const QByteArray &json)
{
    const auto v = JsonValue::parse(json);
    if (!v || !v->isObject())
        qFatal("bad fixture: %s", json.constData());
    return v->toObject();
}

}  // namespace

class TestEpgDst : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The cases mean something only in a zone with summer time.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(1719856800).offsetFromUtc(), 7200);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(1704135600).offsetFromUtc(), 3600);
    }

    void acrossTheChange_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("start");  // seconds since the epoch
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("catchUpStart");
        // 00:30Z-01:30Z on 2024-03-31 reads 01:30 CET to 03:30 CEST: one hour, not two.
        QTest::newRow("spring timestamps") << QByteArray(R"({"start_timestamp":1711845000,"stop_timestamp":1711848600})")
                                           << qint64(0) << qint64(1711845000) << qint64(60) << "2024-03-31:01-30";
        // The server's 03:00 CEST is 01:58 CET on a device 120 s behind: the archive wants 03:00.
        QTest::newRow("spring, server clock ahead")
            << QByteArray(R"({"start_timestamp":1711846800,"stop_timestamp":1711850400})") << qint64(120)
            << qint64(1711846680) << qint64(60) << "2024-03-31:03-00";
        // 01:30 CEST to 03:30 CET on 2024-10-27 is three hours on the wall's two.
        QTest::newRow("autumn local texts") << QByteArray(R"({"start":"2024-10-27 01:30:00","end":"2024-10-27 03:30:00"})")
                                            << qint64(0) << qint64(1729985400) << qint64(180) << "2024-10-27:01-30";
        // 02:30 does not exist that night: read as 03:30 CEST; the archive still gets the server's text.
        QTest::newRow("spring local text in the gap")
            << QByteArray(R"({"start":"2024-03-31 02:30:00","end":"2024-03-31 04:00:00"})") << qint64(0)
            << qint64(1711848600) << qint64(30) << "2024-03-31:02-30";
        QTest::newRow("summer local text") << QByteArray(R"({"start":"20240701T2000","end":"20240701T2100"})") << qint64(0)
                                           << qint64(1719856800) << qint64(60) << "2024-07-01:20-00";
        QTest::newRow("winter local text") << QByteArray(R"({"start":"20240101T2000","end":"20240101T2100"})") << qint64(0)
                                           << qint64(1704135600) << qint64(60) << "2024-01-01:20-00";
    }
    void acrossTheChange()
    {
        QFETCH(QByteArray, entry);
        QFETCH(qint64, offset);
        QFETCH(qint64, start);
        QFETCH(qint64, minutes);
        QFETCH(QString, catchUpStart);
        const auto i = EpgItem::tryParse(obj(entry), offset);
        QVERIFY(i);
        QCOMPARE(i->start.toSecsSinceEpoch(), start);
        QCOMPARE(i->minutes(), minutes);
        const QString url = catchUpUrl(*i, u"p", u"http://h", u"7", u"u");
        QCOMPARE(url, "http://h/streaming/timeshift.php?username=u&password=p&stream=7&start=" + catchUpStart +
                          "&duration=" + QString::number(minutes));
    }

    void progressOverTheChange()
    {
        const auto i = EpgItem::tryParse(obj(R"({"start_timestamp":1711845000,"stop_timestamp":1711848600})"), 0);
        QVERIFY(i);
        const QDateTime half = QDateTime::fromSecsSinceEpoch(1711846800);  // 03:00 CEST
        QCOMPARE(half.offsetFromUtc(), 7200);
        QCOMPARE(i->progress(half), 0.5);
        QVERIFY(i->isLive(half));
    }
};

QTEST_GUILESS_MAIN(TestEpgDst)
#include "test_epg_dst.moc"
