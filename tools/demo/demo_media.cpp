/*
 * Makes the demo's clips with ffmpeg, one process at a time, and derives the live playlist from
 * them. The constructor queues the jobs and prepare() enters _next(), which starts the first one
 * whose output is absent; when that process ends, _finished() moves the output into place and
 * calls _next() again. Once the queue is empty, _loadSegments() reads the HLS set and decides
 * _ready. A failed job empties the queue and leaves its reason in _failure, and readyChanged()
 * reports either outcome.
 */
#include "demo_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <csignal>
#include <pthread.h>

namespace {

// Builds the inputs and codecs the jobs share; the caller appends the output format and path,
// which ffmpeg expects last. A keyframe falls exactly every 50 frames, 2 s at the 25 frames per
// second the constructor asks for, so that the HLS job can cut at its 2 s segment length: 12 s
// give about six segments.
QStringList encodeArgs(const QString &video, int tone, int seconds)
{
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            video,
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(tone),
            QStringLiteral("-t"),
            QString::number(seconds),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("veryfast"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"),
            QStringLiteral("-g"),
            QStringLiteral("50"),
            QStringLiteral("-keyint_min"),
            QStringLiteral("50"),
            QStringLiteral("-sc_threshold"),
            QStringLiteral("0"),
            QStringLiteral("-c:a"),
            QStringLiteral("aac"),
            QStringLiteral("-b:a"),
            QStringLiteral("96k"),
            QStringLiteral("-ac"),
            QStringLiteral("2")};
}

}  // namespace

DemoMedia::DemoMedia(QString dir, QString size_, QObject *parent)
    : QObject(parent), _dir(std::move(dir)), _size(std::move(size_))
{
    // Reads the member, since the parameter has already been moved from.
    const QString size = QStringLiteral("size=") + _size + QStringLiteral(":rate=25");
    // List size 0 keeps every segment in the playlist, which _loadSegments() needs to see the
    // whole set.
    _jobs.append(
        {QStringLiteral("hls"),
         encodeArgs(QStringLiteral("testsrc2=") + size, 440, 12) +
             QStringList{QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
                         QStringLiteral("-hls_list_size"), QStringLiteral("0"), QStringLiteral("-hls_segment_filename"),
                         QStringLiteral("@OUT@/seg%d.ts"), QStringLiteral("@OUT@/index.m3u8")}});
    _jobs.append({QStringLiteral("live.ts"),
                  encodeArgs(QStringLiteral("smptehdbars=") + size, 660, 20) +
                      QStringList{QStringLiteral("-f"), QStringLiteral("mpegts"), QStringLiteral("@OUT@")}});
    _jobs.append({QStringLiteral("catchup.ts"),
                  encodeArgs(QStringLiteral("testsrc2=") + size + QStringLiteral(",hue=h=140"), 520, 30) +
                      QStringList{QStringLiteral("-f"), QStringLiteral("mpegts"), QStringLiteral("@OUT@")}});
    // faststart puts the MP4 index at the front, so a player can begin before it has the whole
    // file.
    _jobs.append({QStringLiteral("movie.mp4"),
                  encodeArgs(QStringLiteral("testsrc=") + size, 330, 30) +
                      QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"), QStringLiteral("-f"),
                                  QStringLiteral("mp4"), QStringLiteral("@OUT@")}});
}

DemoMedia::~DemoMedia()
{
    if (_process) {
        // Disconnected first, or the kill would report back through _finished() and start on the
        // next job during destruction.
        _process->disconnect(this);
        _process->kill();
        _process->waitForFinished(2000);
    }
}

// _next() judges a clip by its presence alone, so after a change to the ffmpeg arguments this
// folder name must change too, or the old clips stay in use. The paths below must match the job
// names in the constructor.
QString DemoMedia::_mediaDir() const { return _dir + QStringLiteral("/media-1-") + _size; }
QString DemoMedia::hlsDir() const { return _mediaDir() + QStringLiteral("/hls"); }
QString DemoMedia::liveClip() const { return _mediaDir() + QStringLiteral("/live.ts"); }
QString DemoMedia::catchUpClip() const { return _mediaDir() + QStringLiteral("/catchup.ts"); }
QString DemoMedia::movieClip() const { return _mediaDir() + QStringLiteral("/movie.mp4"); }

void DemoMedia::prepare()
{
    if (_process || _ready)
        return;
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        _failure = QStringLiteral("ffmpeg was not found: the streams stay unavailable");
        emit readyChanged();
        return;
    }
    QDir().mkpath(_mediaDir());
    _next();
}

void DemoMedia::_next()
{
    // Presence is proof enough that a clip is complete, because outputs get their final name only
    // after ffmpeg has succeeded.
    while (!_jobs.isEmpty() && QFileInfo::exists(_mediaDir() + u'/' + _jobs.first().name))
        _jobs.removeFirst();
    if (_jobs.isEmpty()) {
        _ready = _loadSegments();
        if (!_ready)
            _failure = QStringLiteral("the HLS clip could not be read");
        emit readyChanged();
        return;
    }
    const Job &job = _jobs.first();
    // Made under a temporary name and moved into place when complete, so a cut run leaves nothing half made.
    const QString tmp = _mediaDir() + QStringLiteral("/.tmp-") + job.name;
    // Clears what a cut run left under this name, be it a folder (hls) or a file (the other jobs).
    QDir(tmp).removeRecursively();
    QFile::remove(tmp);
    if (job.name == QLatin1String("hls"))
        QDir().mkpath(tmp);
    QStringList args;
    for (const QString &a : job.args)
        args << QString(a).replace(QStringLiteral("@OUT@"), tmp);
    _process = new QProcess(this);
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The demo blocks its termination signals (it reads them from a descriptor); ffmpeg gets the default.
    _process->setChildProcessModifier([] {
        // A signal mask survives exec, so blocked termination signals would stay pending in
        // ffmpeg. This runs in the child between fork and exec, so keep it to async-signal-safe
        // calls.
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
    });
    // A crash has no meaningful exit code, so it is turned into -1 and counts as a failure.
    connect(_process, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { _finished(status == QProcess::NormalExit ? code : -1); });
    connect(_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            _finished(-1);
    });
    _process->start(QStringLiteral("ffmpeg"), args);
}

void DemoMedia::_finished(int code)
{
    if (!_process)
        return;
    // Deleted later because this runs inside a signal of that very process; the null pointer lets
    // _next() and prepare() see that nothing is running.
    _process->deleteLater();
    _process = nullptr;
    const Job job = _jobs.takeFirst();
    const QString tmp = _mediaDir() + QStringLiteral("/.tmp-") + job.name;
    if (code != 0 || !QFile::rename(tmp, _mediaDir() + u'/' + job.name)) {
        _failure = QStringLiteral("ffmpeg could not make %1").arg(job.name);
        _jobs.clear();
        emit readyChanged();
        return;
    }
    _next();
}

bool DemoMedia::_loadSegments()
{
    QFile f(hlsDir() + QStringLiteral("/index.m3u8"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QList<Segment> segments;
    double pending = -1;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("#EXTINF:")) {
            // Takes the text between the tag and the comma: "#EXTINF:2.000000,name" has its comma
            // at 16, so 8 characters from position 8 give 2.0.
            pending = line.mid(8, line.indexOf(',') - 8).toDouble();
        } else if (!line.isEmpty() && !line.startsWith('#') && pending > 0) {
            // Only a positive duration is accepted, which keeps the average that livePlaylist()
            // divides by above zero.
            segments.append({QString::fromUtf8(line), pending});
            pending = -1;
        }
    }
    _segments = segments;
    return !_segments.isEmpty();
}

QByteArray DemoMedia::livePlaylist(qint64 nowMs, const QString &segmentPrefix) const
{
    if (_segments.isEmpty())
        return {};
    const qint64 n = _segments.size();
    double total = 0;
    double longest = 0;
    for (const Segment &s : _segments) {
        total += s.seconds;
        longest = std::max(longest, s.seconds);
    }
    const double average = total / double(n);
    constexpr qint64 window = 4;
    // Segments are numbered from the epoch by average length, so the window follows from the clock
    // and no state is kept between requests. With six segments of 2 s, nowMs = 100000 gives newest
    // 50 and first 47.
    const qint64 newest = qint64(double(nowMs) / 1000.0 / average);
    const qint64 first = std::max<qint64>(newest - window + 1, 0);
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n";
    // Rounded up, so that no listed segment is longer than the target.
    out += "#EXT-X-TARGETDURATION:" + QByteArray::number(qint64(std::ceil(longest))) + '\n';
    out += "#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + '\n';
    // Counts the loops that have left the window. In the example 47 / 6 = 7, and a discontinuity
    // precedes segment 48; once first is 48 that tag is gone and the count is 8, so players still
    // agree on the numbering.
    out += "#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(first / n) + '\n';
    for (qint64 k = first; k <= newest; ++k) {
        const Segment &s = _segments[k % n];
        if (k != first && k % n == 0)
            out += "#EXT-X-DISCONTINUITY\n";
        out += "#EXTINF:" + QByteArray::number(s.seconds, 'f', 3) + ",\n";
        out += segmentPrefix.toUtf8() + s.file.toUtf8() + '\n';
    }
    return out;
}
