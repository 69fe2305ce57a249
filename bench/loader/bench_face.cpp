// The session face during a catalog opening of the big account: 20 QML bindings over the face, and how
// often each re-evaluates against how often its concern changed and how often the session notified. A
// single notification for everything would re-evaluate every binding at every notification.
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "core/store/key_value_store.h"
#include "support/fake_panel.h"
#include "support/fake_xtream.h"
#include "ui/session/session_face.h"
#include "ui/ui_module.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Each binding counts its own evaluations in reads[index].
const char *const kBindings[][2] = {
    {"phase", "Session.phase"},
    {"home", "Session.phase === Session.Home"},
    {"reason", "Session.issueReason"},
    {"entry", "Session.entryMode"},
    {"steps", "Session.steps"},
    {"stepLive", "Session.steps.live"},
    {"mac", "Session.loginMac"},
    {"partner", "Session.loginPartner"},
    {"lists", "Session.lists.length"},
    {"device", "Session.deviceAddress"},
    {"message", "Session.nextMessage"},
    {"counts", "Session.catalogCounts"},
    {"movies", "Session.catalogCounts.movies"},
    {"loading", "Session.loadingParts.length"},
    {"failed", "Session.failedParts.length"},
    {"featured", "Session.featuredMovies"},
    {"offer", "Session.updateOffer"},
    {"lang", "Session.lang"},
    {"grouping", "Session.liveGrouping"},
    {"fit", "Session.videoFit"},
};
// Taken from the table, so a new row there is generated, counted and printed without another edit.
constexpr int kCount = int(sizeof(kBindings) / sizeof(kBindings[0]));

}  // namespace

// Takes the numbers of channels, movies and series. The bindings are created before the session
// starts, so their counts cover the whole opening.
int main(int argc, char **argv)
{
    // Has to be set before the application object is constructed, which picks the platform plugin;
    // the benchmark then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The counts are taken only when all three are given; with one or two arguments every count
    // keeps its default.
    const int live = argc > 3 ? atoi(argv[1]) : 50000;
    const int vod = argc > 3 ? atoi(argv[2]) : 150000;
    const int series = argc > 3 ? atoi(argv[3]) : 30000;

    FakeXtream fx;
    fx.setCatalog(FakeXtream::generate(live, vod, series, 1));
    FakePanel panel(QList<bool>{false});
    // The panel's answer below carries this address, which points at the fake server, so the
    // session learns from the panel where to load its catalog.
    const QString listUrl = fx.baseUrl() + QStringLiteral("/get.php?username=") + fx.username() +
                            QStringLiteral("&password=") + fx.password();
    // Scripted before the session starts, so the answer is ready when the session asks for its
    // lists.
    panel.script(-1, QStringLiteral("/playlist_information"),
                 FakePanelAnswer::enveloped(FakePanel::ok(
                     FakePanel::deviceData(QStringLiteral("dk"), {FakePanel::list(QStringLiteral("1"), listUrl)}))));

    // Locals are destroyed in reverse order: the directory, log and preferences declared here
    // outlive the session that is given them.
    QTemporaryDir dir;
    AppLog log;
    AppPrefs prefs(std::make_unique<MemoryKeyValueStore>());
    SessionOptions options;
    options.panelBases = panel.bases();
    options.envelope = PanelEnvelope(FakePanel::testSecret);
    AppSession session(dir.path() + QStringLiteral("/lists"), log, PlatformInfo(), prefs, options);
    // Set before the component is created, because creating it evaluates every binding on Session
    // for the first time.
    SessionFace::setSession(&session);

    // The counters live in a plain script array. Writing an element does not signal a change of
    // the property, so counting does not itself make the bindings run again.
    QString qml = QStringLiteral("import QtQml\nimport Tavlo\nQtObject {\n    property var reads: []\n");
    // Row 0 becomes "property var b0: { reads[0] = (reads[0] || 0) + 1; return Session.phase }".
    // The "|| 0" covers the first evaluation, when the element is still undefined.
    for (int i = 0; i < kCount; ++i)
        qml += QStringLiteral("    property var b%1: { reads[%1] = (reads[%1] || 0) + 1; return %2 }\n")
                   .arg(i)
                   .arg(QString::fromLatin1(kBindings[i][1]));
    qml += QStringLiteral("}\n");
    QQmlEngine engine;
    // Comes before setData, which compiles the text and resolves its imports.
    tavlo::ui::prepareEngine(&engine);
    QQmlComponent component(&engine);
    component.setData(qml.toUtf8(), QUrl());
    std::unique_ptr<QObject> root(component.create());
    // A mistake in a row of the table, such as a syntax error, ends here with the engine's
    // message.
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    // Counting begins after the component exists, so each binding's first evaluation is not
    // matched by a notification; the final line adds one for it.
    int notifications = 0;
    // Connected before start, so notifications sent during that call are counted too.
    QObject::connect(&session, &AppSession::changed, [&] { ++notifications; });
    QElapsedTimer t;
    t.start();
    session.start();
    QEventLoop loop;
    QObject::connect(&session, &AppSession::changed, &loop, [&] {
        if (session.phase() == AppSession::Phase::home)
            loop.quit();
    });
    // Bounds the wait at three minutes. The loop may end by timeout or by reaching home, so the
    // phase is checked afterwards to tell which.
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    loop.exec();
    if (session.phase() != AppSession::Phase::home) {
        std::fprintf(stderr, "the opening did not reach home\n");
        return 1;
    }
    // The background parts still arrive after home.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();

    // A copy of the counters: evaluations after this point do not change the printed figures.
    const QVariantList reads = root->property("reads").toList();
    std::printf("face: opening %d live, %d movies, %d series in %lld ms; %d session notifications\n", live, vod, series,
                t.elapsed(), notifications);
    int total = 0;
    for (int i = 0; i < kCount; ++i) {
        // A binding without an entry in the array counts as zero.
        const int n = i < reads.size() ? reads.at(i).toInt() : 0;
        total += n;
        std::printf("  %-9s %3d evaluations  (%s)\n", kBindings[i][0], n, kBindings[i][1]);
    }
    // The comparison figure is every binding once at creation and once per notification: with 20
    // bindings and 5 notifications, 20 * 6 = 120.
    std::printf("  all bindings: %d evaluations; one signal for everything: %d\n", total, kCount * (notifications + 1));
    // Detaches the face while the session still exists, as the session is a local destroyed when
    // main returns.
    SessionFace::setSession(nullptr);
    return 0;
}
