// The home screen on the real root view, walked with the remote's keys only (arrows, OK, Back), offscreen:
// the first card takes the focus and the hero shows it; OK opens a series, a channel, a movie and the
// player at the stored position, Back returns to the card that was focused; Up and Down go between rows
// to the remembered cards, over a loading row, Up off the first row into the top bar and Down off the last
// row nowhere; a language change keeps the rows and the focus; Back at home asks whether to leave; and the
// operator's messages come one after the other. The pages opened are stand-ins that show what they got.
#include "home_fixture.h"
#include "support/manual_clock.h"
#include "support/ui/off_thread.h"
#include "support/ui/root_scene.h"
#include "support/ui/page_stubs.h"
#include "ui/canvas/tav_env.h"
#include "ui/screens/home/home_controller.h"

#include <QQmlComponent>
#include <QSemaphore>
#include <QSignalSpy>

using namespace home;

namespace {

// Holds back what the screens make off the GUI thread until released (one pool thread, busy).
struct HeldPool
{
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    int threads = CatalogMemoHub::pool().maxThreadCount();
    bool held = false;
    void hold()
    {
        CatalogMemoHub::pool().setMaxThreadCount(1);
        CatalogMemoHub::pool().start([gate = gate] { gate->acquire(); });
        held = true;
    }
    void release()
    {
        if (!held)
            return;
        held = false;
        gate->release();
        CatalogMemoHub::pool().waitForDone(5000);
        CatalogMemoHub::pool().setMaxThreadCount(threads);
    }
    ~HeldPool() { release(); }
};

}  // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<RootScene> scene;
    PageStubs stubs;

    void stub(const char *kind, const char *property)
    {
        const QString error = stubs.add(scene->view->engine(), kind, property);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVariant topArg(const char *property) const { return scene->nav()->top()->content()->property(property); }
    HomeController *controller() const
    {
        return scene->page() ? scene->page()->property("controller").value<HomeController *>() : nullptr;
    }
    // Presses a key and waits for the focus on a card whose name starts with prefix.
    bool step(int key, const char *prefix)
    {
        scene->key(key);
        return QTest::qWaitFor([&] { return scene->focusName().startsWith(QLatin1String(prefix)); }, 2000);
    }
    bool back()
    {
        const int depth = scene->nav()->depth();
        scene->key(Qt::Key_Escape);
        return QTest::qWaitFor([&] { return scene->nav()->depth() < depth; }, 2000);
    }

    // Watched: movie 1, an episode of series 7; twelve movies and series; two channels.
    void fill(bool moviesLoading = false)
    {
        AppSession &s = *scene->session;
        s.prefs.scope = QStringLiteral("list-home");
        Parts p;
        p.liveCats = cats({{"1", "Abertos"}});
        p.live = QList<LiveStream>{channel("40", "Canal Quarenta", "1", "40"), channel("41", "Canal 41", "1", "41")};
        p.vodCats = cats({{"10", "Ação"}});
        p.seriesCats = cats({{"20", "Drama"}});
        QList<VodItem> movies;
        QList<SeriesItem> shows;
        for (int i = 1; i <= 12; ++i) {
            movies.append(movie(QString::number(i), QStringLiteral("Filme %1").arg(i), "10", 100 - i));
            shows.append(series(QString::number(i), QStringLiteral("Série %1").arg(i), "20", 100 - i));
        }
        if (!moviesLoading)
            p.vod = movies;
        p.series = shows;
        s.list().setCatalog(catalogOf(p));
        if (moviesLoading)
            s.list().catalog()->pending.insert(QStringLiteral("vod"));
        s.list().setClient(
            XtreamClient(XtreamLogin{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("u"), QStringLiteral("p")}));
        s.prefs.saveHistory(watched("episode", "e1", "7"));
        s.prefs.saveHistory(watched("movie", "1", {}, 754000, 3600000));
    }

    // The keys are with the page on top: its frame or a control in it has the focus.
    bool keysOnTop() const
    {
        QQuickItem *frame = scene->nav()->top()->frame();
        for (QQuickItem *i = scene->window.activeFocusItem(); i; i = i->parentItem())
            if (i == frame)
                return true;
        return false;
    }
    // Draws n frames.
    bool framesGoBy(int n)
    {
        for (int i = 0; i < n; ++i) {
            QSignalSpy swapped(&scene->window, &QQuickWindow::frameSwapped);
            scene->window.update();
            if (!swapped.wait(2000))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        RootScene::instant();
        TvKeys::instance()->setModoControle(true);
    }
    void init()
    {
        Strings::setLang(QStringLiteral("en"));
        scene = std::make_unique<RootScene>();
        QVERIFY(scene->ready());
        stub("live", "groupKey");
        stub("movie", "movie");
        stub("series", "series");
        stub("player", "request");
    }
    void cleanup()
    {
        for (const char *k : {"live", "movie", "series", "player"})
            Nav::instance()->setPage(QLatin1String(k), nullptr);
        scene.reset();
        stubs.held.clear();
    }

    void walkRowsAndOpen()
    {
        fill();
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
        // The first card of the first row has the focus; the hero describes it at once.
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hmovie1"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->text(QStringLiteral("heroTitle")), QStringLiteral("Watched 1"), 2000);
        QCOMPARE(scene->text(QStringLiteral("heroLeft")), QStringLiteral("47 min left"));

        // The episode opens its series.
        scene->key(Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hepisodee1"), 2000);
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("series"), 2000);
        QCOMPARE(topArg("series").value<TitleRef>().id, QStringLiteral("7"));
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hepisodee1"), 2000);

        // Down: the live row; OK opens the channel.
        scene->key(Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-l")), 2000);
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("live"), 2000);
        const QString group = topArg("groupKey").toString();
        QCOMPARE(scene->session->liveBuild()->byId.find(QStringLiteral("40"))->get()->key, group);
        QVERIFY(back());

        // Down: featured movies, Right twice, OK opens the third movie's page.
        scene->key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m1"), 2000);
        scene->key(Qt::Key_Right);
        scene->key(Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m3"), 2000);
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("movie"), 2000);
        QCOMPARE(topArg("movie").value<TitleRef>().id, QStringLiteral("3"));
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m3"), 2000);
        // The hero follows the focus after its pause.
        QTRY_COMPARE_WITH_TIMEOUT(scene->text(QStringLiteral("heroTitle")), QStringLiteral("Filme 3"), 2000);

        // Down to the last row and past it: nowhere; back up, each row at its remembered card.
        QVERIFY(step(Qt::Key_Down, "card-s1"));  // featured series
        QVERIFY(step(Qt::Key_Right, "card-s2"));
        QVERIFY(step(Qt::Key_Down, "card-m1"));  // recently added movies
        QVERIFY(step(Qt::Key_Down, "card-s1"));  // recently added series, the last row
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("row-recent_series"))->hasActiveFocus(), 2000);
        scene->key(Qt::Key_Down);
        QVERIFY(settleEvents());  // a focus move, even one put off to a later turn, has happened by now
        QVERIFY(scene->item(QStringLiteral("row-recent_series"))->hasActiveFocus());
        QVERIFY(step(Qt::Key_Up, "card-m1"));
        QVERIFY(step(Qt::Key_Up, "card-s2"));
        QVERIFY(step(Qt::Key_Up, "card-m3"));
        QVERIFY(step(Qt::Key_Up, "card-l"));
        QVERIFY(step(Qt::Key_Up, "card-hepisodee1"));

        // A language change keeps the rows, their cards and the focus.
        QQuickItem *row = scene->item(QStringLiteral("row-continue"));
        Strings::setLang(QStringLiteral("pt"));
        QCOMPARE(scene->item(QStringLiteral("row-continue")), row);
        QCOMPARE(scene->focusName(), QStringLiteral("card-hepisodee1"));
        QTRY_COMPARE_WITH_TIMEOUT(row->findChild<QQuickItem *>(QStringLiteral("rowTitle"))->property("text").toString(),
                                  QStringLiteral("Continuar assistindo"), 2000);

        // Up off the first row: the top bar; Down comes back to the remembered card.
        scene->key(Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("homeTopBar"))->hasActiveFocus(), 2000);
        scene->key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hepisodee1"), 2000);

        // The movie to resume plays at once from where it stopped.
        scene->key(Qt::Key_Left);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hmovie1"), 2000);
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("player"), 2000);
        const auto request = PlayRequest::fromVariant(topArg("request"));
        QVERIFY(request);
        QCOMPARE(request->startMs, 754000);
        QVERIFY(!request->ask);
        QVERIFY(back());

        // Back at home: the question whether to leave; "Stay here" stays.
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hmovie1"), 2000);
        scene->key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("dialog"), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("stay"), 2000);
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->depth(), 1, 2000);
        QCOMPARE(scene->session->phase(), AppSession::Phase::home);
    }

    // The row (or "bar") holding the focus.
    QString focusGroup() const
    {
        for (QQuickItem *i = scene->window.activeFocusItem(); i; i = i->parentItem()) {
            if (i->objectName() == QLatin1String("homeTopBar"))
                return QStringLiteral("bar");
            if (i->objectName().startsWith(QLatin1String("row-")))
                return i->objectName();
        }
        return {};
    }
    // Presses arrow up to bound times; false as soon as the focus leaves group. Ends on the control where
    // the presses stopped moving it.
    bool alongGroup(int arrow, const QString &group, int bound)
    {
        for (int i = 0; i < bound; ++i) {
            scene->key(arrow);
            if (!framesGoBy(1) || focusGroup() != group) {
                qWarning("focus left %s for %s (%s)", qPrintable(group), qPrintable(scene->focusName()),
                         qPrintable(focusGroup()));
                return false;
            }
        }
        return true;
    }

    // Left and Right stay inside a row and inside the top bar, stopping at their ends, in both layouts.
    void rowsAndBarStopAtTheirEnds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1920, 1080);
        QTest::newRow("compact") << QSize(560, 440);
    }
    void rowsAndBarStopAtTheirEnds()
    {
        QFETCH(QSize, size);
        scene->window.resize(size);
        fill();
        scene->phase(AppSession::Phase::home);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hmovie1"), 3000);
        QVERIFY(alongGroup(Qt::Key_Left, "row-continue", 2));
        QCOMPARE(scene->focusName(), QStringLiteral("card-hmovie1"));
        QVERIFY(alongGroup(Qt::Key_Right, "row-continue", 3));
        QCOMPARE(scene->focusName(), QStringLiteral("card-hepisodee1"));

        // A long row: Right to its last card and past it, Left back to its first and past it.
        QVERIFY(step(Qt::Key_Down, "card-l"));
        QVERIFY(step(Qt::Key_Down, "card-m"));
        const QString row = focusGroup();
        QVERIFY(alongGroup(Qt::Key_Left, row, 3));
        QCOMPARE(scene->focusName(), QStringLiteral("card-m1"));
        QVERIFY(alongGroup(Qt::Key_Right, row, 16));
        const QString last = scene->focusName();
        QVERIFY(last != QLatin1String("card-m1"));
        QVERIFY(alongGroup(Qt::Key_Right, row, 2));
        QCOMPARE(scene->focusName(), last);
        QVERIFY(alongGroup(Qt::Key_Left, row, 16));
        QCOMPARE(scene->focusName(), QStringLiteral("card-m1"));

        // The top bar: from one end to the other and past both.
        QVERIFY(step(Qt::Key_Up, "card-l"));
        QVERIFY(step(Qt::Key_Up, "card-h"));
        scene->key(Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(focusGroup(), QStringLiteral("bar"), 2000);
        QVERIFY(alongGroup(Qt::Key_Left, "bar", 8));
        QCOMPARE(scene->focusName(), QStringLiteral("tab-home"));
        QVERIFY(alongGroup(Qt::Key_Right, "bar", 8));
        QCOMPARE(scene->focusName(), QStringLiteral("homeSettings"));
    }

    // Something watched while a page covers home: continue watching comes as the new first row, its card
    // takes no focus (neither from the page on top nor within home), and Back returns to the card that
    // opened the page.
    void aRowComingAboveWhileCovered()
    {
        fill();
        AppSession &s = *scene->session;
        s.prefs.clearPlaybackHistory();
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-l")), 3000);
        QVERIFY(step(Qt::Key_Down, "card-m1"));
        QVERIFY(step(Qt::Key_Right, "card-m2"));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->depth(), 2, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(keysOnTop(), 2000);

        s.library().saveHistory(watched("movie", "2", {}, 754000, 3600000));
        QTRY_COMPARE_WITH_TIMEOUT(controller()->rowList().first().id, QStringLiteral("continue"), 2000);
        bool framed = false;
        TavEnv::instance()->afterFrame(scene->page(), [&framed] { framed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(framed, 2000);
        QVERIFY2(keysOnTop(), qPrintable(scene->focusName()));

        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m2"), 2000);
    }

    // With the rows' scroll in motion, as in the application: the first card's reveal ends with its row on
    // screen (a page laid out before it had its size once scrolled the list to where no row was).
    void firstRowShownInMotion()
    {
        TvFocus::instance()->setRevealDuration(160);
        auto restore = qScopeGuard([] { TvFocus::instance()->setRevealDuration(0); });
        fill();
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hmovie1"), 3000);
        QObject *motion = scene->page()->findChild<QObject *>(QStringLiteral("homeRowScroll"));
        QVERIFY(motion);
        QTRY_VERIFY_WITH_TIMEOUT(!motion->property("running").toBool(), 2000);
        QQuickItem *rows = scene->item(QStringLiteral("homeRows"));
        QQuickItem *card = scene->item(QStringLiteral("card-hmovie1"));
        const QRectF shown = rows->mapRectToScene(QRectF(0, 0, rows->width(), rows->height()));
        const QRectF at = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QVERIFY2(
            shown.contains(at),
            qPrintable(QStringLiteral("card at y %1, rows from %2 to %3").arg(at.y()).arg(shown.top()).arg(shown.bottom())));
    }

    // The rows' delegates made so far (on screen or in the list's buffer).
    static int madeRows(QQuickItem *rows)
    {
        int n = 0;
        for (QQuickItem *i : rows->property("contentItem").value<QQuickItem *>()->childItems())
            n += i->objectName().startsWith(QLatin1String("row-"));
        return n;
    }
    // The rows come in over frames: the first frame with cards makes only the rows on screen, the others
    // follow; Down pressed on that frame, before the row below may exist, still lands on it.
    void rowsComeInOverFrames_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1920, 1080);
        QTest::newRow("compact") << QSize(560, 440);
    }
    void rowsComeInOverFrames()
    {
        QFETCH(QSize, size);
        scene->window.resize(size);
        fill();
        int madeAtFirst = -1;
        int count = 0;
        const QMetaObject::Connection first = connect(
            &scene->window, &QQuickWindow::frameSwapped, this,
            [&] {
                QQuickItem *rows = scene->item(QStringLiteral("homeRows"));
                if (madeAtFirst >= 0 || !rows || !scene->item(QStringLiteral("card-hmovie1")))
                    return;
                madeAtFirst = madeRows(rows);
                count = rows->property("count").toInt();
                scene->key(Qt::Key_Down);
            },
            Qt::QueuedConnection);
        auto done = qScopeGuard([first] { disconnect(first); });
        scene->phase(AppSession::Phase::home);
        QTRY_VERIFY_WITH_TIMEOUT(madeAtFirst >= 0, 3000);
        QCOMPARE(count, 6);
        QVERIFY2(madeAtFirst > 0 && madeAtFirst < count, qPrintable(QString::number(madeAtFirst)));
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-l")), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(madeRows(scene->item(QStringLiteral("homeRows"))), count, 2000);
        QVERIFY(step(Qt::Key_Down, "card-m1"));
        QVERIFY(step(Qt::Key_Up, "card-l"));
    }

    // The rows above change while a page covers home (a title watched to the end leaves continue watching,
    // or one comes in): the page on top keeps the keys, and Back returns to the card that was focused.
    void focusKeptWhenRowsAboveChange_data()
    {
        QTest::addColumn<bool>("rowGoes");
        QTest::addColumn<int>("frames");  // drawn while home is covered
        QTest::newRow("continue watching goes, Back at once") << true << 0;
        QTest::newRow("continue watching comes, Back at once") << false << 0;
        QTest::newRow("continue watching goes, frames drawn") << true << 3;
        QTest::newRow("continue watching comes, frames drawn") << false << 3;
    }
    void focusKeptWhenRowsAboveChange()
    {
        QFETCH(bool, rowGoes);
        QFETCH(int, frames);
        fill();
        AppSession &s = *scene->session;
        if (!rowGoes)
            s.prefs.clearPlaybackHistory();
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-")), 3000);
        const char *seriesRowFrom = rowGoes ? "card-hmovie1" : "card-l";
        QVERIFY(scene->focusName().startsWith(QLatin1String(seriesRowFrom)));
        if (rowGoes)
            QVERIFY(step(Qt::Key_Down, "card-l"));
        QVERIFY(step(Qt::Key_Down, "card-m1"));
        QVERIFY(step(Qt::Key_Down, "card-s1"));
        QVERIFY(step(Qt::Key_Right, "card-s2"));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("series"), 2000);

        if (rowGoes)
            s.library().clearPlaybackHistory();
        else
            s.library().saveHistory(watched("episode", "e1", "2"));
        // Frames go by: the keys stay with the page on top.
        QVERIFY(framesGoBy(frames));
        QVERIFY2(keysOnTop(), qPrintable(scene->focusName()));
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-s2"), 2000);
        QCOMPARE(bool(scene->item(QStringLiteral("row-continue"))), !rowGoes);
        QVERIFY(step(Qt::Key_Up, "card-m1"));
    }

    // The focused continue-watching card is replaced while its series page covers home (another episode
    // was watched there, and it comes first): the page keeps the keys, and Back lands on the card now at
    // the focused card's place.
    void focusedCardReplacedWhileCovered()
    {
        fill();
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hmovie1"), 3000);
        QVERIFY(step(Qt::Key_Right, "card-hepisodee1"));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("series"), 2000);

        scene->session->library().saveHistory(watched("episode", "e2", "7"));
        QVERIFY(framesGoBy(3));
        QVERIFY2(keysOnTop(), qPrintable(scene->focusName()));
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hmovie1"), 2000);
        QVERIFY(step(Qt::Key_Left, "card-hepisodee2"));
    }

    // The rows as the page has them: id, cards, loading.
    QStringList shownRows() const
    {
        QStringList out;
        for (const HomeRow &r : controller()->rowList())
            out << QStringLiteral("%1:%2%3").arg(r.id).arg(r.items.size()).arg(r.loading ? "L" : "");
        return out;
    }

    // A catalog part arrives while home shows its rows, and the lists made from it land frames later: the
    // rows on show stay as they are until then and change in place, the focused card keeps the focus (by
    // its key), and a page on top keeps the keys.
    void partArrivesListsLandLater_data()
    {
        QTest::addColumn<bool>("moviesLoading");  // the part is the movies, their rows loading lines till then
        QTest::addColumn<bool>("seriesToo");  // the series with them, as at sign-in
        QTest::addColumn<bool>("featured");  // a featured movie focused, else the first row's card
        QTest::addColumn<bool>("covered");  // the card's page on top meanwhile
        QTest::newRow("movies come, first row's card") << true << false << false << false;
        QTest::newRow("movies and series come, first row's card") << true << true << false << false;
        QTest::newRow("series replaced, first row's card") << false << false << false << false;
        QTest::newRow("series replaced, featured movie") << false << false << true << false;
        QTest::newRow("series replaced, featured movie's page on top") << false << false << true << true;
    }
    void partArrivesListsLandLater()
    {
        QFETCH(bool, moviesLoading);
        QFETCH(bool, seriesToo);
        QFETCH(bool, featured);
        QFETCH(bool, covered);
        fill(moviesLoading);
        AppSession &s = *scene->session;
        s.prefs.clearPlaybackHistory();
        if (seriesToo) {
            CatalogPart none;
            none.name = QStringLiteral("series");
            none.series = shareList(QList<SeriesItem>{});
            s.list().catalog()->set(none);
            s.list().catalog()->pending.insert(QStringLiteral("series"));
        }
        scene->phase(AppSession::Phase::home);
        offthread::settle();
        // The first card focused is that of the first row drawn with cards, which may be drawn before
        // the channels come: the card to keep is chosen here.
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-")), 3000);
        const int row = controller()->rowsModel()->rowOf(featured ? QStringLiteral("featured_movies")
                                                                  : QStringLiteral("live"));
        QVERIFY(
            QMetaObject::invokeMethod(scene->page(), "focusRow", Q_ARG(QVariant, row), Q_ARG(QVariant, featured ? 1 : 0)));
        const QString focused = featured ? QStringLiteral("card-m2") : QStringLiteral("card-lid|40");
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), focused, 2000);
        if (covered) {
            scene->key(Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("movie"), 2000);
            QTRY_VERIFY_WITH_TIMEOUT(keysOnTop(), 2000);
        }
        const QStringList before = shownRows();

        HeldPool pool;
        pool.hold();
        CatalogPart part;
        if (moviesLoading) {
            part.name = QStringLiteral("vod");
            QList<VodItem> movies;
            for (int i = 1; i <= 14; ++i)
                movies.append(movie(QString::number(i), QStringLiteral("Filme %1").arg(i), "10", 200 - i));
            part.vod = shareList(movies);
            s.list().catalog()->pending.clear();
            if (seriesToo) {
                CatalogPart shows;
                shows.name = QStringLiteral("series");
                shows.series = shareList(QList<SeriesItem>{series("1", "Série 1", "20", 100)});
                s.list().catalog()->set(shows);
            }
        } else {
            part.name = QStringLiteral("series");
            QList<SeriesItem> shows;
            for (int i = 1; i <= 14; ++i)
                shows.append(series(QString::number(i), QStringLiteral("Série %1").arg(i), "20", 200 - i));
            part.series = shareList(shows);
        }
        s.list().catalog()->set(part);
        s.list().catalog()->notify();
        QVERIFY(framesGoBy(3));
        // Until the new lists land, the rows shown stay as they were.
        QCOMPARE(shownRows(), before);
        if (covered)
            QVERIFY2(keysOnTop(), qPrintable(scene->focusName()));
        else
            QCOMPARE(scene->focusName(), focused);

        pool.release();
        offthread::settle();
        const QString changed = moviesLoading ? QStringLiteral("recent_movies") : QStringLiteral("recent_series");
        QTRY_VERIFY_WITH_TIMEOUT(
            controller()->rowsModel()->cardsOf(changed) && controller()->rowsModel()->cardsOf(changed)->count() == 14, 2000);
        QVERIFY(framesGoBy(3));
        if (covered) {
            QVERIFY2(keysOnTop(), qPrintable(scene->focusName()));
            QVERIFY(back());
        }
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), focused, 2000);
        QVERIFY(framesGoBy(2));
        QCOMPARE(scene->focusName(), focused);
    }

    // The rows' list made its rows anew and the focus was left on the bare list: it goes back to the card
    // that had it.
    void bareListGivesTheFocusBack()
    {
        fill();
        scene->session->prefs.clearPlaybackHistory();
        scene->phase(AppSession::Phase::home);
        offthread::settle();
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-l")), 3000);
        QVERIFY(step(Qt::Key_Down, "card-m1"));
        QVERIFY(step(Qt::Key_Right, "card-m2"));
        scene->item(QStringLiteral("row-featured_movies"))->setFocus(false);
        QCOMPARE(scene->focusName(), QStringLiteral("homeRows"));
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m2"), 2000);
    }

    // The focused card moves in its row and a page opens before the frame that would focus it again: the
    // page on top keeps the keys, and Back finds the card.
    void cardMovedAsAPageOpens()
    {
        fill();
        AppSession &s = *scene->session;
        s.prefs.clearPlaybackHistory();
        scene->phase(AppSession::Phase::home);
        offthread::settle();
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-l")), 3000);
        QVERIFY(step(Qt::Key_Down, "card-m1"));
        QVERIFY(step(Qt::Key_Right, "card-m2"));

        HeldPool pool;
        pool.hold();
        QList<VodItem> movies{movie("0", "Filme 0", "10", 100)};
        for (int i = 1; i <= 12; ++i)
            movies.append(movie(QString::number(i), QStringLiteral("Filme %1").arg(i), "10", 100 - i));
        CatalogPart part;
        part.name = QStringLiteral("vod");
        part.vod = shareList(movies);
        s.list().catalog()->set(part);
        s.list().catalog()->notify();
        pool.release();
        // The new lists land (the card asks for the focus after the frame), and OK opens the movie first.
        QTRY_COMPARE_WITH_TIMEOUT(controller()->rowsModel()->cardsOf(QStringLiteral("featured_movies"))->keyAt(0),
                                  QStringLiteral("m0"), 2000);
        scene->key(Qt::Key_Return);
        QCOMPARE(scene->nav()->top()->name(), QStringLiteral("movie"));
        QVERIFY(framesGoBy(3));
        QVERIFY2(keysOnTop(), qPrintable(scene->focusName()));
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m2"), 2000);
    }

    // Down skips the featured-movies row while it loads; when the movies come the row fills in place.
    void loadingRowSkipped()
    {
        fill(true);
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hepisodee1"), 3000);
        scene->key(Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-l")), 2000);
        QVERIFY(scene->item(QStringLiteral("rowLoading")));
        scene->key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-s1"), 2000);
        scene->key(Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(scene->focusName().startsWith(QLatin1String("card-l")), 2000);

        CatalogPart vod;
        vod.name = QStringLiteral("vod");
        vod.vod = shareList(QList<VodItem>{movie("1", "Filme 1", "10", 5)});
        scene->session->list().catalog()->set(vod);
        scene->session->list().catalog()->pending.clear();
        scene->session->list().catalog()->notify();
        QTRY_VERIFY_WITH_TIMEOUT(!scene->item(QStringLiteral("rowLoading")), 2000);
        scene->key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m1"), 2000);
    }

    // No catalog yet: the loading line, the Home tab focused, Down goes nowhere.
    void nothingToShow()
    {
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("tab-home"), 3000);
        QVERIFY(scene->item(QStringLiteral("homeLoading")));
        scene->key(Qt::Key_Down);
        QCOMPARE(scene->focusName(), QStringLiteral("tab-home"));
    }

    // Two pending messages, each closed with the remote: the second after the first is closed.
    void messages()
    {
        fill();
        PanelMessage a;
        a.id = QStringLiteral("m1");
        a.title = QStringLiteral("Manutenção hoje");
        a.titleEn = QStringLiteral("Maintenance tonight");
        a.bodyEn = QStringLiteral("<b>Not bold</b>");
        a.once = true;
        a.warning = true;
        PanelMessage b;
        b.id = QStringLiteral("m2");
        b.title = QStringLiteral("Bem-vindo");
        scene->session->accountForSetUp().setMessages({a, b});
        scene->session->prefs.setLang(QStringLiteral("en"));
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("dialog"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("messageOk"), 2000);
        QCOMPARE(scene->text(QStringLiteral("messageTitle")), QStringLiteral("Maintenance tonight"));
        QCOMPARE(scene->text(QStringLiteral("messageText")), QStringLiteral("<b>Not bold</b>"));
        QCOMPARE(scene->item(QStringLiteral("messageText"))->property("textFormat").toInt(), int(Qt::PlainText));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->depth(), 1, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("dialog"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->text(QStringLiteral("messageTitle")), QStringLiteral("Bem-vindo"), 2000);
        QVERIFY(!scene->item(QStringLiteral("messageBody")));  // no body: icon, title and button only
        QVERIFY(back());
        QCOMPARE(scene->session->prefs.msgSeen(), QStringList{"m1"});
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-hmovie1"), 2000);
    }
};

QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
