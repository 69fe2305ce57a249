/*
 * Makes small media files by running ffmpeg and serves them over loopback HTTP, together with
 * streams that fail in chosen ways. Each maker names its output with path(), runs ffmpeg() and is
 * wrapped in once(), so a clip is made on first use and its path, or the empty string after a
 * failure, is remembered for the process. MediaServer turns such paths into routes on its
 * TestServer and answers with the URL to play. The live list is computed from the clock on each
 * request, so nothing is pushed: it slides when time does.
 */
#include "support/test_media.h"

#include "core/time/clock.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Created on first use and deleted with its contents when the process ends, so paths into it must
// not outlive the process. The X's become a unique suffix, which keeps test programs running side
// by side apart.
QTemporaryDir &tempDir()
{
    static QTemporaryDir d(QDir::tempPath() + QStringLiteral("/tavlo-media-XXXXXX"));
    return d;
}

// Blocks until ffmpeg ends. The channels are merged so that the warning below shows what ffmpeg
// wrote to stderr.
bool ffmpeg(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
    // False after 60 s, and also when the program could not be started. The second wait reaps the
    // killed process before QProcess is destroyed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", p.readAll().constData());
        return false;
    }
    return true;
}

// Made once per process; "" remembered as a failure too.
QString once(const QString &key, const std::function<QString()> &make)
{
    // Keyed by clip and kept without a lock, so the makers belong on one thread. A failure is
    // stored too: later calls get "" at once and do not run ffmpeg again.
    static QHash<QString, QString> made;
    auto it = made.find(key);
    if (it != made.end())
        return *it;
    const QString path = TestMedia::ffmpegAvailable() ? make() : QString();
    made.insert(key, path);
    return path;
}

// Both inputs are endless, and -t comes after them, so it limits the output: 4 seconds give 100
// frames at 25 fps.
QStringList source(int seconds, const QString &size = QStringLiteral("320x180"))
{
    return {"-f", "lavfi",
            "-i", QStringLiteral("testsrc2=size=%1:rate=25").arg(size),
            "-f", "lavfi",
            "-i", "sine=frequency=440:sample_rate=48000",
            "-t", QString::number(seconds)};
}

// The same inputs without -t, for callers that add another input. ffmpeg applies an option to the
// next file named, so a -t placed before a further -i would limit that input and leave these two
// endless.
QStringList inputsOnly(const QString &size = QStringLiteral("320x180"))
{
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25").arg(size),
            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
}

// A keyframe at least every 25 frames, one second at 25 fps, lets the HLS muxer cut 1 s segments,
// since it cuts at keyframes.
QStringList codecs()
{
    return {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k"};
}

// Creates the parent folders as well, because ffmpeg and QFile do not.
QString path(const QString &rel)
{
    const QString p = TestMedia::dir() + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(p).absolutePath());
    return p;
}

// The segments land beside the list as seg000.ts, seg001.ts and so on, so two lists need two
// folders or the second would overwrite the first's segments.
QString hls(const QString &rel, const QString &size)
{
    const QString out = path(rel);
    const QString seg = QFileInfo(out).absolutePath() + QStringLiteral("/seg%03d.ts");
    if (!ffmpeg(source(4, size) + codecs() +
                QStringList{"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename", seg, out}))
        return {};
    return out;
}

}  // namespace

namespace TestMedia {

QString dir() { return tempDir().path(); }

bool ffmpegAvailable()
{
    static const bool found = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
    return found;
}

QString hlsVod()
{
    return once("hls", [] { return hls(QStringLiteral("hls/index.m3u8"), QStringLiteral("320x180")); });
}

// The variants are named relative to the master. MediaServer::folder() refuses names with a slash,
// so serving the whole tree takes a route for the master and one for each of low and high.
QString hlsMaster()
{
    return once("master", [] {
        if (hls(QStringLiteral("master/low/index.m3u8"), QStringLiteral("320x180")).isEmpty() ||
            hls(QStringLiteral("master/high/index.m3u8"), QStringLiteral("640x360")).isEmpty())
            return QString();
        const QString out = path(QStringLiteral("master/master.m3u8"));
        QFile f(out);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("#EXTM3U\n#EXT-X-VERSION:3\n"
                "#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x180\nlow/index.m3u8\n"
                "#EXT-X-STREAM-INF:BANDWIDTH=1200000,RESOLUTION=640x360\nhigh/index.m3u8\n");
        return out;
    });
}

QString ts()
{
    return once("ts", [] {
        const QString out = path(QStringLiteral("clip.ts"));
        return ffmpeg(source(4) + codecs() + QStringList{"-f", "mpegts", out}) ? out : QString();
    });
}

QString mp4()
{
    // faststart moves the index to the front of the file, so a player can begin without first
    // fetching the end.
    return once("mp4", [] {
        const QString out = path(QStringLiteral("clip.mp4"));
        return ffmpeg(source(4) + codecs() + QStringList{"-movflags", "+faststart", out}) ? out : QString();
    });
}

QString mkvWithSrt()
{
    return once("mkv", [] {
        const QString srt = path(QStringLiteral("subs.srt"));
        QFile f(srt);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("1\n00:00:00,500 --> 00:00:03,500\nHello subtitle\n\n");
        // Closed before ffmpeg runs, so that the buffered text is on disk when it is read.
        f.close();
        // Inputs count from 0 in the order given: picture, tone, subtitles. Explicit maps turn off
        // ffmpeg's own choice of streams, so each wanted one is named. The -t follows the last
        // input and so limits the output.
        const QString out = path(QStringLiteral("subs.mkv"));
        return ffmpeg(inputsOnly() + QStringList{"-i", srt, "-t", "4"} + codecs() +
                      QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:s", "-c:s", "srt", "-metadata:s:s:0",
                                  "language=por", "-disposition:s:0", "default", out})
                   ? out
                   : QString();
    });
}

QString pattern()
{
    return once("pattern", [] {
        const QString out = path(QStringLiteral("pattern.mp4"));
        return ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=25", "-t", "3", "-vf",
                       "drawbox=x=0:y=0:w=80:h=45:color=lime:t=fill", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                       "-pix_fmt", "yuv420p", "-movflags", "+faststart", out})
                   ? out
                   : QString();
    });
}

QString liveSegmentDir()
{
    return once("live", [] {
        // Half the segment count in seconds must cover the segments: 20 gives 10 s, or 250 frames,
        // where 20 segments of 12 frames need 240. Scene-cut keyframes are off so that the
        // 12-frame rhythm holds.
        const QString seg = path(QStringLiteral("live/seg%03d.ts"));
        const QString list = path(QStringLiteral("live/all.m3u8"));
        // 0.5 s segments: a keyframe every 12 frames at 25 fps
        if (!ffmpeg(source(liveSegmentCount() / 2, QStringLiteral("160x90")) + QStringList{"-c:v",
                                                                                           "libx264",
                                                                                           "-preset",
                                                                                           "ultrafast",
                                                                                           "-g",
                                                                                           "12",
                                                                                           "-keyint_min",
                                                                                           "12",
                                                                                           "-sc_threshold",
                                                                                           "0",
                                                                                           "-pix_fmt",
                                                                                           "yuv420p",
                                                                                           "-c:a",
                                                                                           "aac",
                                                                                           "-b:a",
                                                                                           "48k",
                                                                                           "-f",
                                                                                           "hls",
                                                                                           "-hls_time",
                                                                                           "0.48",
                                                                                           "-hls_list_size",
                                                                                           "0",
                                                                                           "-hls_segment_filename",
                                                                                           seg,
                                                                                           list}))
            return QString();
        return QFileInfo(list).absolutePath();
    });
}

// Sets both the length of the encoded stream and the point where _livePlaylist() wraps around, so
// the two stay in step.
int liveSegmentCount() { return 20; }

}  // namespace TestMedia

MediaServer::MediaServer(QObject *parent) : QObject(parent) {}

// Only the file's name is stored. It is opened on each request, and one that cannot be opened then
// answers 404.
QString MediaServer::file(const QByteArray &path, const QString &file, const QByteArray &contentType)
{
    _server.route(path, TestReply::fromFile(file, contentType));
    return _server.url(QString::fromLatin1(path));
}

QString MediaServer::folder(const QByteArray &prefix, const QString &dir)
{
    // The handler outlives this call, so it copies both arguments. The prefix needs its trailing
    // slash: "/hls/" leaves "seg000.ts" as the name, while "/hls" would leave "/seg000.ts", which
    // is refused.
    _server.routePrefix(prefix, [prefix, dir](const TestRequest &r) {
        const QString name = QString::fromUtf8(r.path.mid(prefix.size()));
        if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/')))
            return TestReply::statusOnly(404);
        const QString f = dir + QLatin1Char('/') + name;
        if (!QFile::exists(f))
            return TestReply::statusOnly(404);
        const QByteArray type = name.endsWith(QLatin1String(".m3u8")) ? "application/vnd.apple.mpegurl" : "video/mp2t";
        return TestReply::fromFile(f, type);
    });
    return _server.url(QString::fromLatin1(prefix));
}

QString MediaServer::notFound(const QByteArray &path)
{
    _server.route(path, TestReply::statusOnly(404));
    return _server.url(QString::fromLatin1(path));
}

QString MediaServer::refusing(const QByteArray &path)
{
    _server.route(path, TestReply::refused());
    return _server.url(QString::fromLatin1(path));
}

QString MediaServer::hanging(const QByteArray &path)
{
    _server.route(path, TestReply::hanging());
    return _server.url(QString::fromLatin1(path));
}

QString MediaServer::cut(const QByteArray &path, const QString &file, qint64 bytes, bool stall)
{
    QFile f(file);
    QByteArray body;
    if (f.open(QIODevice::ReadOnly))
        body = f.readAll();
    // text() does not turn on ranges as bytes() does. The server computes Content-Length before it
    // cuts: 300 of a 1000-byte file announces 1000 and sends 300. A limit at or above the length
    // cuts nothing.
    TestReply r = TestReply::text(body, 200, "video/mp2t");
    r.cutAfter = bytes;
    r.stallAfterCut = stall;
    _server.route(path, r);
    return _server.url(QString::fromLatin1(path));
}

QString MediaServer::live(const QByteArray &prefix, Clock *clock, const QByteArray &list)
{
    // The clock is borrowed and read on each request, so it must live as long as the list is
    // served. Clock and start time belong to the server, so a second call starts an earlier list
    // over as well.
    _clock = clock ? clock : Clock::system();
    _liveStartMs = _clock->monotonicMs();
    const QString dir = TestMedia::liveSegmentDir();
    folder(prefix, dir);
    // An exact route wins over a prefix, so the list is answered here and the segments by
    // folder(). The handler reads the frozen flag each time, so a change shows from the next
    // request on.
    _server.route(prefix + list, [this](const TestRequest &) {
        return TestReply::text(_frozen ? _frozenList : _livePlaylist(_clock->monotonicMs()), 200,
                               "application/vnd.apple.mpegurl");
    });
    return _server.url(QString::fromLatin1(prefix + list));
}

void MediaServer::setLiveFrozen(bool frozen)
{
    // The list is taken only on the change to frozen; freezing again keeps the first one. Time
    // runs on meanwhile, so thawing jumps to the segments due by then.
    if (frozen && !_frozen && _clock)
        _frozenList = _livePlaylist(_clock->monotonicMs());
    _frozen = frozen;
}

// 480 ms is one segment of 12 frames. At 9200 ms first is 19, so the window is seg019, a
// discontinuity, seg000 and seg001. At 10000 ms first is 20, so it is seg000 to seg002 with a
// discontinuity sequence of 1.
QByteArray MediaServer::_livePlaylist(qint64 nowMs)
{
    const int count = TestMedia::liveSegmentCount();
    const qint64 first = (nowMs - _liveStartMs) / 480;
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" +
                     QByteArray::number(first) + "\n#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(first / count) +
                     "\n";
    for (qint64 k = first; k < first + 3; ++k) {
        // When the wrapped segment leads the window, the discontinuity sequence above already
        // counts the break, and a tag here would count it twice.
        if (k % count == 0 && k != first)
            out += "#EXT-X-DISCONTINUITY\n";
        // Padded to three digits to match the seg%03d names that ffmpeg wrote.
        out += "#EXTINF:0.480,\nseg" + QByteArray::number(k % count).rightJustified(3, '0') + ".ts\n";
    }
    return out;
}
