// Without a usable libmpv a player is still made: it reports why at once (so a screen shows its failure
// view) and again on every open, and every other operation does nothing.
#include "ui/playback/mpv_player.h"

#include <QSignalSpy>
#include <QtTest>

class TestMpvPlayerUnavailable : public QObject
{
    Q_OBJECT
private slots:
    void reportsItsFailure()
    {
        const QString want = qEnvironmentVariable("TAVLO_EXPECT");
        MpvPlayer p;
        QSignalSpy errors(&p, &Player::errorOccurred);
        QCOMPARE(p.failure(), want);
        QVERIFY(!p.core());
        QVERIFY(errors.wait(1000));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), want);
        p.open(QStringLiteral("http://127.0.0.1:1/x.ts"), 1000, true);
        QCOMPARE(errors.size(), 2);
        p.play();
        p.seek(10);
        p.selectTrack(TrackKind::audio, QStringLiteral("1"));
        p.stop();
        QVERIFY(!p.setPlayerProperty(QStringLiteral("pause"), QStringLiteral("no")));
        QCOMPARE(p.playerProperty(QStringLiteral("pause")), std::nullopt);
        QVERIFY(!p.playing());
        QVERIFY(!p.buffering());
        QCOMPARE(p.currentTracks(), TrackSelection{});
        p.destroy();
    }
};

QTEST_GUILESS_MAIN(TestMpvPlayerUnavailable)
#include "test_mpv_player_unavailable.moc"
