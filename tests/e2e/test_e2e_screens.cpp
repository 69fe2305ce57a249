// End to end in one process, in a real window under Xvfb with real libmpv, against the demo's loopback
// Xtream server and its clips made with ffmpeg: catch-up chosen in the programme guide with the remote
// plays the timeshift stream in the player; a movie resumes at its saved position over Range and a cut
// MP4 keeps its resume point; live play fails over from a URL form that answers 404 to the next one and
// remembers it; a frozen live HLS list is recovered. Only the screens' own delays are shortened.
#include "e2e_demo.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/ui/service_fakes.h"
#include "support/live_catalog.h"
#include "support/real_mpv.h"
#include "ui/screens/live/live_supervisor.h"
#include "support/ui/nav_scene.h"
#include "ui/playback/playback_glue.h"
#include "ui/screens/epg/epg_controller.h"
#include "ui/screens/player/player_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

namespace {

template <typename T>
QList<T> rowsOf(const std::optional<QByteArray> &json, T (*make)(const JsonObject &))
{
    QList<T> out;
    const auto v = json ? JsonValue::parse(*json) : std::nullopt;
    if (v)
        for (const JsonValue &row : v->toArray())
            out.append(make(row.toObject()));
    return out;
}

Category categoryOf(const JsonObject &o) { return Category::fromJson(o); }

}  // namespace

class TestE2eScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    E2eDemo _demo;
    AppLog _log;
    AppPrefs _prefs{std::make_unique<MemoryKeyValueStore>()};
    std::unique_ptr<AppSession> _session;

    QString server() const { return _session->list().client()->login().server; }
    // A channel of the demo with catch-up (the longest archive) or without.
    LiveGroupPtr channel(bool archive, int skip = 0) const
    {
        const LiveBuildPtr build = _session->liveBuild();
        LiveGroupPtr best;
        for (qsizetype c = 0; c < build->byCategory.size(); ++c)
            for (const LiveGroupPtr &g : build->byCategory.valueAt(c)) {
                if (g->hasArchive != archive || g->variants.size() != 1)
                    continue;
                if (skip-- > 0)
                    continue;
                if (!archive)
                    return g;
                if (!best || g->first->archiveDays > best->first->archiveDays)
                    best = g;
            }
        return best;
    }
    // The player screen on the stack (a dialog may stand above it).
    PlayerController *playerOn(NavScene &scene)
    {
        for (int i = scene.nav()->depth() - 1; i >= 0; --i) {
            QQuickItem *page = scene.nav()->routeAt(i)->content();
            if (page && page->objectName() == QLatin1String("playerScreen"))
                return qobject_cast<PlayerController *>(page->property("controller").value<QObject *>());
        }
        return nullptr;
    }
    // Back until the player has gone (the first may only hide its controls).
    bool leavePlayer(NavScene &scene, int depthAfter)
    {
        for (int i = 0; i < 3 && scene.nav()->depth() > depthAfter; ++i) {
            scene.key(Qt::Key_Escape);
            QTest::qWaitFor([&] { return scene.nav()->depth() <= depthAfter; }, 1500);
        }
        return scene.nav()->depth() == depthAfter;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = RealMpv::missing(RealMpv::Ffmpeg | RealMpv::Display); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(_dir.isValid());
        RealMpv::useSilentPlayers();
        const QString failure = _demo.start(_dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        Strings::setLang(QStringLiteral("en"));
        _prefs.scope = QStringLiteral("demo");
        _session = std::make_unique<AppSession>(QString(), _log, PlatformInfo(), _prefs);
        const XtreamLogin login{_demo.xtream->baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")};
        _session->list().setLogin(login);
        _session->list().setClient(XtreamClient(login));
        const auto part = [this](const char *name) {
            return _demo.catalog->part(QString::fromLatin1(name)).value_or(QByteArray());
        };
        _session->list().setCatalog(liveCatalog(rowsOf<LiveStream>(part("get_live_streams"), &LiveStream::fromXtream),
                                                rowsOf<Category>(part("get_live_categories"), &categoryOf)));
        QVERIFY(_session->liveBuild() && channel(true) && channel(false));
        SessionFace::setSession(_session.get());
        NavScene::instant();
        TvKeys::install(false);
    }

    void cleanupTestCase()
    {
        SessionFace::setSession(nullptr);
        newPlayer = nullptr;
    }

    // The remote alone: the guide opens on the running programme, Up reaches a past one (or yesterday's
    // when today has none before it), OK plays it from the timeshift address, Back returns to the guide.
    void catchUpFromTheGuide()
    {
        NavScene scene("objectName: \"live\"");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        TvKeys::instance()->setModoControle(true);
        const LiveGroupPtr g = channel(true);
        Nav *nav = Nav::instance();
        NavRoute *route = scene.nav()->push(nav->fadeRoute(nav->typeComponent(scene.first(), QStringLiteral("EpgScreen")),
                                                           {{QStringLiteral("channel"), g->key}}));
        QVERIFY(route && route->content());
        auto *guide = qobject_cast<EpgController *>(route->content()->property("controller").value<QObject *>());
        QVERIFY(guide);
        QTRY_VERIFY_WITH_TIMEOUT(scene.focusName().startsWith(QLatin1String("prog-")), 10000);
        QVERIFY(guide->liveIndex() >= 0);
        if (guide->liveIndex() > 0) {
            scene.key(Qt::Key_Up);
        } else {
            scene.key(Qt::Key_Left);
            scene.key(Qt::Key_Up);
            scene.key(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(scene.item("prog-0"), 3000);
            scene.key(Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(scene.focusName().startsWith(QLatin1String("prog-")), 3000);
            // Just after midnight yesterday's first programmes lie past the archive's days: down to the
            // first that can be watched again.
            for (int i = 0; i < 60 && !guide->described().value(QStringLiteral("replay")).toBool(); ++i) {
                const QString before = scene.focusName();
                scene.key(Qt::Key_Down);
                QTRY_VERIFY_WITH_TIMEOUT(scene.focusName() != before, 1000);
            }
        }
        QVERIFY2(guide->described().value(QStringLiteral("replay")).toBool(), qPrintable(scene.focusName()));
        _demo.xtream->server().clearLog();
        scene.key(Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(playerOn(scene), 3000);
        PlayerController *player = playerOn(scene);
        QTRY_VERIFY2_WITH_TIMEOUT(player->ready(), qPrintable(describe(_log)), 15000);
        const QList<TestRequest> asked = _demo.xtream->server().requestsTo("/streaming/timeshift.php");
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().queryValue("stream"), g->best->id.toUtf8());
        QVERIFY(!asked.first().queryValue("start").isEmpty());
        QCOMPARE(player->title(), guide->described().value(QStringLiteral("title")).toString());

        // Back leaves the player; the guide is there again; Back again closes it.
        QVERIFY(leavePlayer(scene, 2));
        QCOMPARE(scene.topContent()->objectName(), QStringLiteral("epgScreen"));
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 3000);
    }

    // A movie with a saved position: the resume question, OK on "resume", and the picture starts there,
    // fetched with a Range request.
    void movieResumesOverRange()
    {
        const GenMovie &m = _demo.catalog->movies().first();
        WatchEntry e;
        e.kind = QStringLiteral("movie");
        e.id = m.id;
        e.title = m.name;
        e.posMs = 15000;
        e.durMs = 30000;
        _prefs.saveHistory(e);
        PlayRequest r;
        r.kind = QStringLiteral("movie");
        r.id = m.id;
        r.title = m.name;
        r.url = _session->list().client()->movieUrl(m.id, _demo.catalog->extensionOf(m.id));
        r.ask = true;

        NavScene scene("objectName: \"details\"");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        TvKeys::instance()->setModoControle(true);
        _demo.xtream->server().clearLog();
        Nav::instance()->openPlayer(scene.first(), r);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("resumeAt"), 5000);
        PlayerController *player = playerOn(scene);
        QVERIFY(player);
        scene.key(Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(player->ready(), qPrintable(describe(_log)), 15000);
        QVERIFY2(player->position() >= 14500 && player->position() < 20000, qPrintable(QString::number(player->position())));
        // The start position proves the resume; the clip is small, so on a busy machine the first ranged
        // read can bring the whole file before the seek and no later offset is ever asked for.
        bool ranged = false;
        for (const TestRequest &q : _demo.xtream->server().requests())
            if (q.path.startsWith("/movie/") && q.header("Range").startsWith("bytes="))
                ranged = true;
        QVERIFY(ranged);
        QVERIFY(leavePlayer(scene, 1));
        const auto saved = _prefs.findHistory(QStringLiteral("movie"), m.id);
        QVERIFY(saved && saved->posMs >= 14500);
    }

    // The movie's answer stops a third in: the player stalls and reopens instead of ending the title, and
    // what was seen stays in the history when the viewer leaves.
    void cutMp4KeepsItsResumePoint()
    {
        const GenMovie &m = _demo.catalog->movies().value(1);
        const QString path = QStringLiteral("/movie/demo/demo/%1.%2").arg(m.id, _demo.catalog->extensionOf(m.id));
        // Every request, from any offset, gets the bytes up to a third of the file and no more; one that
        // starts beyond that waits for ever.
        QFile f(_demo.media->movieClip());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        const qint64 stop = data.size() / 3;
        _demo.xtream->server().route(path.toUtf8(), [data, stop](const TestRequest &q) {
            qint64 from = 0;
            const QByteArray range = q.header("Range");
            if (range.startsWith("bytes="))
                from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            if (from >= stop)
                return TestReply::hanging();
            TestReply t = TestReply::bytes(data, "video/mp4");
            t.cutAfter = stop - from;
            return t;
        });
        PlayRequest r;
        r.kind = QStringLiteral("movie");
        r.id = m.id;
        r.title = m.name;
        r.url = _demo.xtream->baseUrl() + path;

        NavScene scene("objectName: \"details\"");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        TvKeys::instance()->setModoControle(true);
        Nav::instance()->openPlayer(scene.first(), r);
        QTRY_VERIFY_WITH_TIMEOUT(playerOn(scene), 3000);
        PlayerController *player = playerOn(scene);
        player->delays.stall = 800;
        QTRY_VERIFY2_WITH_TIMEOUT(player->ready(), qPrintable(describe(_log)), 15000);
        QVERIFY(player->player()->setPlayerProperty(QStringLiteral("speed"), QStringLiteral("8")));
        // A busy machine can stall before the cut, under the five seconds below which nothing is kept;
        // the reopen then plays on to the cut and stalls there.
        const auto kept = [&] {
            return describe(_log).contains(QLatin1String("stall: reopen")) &&
                   _prefs.findHistory(QStringLiteral("movie"), m.id).has_value();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(kept(), qPrintable(describe(_log)), 30000);
        QCOMPARE(scene.nav()->depth(), 2);  // not taken for the end of the title
        const QByteArray seen = QByteArray::number(player->lastGoodPosition()) + " of " +
                                QByteArray::number(player->duration()) + ": " + describe(_log).toUtf8();
        QVERIFY(leavePlayer(scene, 1));
        const auto saved = _prefs.findHistory(QStringLiteral("movie"), m.id);
        QVERIFY2(saved, seen.constData());
        QVERIFY2(saved->posMs > 3000 && saved->posMs < 25000, qPrintable(QString::number(saved->posMs)));
        _demo.xtream->server().unroute(path.toUtf8());
    }

    // The first URL form answers 404: the next form plays; after the (shortened) stable time it is the
    // server's remembered form, and the channel's next plan starts with it.
    void liveFailsOverAndRemembersTheForm()
    {
        const LiveGroupPtr g = channel(false);
        const QString id = g->best->id;
        NavScene scene("objectName: \"live\"\nVideoView { objectName: \"video\"; anchors.fill: parent }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        FnOnline online([](std::function<void(std::optional<bool>)> done) { done(true); });
        ImmediateFrames frames;
        LiveSupervisor sup(_session.get());
        sup.watchApplication = false;
        sup.setDeps({.online = &online, .frames = &frames});
        sup.delays.stableMs = 1500;
        sup.open();
        scene.item("video")->setProperty("controller", QVariant::fromValue(sup.controller()));
        _demo.xtream->server().clearLog();
        sup.play(g);
        const QString firstForm = sup.candidates().first().form;
        QCOMPARE(firstForm, QStringLiteral("live_m3u8"));
        _demo.xtream->server().route(("/live/demo/demo/" + id + ".m3u8").toUtf8(), TestReply::statusOnly(404));
        sup.restartTries();
        sup.openCandidate();
        QTRY_VERIFY2_WITH_TIMEOUT(sup.started(), qPrintable(describe(_log)), 20000);
        QVERIFY(sup.candidateIndex() > 0);
        const QString played = sup.candidates().at(sup.candidateIndex()).form;
        QVERIFY(played != firstForm);
        QVERIFY(!_demo.xtream->server().requestsTo(("/live/demo/demo/" + id + ".m3u8").toUtf8()).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(_prefs.liveForm().remembered(server()), played, 8000);
        sup.play(g);
        QCOMPARE(sup.candidates().first().form, played);
        sup.close();
        _demo.xtream->server().unroute(("/live/demo/demo/" + id + ".m3u8").toUtf8());
    }

    // The live list stops moving: the stall is noticed after the (shortened) stall time and the channel
    // reopened; once the list moves again it plays on.
    void frozenLiveHlsIsRecovered()
    {
        const LiveGroupPtr g = channel(false, 1);
        const QString id = g->best->id;
        auto frozen = std::make_shared<std::optional<QByteArray>>();
        DemoMedia *media = _demo.media.get();
        const TestHandler list = [media, frozen](const TestRequest &) {
            const QByteArray body = frozen->has_value()
                                        ? **frozen
                                        : media->livePlaylist(QDateTime::currentMSecsSinceEpoch(), QStringLiteral("/hls/"));
            return TestReply::text(body, 200, "application/vnd.apple.mpegurl");
        };
        for (const QString &p : {QStringLiteral("/live/demo/demo/"), QStringLiteral("/demo/demo/")})
            _demo.xtream->server().route((p + id + ".m3u8").toUtf8(), list);
        NavScene scene("objectName: \"live\"\nVideoView { objectName: \"video\"; anchors.fill: parent }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        FnOnline online([](std::function<void(std::optional<bool>)> done) { done(true); });
        ImmediateFrames frames;
        LiveSupervisor sup(_session.get());
        sup.watchApplication = false;
        sup.setDeps({.online = &online, .frames = &frames});
        sup.delays.stallMs = 1500;
        sup.delays.stableMs = 1500;
        sup.open();
        scene.item("video")->setProperty("controller", QVariant::fromValue(sup.controller()));
        sup.play(g);
        QTRY_VERIFY2_WITH_TIMEOUT(sup.started(), qPrintable(describe(_log)), 20000);
        *frozen = media->livePlaylist(QDateTime::currentMSecsSinceEpoch(), QStringLiteral("/hls/"));
        QTRY_VERIFY2_WITH_TIMEOUT(sup.recoveryCount() >= 1, qPrintable(describe(_log)), 30000);
        frozen->reset();
        QTRY_VERIFY2_WITH_TIMEOUT(sup.started() && !sup.recovering() && !sup.failed(), qPrintable(describe(_log)), 30000);
        QCOMPARE(sup.playingKey(), g->key);
        sup.close();
        for (const QString &p : {QStringLiteral("/live/demo/demo/"), QStringLiteral("/demo/demo/")})
            _demo.xtream->server().unroute((p + id + ".m3u8").toUtf8());
    }
};

QTEST_MAIN(TestE2eScreens)
#include "test_e2e_screens.moc"
