// Time from open to the first position > 0 and to the first drawn frame, for HLS, TS and MP4 from the
// loopback server: our player and view against a bare libmpv client with the same options, drawing into
// its own framebuffer (target: ours within 1.1x of bare). Then channel changes (open replacing the
// current stream) on live HLS. Run under a display: xvfb-run -a bench_playback
#include "support/test_media.h"
#include "ui/playback/mpv_library.h"
#include "ui/playback/playback_glue.h"
#include "ui/playback/video_surface.h"
#include "ui/ui_module.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <mpv/render_gl.h>

namespace {

// Both start at -1, which means not seen yet: the handlers write a value only while it is
// negative, so the first event counts, and a value still negative after the wait tells that the
// event never came.
struct Times
{
    double position = -1;  // ms
    double frame = -1;
};

// Spins the event loop until done() or the bound.
template <class F>
bool spin(F done, int boundMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more after the loop, so the result is right even when the condition came true in
    // the last round before the bound. A condition that is never true turns spin() into a plain
    // wait that keeps handling events.
    return done();
}

// Makes a new player for each call but draws into the one shared view. The handlers are connected
// before open(), so the first position and the first frame cannot slip past them.
Times ours(QQuickView &view, const QString &url)
{
    PlayerConfig c;
    // No sound device takes part; bare() sets the same, so neither side's time depends on one.
    c.extraOptions = {{"ao", "null"}};
    MpvPlayer p(c);
    VideoController *ctl = tunedController(p, tuningFor(VideoMode::automatic, false));
    auto *surface = view.rootObject()->findChild<VideoSurface *>();
    Times t;
    QElapsedTimer clock;
    QObject::connect(&p, &Player::positionChanged, &p, [&](qint64 ms) {
        if (ms > 0 && t.position < 0)
            t.position = clock.nsecsElapsed() / 1e6;
    });
    QMetaObject::Connection f = QObject::connect(surface, &VideoSurface::frameRendered, &p, [&] {
        if (t.frame < 0)
            t.frame = clock.nsecsElapsed() / 1e6;
    });
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
        QObject::connect(&p, &Player::errorOccurred, &p,
                         [](const QString &e) { std::printf("  error: %s\n", qPrintable(e)); });
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
        QObject::connect(&p, &Player::logMessage, &p, [](const QString &l, const QString &pr, const QString &e) {
            std::printf("  log: %s %s %s\n", qPrintable(l), qPrintable(pr), qPrintable(e));
        });
    view.rootObject()->setProperty("controller", QVariant::fromValue(ctl));
    spin([] { return false; }, 50);  // the render context first, as a screen has it
    // The clock starts after the player is made and the view has its controller, so only the
    // opening is timed.
    clock.start();
    p.open(url, std::nullopt, true);
    // Waits for both events, for 10 seconds at most; the one that is missing then stays at -1.
    spin([&] { return t.position >= 0 && t.frame >= 0; });
    // The view gives up the controller while the player still lives, since p ends with this
    // function and the view goes on to the next run.
    view.rootObject()->setProperty("controller", QVariant());
    // The surface outlives this call, and t and clock are destroyed before p, so the handler that
    // writes to them is cut off here and not left to the end of p.
    QObject::disconnect(f);
    return t;
}

// The bare client: the same options, its own render context in an offscreen framebuffer.
Times bare(const QString &url)
{
    const auto &api = MpvLibrary::api();
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext gl;
    gl.create();
    // The framebuffer object below and the render context further down both need a current OpenGL
    // context, so this comes before them.
    gl.makeCurrent(&surface);
    QOpenGLFramebufferObject fbo(640, 360);
    mpv_handle *h = api.create();
    // Starts with video off and paused, so the client can be set up completely before the clock
    // runs; both are switched on once it does. The vo value "libmpv" is what lets the render API
    // draw the video.
    const char *options[][2] = {{"vid", "no"},
                                {"idle", "yes"},
                                {"pause", "yes"},
                                {"keep-open", "yes"},
                                {"audio-display", "no"},
                                {"network-timeout", "5"},
                                {"scale", "bilinear"},
                                {"dscale", "bilinear"},
                                {"dither", "no"},
                                {"cache", "yes"},
                                {"cache-on-disk", "no"},
                                {"hr-seek", "yes"},
                                {"hr-seek-framedrop", "no"},
                                {"correct-downscaling", "no"},
                                {"linear-downscaling", "no"},
                                {"sigmoid-upscaling", "no"},
                                {"hdr-compute-peak", "no"},
                                {"subs-with-matching-audio", "yes"},
                                {"osc", "no"},
                                {"osd-level", "0"},
                                {"demuxer-max-bytes", "33554432"},
                                {"demuxer-max-back-bytes", "33554432"},
                                {"demuxer-lavf-o", "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_"
                                                   "whitelist=[udp,rtp,tcp,tls,http,https,crypto]"},
                                {"sub-ass", "no"},
                                {"sub-visibility", "no"},
                                {"ytdl", "no"},
                                {"load-scripts", "no"},
                                {"demuxer", "lavf"},
                                {"ao", "null"},
                                {"vo", "libmpv"},
                                {"hwdec", "auto-safe"}};
    // Set between create and initialize, since some options are only honoured before the core
    // starts.
    for (auto &o : options)
        api.set_option_string(h, o[0], o[1]);
    api.initialize(h);
    api.observe_property(h, 1, "time-pos", MPV_FORMAT_DOUBLE);
    // A lambda without captures converts to the plain function pointer that libmpv expects. It
    // looks names up in the current context, so gl has to stay current while the render context is
    // created.
    mpv_opengl_init_params init{[](void *, const char *n) -> void * {
                                    return reinterpret_cast<void *>(QOpenGLContext::currentContext()->getProcAddress(n));
                                },
                                nullptr};
    char type[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, type},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context *ctx = nullptr;
    api.render_context_create(&ctx, h, params);
    Times t;
    QElapsedTimer clock;
    // The client and its render context are ready by now, as in ours(); what is timed is enabling
    // video, unpausing and loading.
    clock.start();
    api.set_property_string(h, "vid", "auto");
    api.set_property_string(h, "pause", "no");
    const QByteArray u = url.toUtf8();
    // The command is a list ended by a null pointer, and it points into u, which therefore has to
    // outlive the call.
    const char *cmd[] = {"loadfile", u.constData(), "replace", nullptr};
    api.command(h, cmd);
    spin([&] {
        // A timeout of 0 makes wait_event return MPV_EVENT_NONE at once when the queue is empty,
        // so each round drains the events without holding up the drawing below.
        while (mpv_event *e = api.wait_event(h, 0)) {
            if (e->event_id == MPV_EVENT_NONE)
                break;
            if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                auto *p = static_cast<mpv_event_property *>(e->data);
                // While the property has no value, the event carries another format and no double
                // to read, so the format is checked before the data is. The position is in seconds
                // here, but above zero means the same as in ours().
                if (p->format == MPV_FORMAT_DOUBLE && *static_cast<double *>(p->data) > 0 && t.position < 0)
                    t.position = clock.nsecsElapsed() / 1e6;
            }
        }
        // Polled in each round instead of through a callback; drawing happens only when libmpv
        // says that a new frame is due.
        if (api.render_context_update(ctx) & MPV_RENDER_UPDATE_FRAME) {
            mpv_opengl_fbo target{int(fbo.handle()), 640, 360, 0};
            mpv_render_param rp[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target}, {MPV_RENDER_PARAM_INVALID, nullptr}};
            api.render_context_render(ctx, rp);
            if (t.frame < 0)
                t.frame = clock.nsecsElapsed() / 1e6;
        }
        return t.position >= 0 && t.frame >= 0;
    });
    // The render context has to go before the core it belongs to, and while the OpenGL context is
    // still current.
    api.render_context_free(ctx);
    api.terminate_destroy(h);
    return t;
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 10, 20, 30, 40 gives v[2], which is 30. An empty list gives -1.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    // Line buffering shows each row as soon as it is done, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QGuiApplication app(argc, argv);
    // libmpv needs the C numeric locale, and QGuiApplication sets the locale from the environment,
    // so this has to follow it.
    std::setlocale(LC_NUMERIC, "C");
    if (!MpvLibrary::load() || !TestMedia::ffmpegAvailable()) {
        std::printf("needs libmpv and ffmpeg\n");
        return 1;
    }
    MediaServer media;
    // The whole folder is served, not just the playlist, because an HLS player fetches the
    // segments by the addresses in the playlist.
    const QString hls = media.folder("/hls/", QFileInfo(TestMedia::hlsVod()).absolutePath()) + "index.m3u8";
    const QString ts = media.file("/clip.ts", TestMedia::ts(), "video/mp2t");
    const QString mp4 = media.file("/clip.mp4", TestMedia::mp4(), "video/mp4");

    QQuickView view;
    tavlo::ui::prepareEngine(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tavlo/playback/VideoView.qml")));
    view.resize(640, 360);
    view.show();
    // A window that is not exposed is not drawn, so no frame could be timed before this.
    spin([&] { return view.isExposed(); });
    spin([] { return false; }, 300);

    // A variable that is unset, not a number, zero or negative falls back to 7 runs.
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 7;
    std::printf("%-5s %12s %12s %7s %12s %12s %7s\n", "", "ours pos ms", "bare pos ms", "ratio", "ours frame", "bare frame",
                "ratio");
    for (const auto &[name, url] : {std::pair{"HLS", hls}, std::pair{"TS", ts}, std::pair{"MP4", mp4}}) {
        QList<double> op, of, bp, bf;
        // The two sides take turns within each run, so a slow change in the machine's load falls
        // on both and not on one.
        for (int i = 0; i < runs; ++i) {
            const Times o = ours(view, url);
            const Times b = bare(url);
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::printf("  run: ours %.1f/%.1f bare %.1f/%.1f\n", o.position, o.frame, b.position, b.frame);
            op << o.position;
            of << o.frame;
            bp << b.position;
            bf << b.frame;
        }
        // The ratios are of the medians, not medians of ratios: 110 ms against 100 ms prints 1.10,
        // just at the target.
        std::printf("%-5s %12.1f %12.1f %7.2f %12.1f %12.1f %7.2f\n", name, median(op), median(bp), median(op) / median(bp),
                    median(of), median(bf), median(of) / median(bf));
    }

    // Channel changes: one player, open replacing the live stream, to the new stream's first position.
    PlayerConfig c;
    c.extraOptions = {{"ao", "null"}};
    MpvPlayer p(c);
    const QString live = media.live("/live/");
    QList<double> changes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        bool ready = false;
        auto conn = QObject::connect(&p, &Player::positionChanged, &p, [&](qint64 ms) { ready = ready || ms > 0; });
        t.start();
        // The query alternates between ?a and ?b, so each open gets an address other than the one
        // before it.
        p.open(live + (i % 2 ? "?b" : "?a"), std::nullopt, true);
        spin([&] { return ready; });
        changes << t.nsecsElapsed() / 1e6;
        // The handler refers to ready, which ends with this round while p lives on, so it has to
        // be disconnected here.
        QObject::disconnect(conn);
    }
    std::printf("live HLS channel change: median %.1f ms to the first position (%d changes)\n", median(changes), runs);
    return 0;
}
