#include "ui/playback/mpv_player.h"

#include "ui/playback/mpv_library.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSet>
#include <QStandardPaths>
#include <cmath>
#include <cstring>
#include <mpv/client.h>

Q_LOGGING_CATEGORY(lcPlayer, "tavlo.player")
// Options skipped because this libmpv does not know them: told only when asked for (debug).
Q_LOGGING_CATEGORY(lcPlayerOptions, "tavlo.player.options", QtInfoMsg)

namespace {

enum Observed : quint64 {
    obsTimePos = 1,
    obsDuration,
    obsPause,
    obsPausedForCache,
    obsCoreIdle,
    obsEofReached,
    obsTrackList,
    obsSubText,
};

// The protocols a stream may use. No "file" and no "data": the server is not trusted, and a playlist from
// it must not make the player read local files.
constexpr const char *lavfOptions = "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                                    "protocol_whitelist=[udp,rtp,tcp,tls,http,https,crypto]";

QString cacheFolder(const PlayerConfig &config)
{
    QString dir = config.cacheDir.value_or(QString());
    if (!config.cacheDir) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!base.isEmpty())
            dir = base + QStringLiteral("/playback");
    }
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    return dir;
}

// Lines libmpv logs at error level on this platform that do not mean the stream failed.
bool benign(const QString &prefix, const QString &text)
{
    static const char *const texts[] = {
        "audio device",  // no sound card: "Could not open/initialize audio device -> no sound."
        "Could not open codec",  // decoder probing
        "Failed to initialize a decoder",
        "video_out",  // a video output opened before its render context
        "No render context set",
        "Failed to create",  // the render context of a hardware decoder that is not there
        "Opening failed or was aborted",  // hardware decoder probing
    };
    Q_UNUSED(prefix);
    for (const char *t : texts)
        if (text.contains(QLatin1String(t)))
            return true;
    return false;
}

bool errorPrefix(const QString &prefix, const QString &text)
{
    static const QSet<QString> prefixes{QStringLiteral("file"), QStringLiteral("vd"), QStringLiteral("ad"),
                                        QStringLiteral("cplayer"), QStringLiteral("stream")};
    if (prefixes.contains(prefix))
        return true;
    return prefix == QLatin1String("ffmpeg") && text.startsWith(QLatin1String("tcp:"));
}

const mpv_node *member(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    return nullptr;
}

QString textOf(const mpv_node *n)
{
    if (!n)
        return {};
    if (n->format == MPV_FORMAT_STRING)
        return QString::fromUtf8(n->u.string);
    if (n->format == MPV_FORMAT_INT64)
        return QString::number(n->u.int64);
    return {};
}

qint64 intOf(const mpv_node *n)
{
    if (!n)
        return 0;
    if (n->format == MPV_FORMAT_INT64)
        return n->u.int64;
    if (n->format == MPV_FORMAT_DOUBLE)
        return qint64(n->u.double_);
    return 0;
}

bool flagOf(const mpv_node *n) { return n && n->format == MPV_FORMAT_FLAG && n->u.flag; }

qint64 msOf(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::llround(seconds * 1000.0));
}

}  // namespace

MpvCore::~MpvCore()
{
    if (handle)
        MpvLibrary::api().terminate_destroy(handle);
}

MpvPlayer::MpvPlayer(const PlayerConfig &config, QObject *parent) : Player(parent), _config(config)
{
    _holdTimer.setSingleShot(true);
    connect(&_holdTimer, &QTimer::timeout, this, [this] {
        // No render context in time: play on without a picture (the output is still "null") until it comes.
        _sendHeld();
    });

    if (!MpvLibrary::load()) {
        _failure = QStringLiteral("libmpv: ") + MpvLibrary::error();
    } else {
        const auto &api = MpvLibrary::api();
        mpv_handle *h = api.create();
        if (!h)
            _failure = QStringLiteral("libmpv: create failed");
        else {
            _core = std::make_shared<MpvCore>();
            _core->handle = h;
            _core->player = this;
        }
    }
    if (!_failure.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { reportError(_failure); }, Qt::QueuedConnection);
        return;
    }

    mpv_handle *h = _core->handle;
    const auto &api = MpvLibrary::api();
    const QString cacheDir = cacheFolder(_config);
    QList<std::pair<QString, QString>> options{
        {"vid", "no"},           {"idle", "yes"},          {"pause", "yes"},      {"keep-open", "yes"},
        {"audio-display", "no"}, {"network-timeout", "5"}, {"scale", "bilinear"}, {"dscale", "bilinear"},
        {"dither", "no"},        {"cache", "yes"},
    };
    if (!cacheDir.isEmpty()) {
        options.append(std::pair<QString, QString>("cache-dir", cacheDir));
        options.append(std::pair<QString, QString>("cache-on-disk", "yes"));
    } else {
        options.append(std::pair<QString, QString>("cache-on-disk", "no"));
    }
    options += QList<std::pair<QString, QString>>{
        {"hr-seek", "yes"},
        {"hr-seek-framedrop", "no"},
        {"correct-downscaling", "no"},
        {"linear-downscaling", "no"},
        {"sigmoid-upscaling", "no"},
        {"hdr-compute-peak", "no"},
        {"subs-fallback", "yes"},
        {"subs-with-matching-audio", "yes"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"demuxer-max-bytes", "33554432"},
        {"demuxer-max-back-bytes", "33554432"},
        {"vo", "null"},
        {"demuxer-lavf-o", lavfOptions},
        {"sub-ass", "no"},
        {"sub-visibility", "no"},
        {"secondary-sub-visibility", "no"},
        // A failed open would otherwise hand the stream address (with the account's credentials) to an
        // outside downloader; and nothing from outside runs scripts or picks another demuxer (playlists).
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"demuxer", "lavf"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
    };
    options.append(_config.extraOptions);
    static QSet<QString> logged;
    for (const auto &[name, value] : options) {
        const int result = api.set_option_string(h, name.toUtf8().constData(), value.toUtf8().constData());
        if (result >= 0)
            continue;
        _failedOptions.append(name);
        if (logged.contains(name))
            continue;
        logged.insert(name);
        // Options of newer libmpv versions are set for them; an older one not knowing them is expected.
        if (result == MPV_ERROR_OPTION_NOT_FOUND)
            qCDebug(lcPlayerOptions) << "option unknown to this libmpv, skipped:" << name;
        else
            qCWarning(lcPlayer) << "option not accepted, skipped:" << name;
    }
    if (api.initialize(h) < 0) {
        _failure = QStringLiteral("libmpv: initialize failed");
        _core->player = nullptr;
        _core.reset();
        QMetaObject::invokeMethod(
            this, [this] { reportError(_failure); }, Qt::QueuedConnection);
        return;
    }
    api.observe_property(h, obsTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    api.observe_property(h, obsDuration, "duration", MPV_FORMAT_DOUBLE);
    api.observe_property(h, obsPause, "pause", MPV_FORMAT_FLAG);
    api.observe_property(h, obsPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    api.observe_property(h, obsCoreIdle, "core-idle", MPV_FORMAT_FLAG);
    api.observe_property(h, obsEofReached, "eof-reached", MPV_FORMAT_FLAG);
    api.observe_property(h, obsTrackList, "track-list", MPV_FORMAT_NODE);
    api.observe_property(h, obsSubText, "sub-text", MPV_FORMAT_STRING);
    api.request_log_messages(h, _config.logLevel.toUtf8().constData());
    api.set_wakeup_callback(h, &MpvPlayer::_wakeup, this);
}

MpvPlayer::~MpvPlayer() { destroy(); }

void MpvPlayer::_wakeup(void *self)
{
    // libmpv's thread: post one drain at a time. destroy() removes this callback (under libmpv's lock)
    // before the object can go away.
    auto *p = static_cast<MpvPlayer *>(self);
    if (!p->_drainPosted.exchange(true))
        QMetaObject::invokeMethod(p, &MpvPlayer::_drain, Qt::QueuedConnection);
}

void MpvPlayer::_drain()
{
    _drainPosted = false;
    const std::shared_ptr<MpvCore> core = _core;
    if (!core)
        return;
    QPointer<MpvPlayer> self(this);
    const auto &api = MpvLibrary::api();
    for (;;) {
        mpv_event *e = api.wait_event(core->handle, 0);
        if (!e || e->event_id == MPV_EVENT_NONE)
            return;
        _handle(*e);
        // A listener may have closed the screen.
        if (!self || _core != core)
            return;
    }
}

void MpvPlayer::_handle(const mpv_event &e)
{
    switch (e.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *p = static_cast<const mpv_event_property *>(e.data);
        if (e.reply_userdata == obsPause && p->format == MPV_FORMAT_FLAG)
            _paused = *static_cast<const int *>(p->data) != 0;
        if (_entryId >= 0 && _started)
            _propertyChanged(e.reply_userdata, p->data, p->format);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *m = static_cast<const mpv_event_log_message *>(e.data);
        _logLine(QString::fromUtf8(m->level), QString::fromUtf8(m->prefix), QString::fromUtf8(m->text).trimmed());
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *s = static_cast<const mpv_event_start_file *>(e.data);
        if (s->playlist_entry_id != _entryId)
            break;
        _started = true;
        _eof = false;
        _cacheWait = false;
        setPosition(0);
        setDuration(0);
        setCompleted(false);
        setBuffering(true);
        _asked = _openPlay;
        setPlaying(_openPlay);
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(e.data);
        if (end->playlist_entry_id != _entryId)
            break;
        const qint64 entry = _entryId;
        setPlaying(false);
        setBuffering(false);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            _failOpen(QStringLiteral("open failed: ") + QString::fromUtf8(MpvLibrary::api().error_string(end->error)));
        } else if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
            // A playlist: its entries come from the server and may name local files. Not followed.
            _command({"stop"});
            _failOpen(QStringLiteral("open failed: playlists are not played"));
        } else if (end->reason == MPV_END_FILE_REASON_EOF && entry == _entryId) {
            setCompleted(_asked);
        }
        break;
    }
    default: break;
    }
}

void MpvPlayer::_failOpen(const QString &text)
{
    _entryId = -1;
    _started = false;
    reportError(text);
}

void MpvPlayer::_propertyChanged(quint64 id, const void *data, int format)
{
    const bool has = format != MPV_FORMAT_NONE && data;
    switch (id) {
    case obsTimePos:
        if (has)
            setPosition(msOf(*static_cast<const double *>(data)));
        break;
    case obsDuration: setDuration(has ? msOf(*static_cast<const double *>(data)) : 0); break;
    case obsPause:
        if (!has)
            break;
        if (_asked && !_eof)
            setPlaying(!_paused);
        if (_paused && !_cacheWait)
            setBuffering(false);  // paused is not waiting for data
        break;
    case obsPausedForCache:
        _cacheWait = has && *static_cast<const int *>(data) != 0;
        if (!_eof)
            setBuffering(_cacheWait);
        break;
    case obsCoreIdle:
        // Idle while paused by the user is not buffering; idle while asked to play is.
        if (has && !_eof && (!_paused || !_asked))
            setBuffering(*static_cast<const int *>(data) != 0 && !_paused);
        break;
    case obsEofReached: {
        _eof = has && *static_cast<const int *>(data) != 0;
        if (_eof) {
            setPlaying(false);
            setBuffering(false);
        }
        setCompleted(_eof && _asked);
        if (!_eof && _asked)
            setPlaying(!_paused);
        break;
    }
    case obsTrackList: setTracks(has ? _parseTracks(*static_cast<const mpv_node *>(data)) : PlayerTracks::none()); break;
    case obsSubText: setSubtitleText(has ? QString::fromUtf8(*static_cast<char *const *>(data)) : QString()); break;
    default: break;
    }
}

void MpvPlayer::_logLine(const QString &level, const QString &prefix, const QString &text)
{
    reportLog(level, prefix, text);
    if (level != QLatin1String("error") && level != QLatin1String("fatal"))
        return;
    if (_entryId < 0 || !errorPrefix(prefix, text) || benign(prefix, text))
        return;
    reportError(text);
}

PlayerTracks MpvPlayer::_parseTracks(const mpv_node &node) const
{
    PlayerTracks out = PlayerTracks::none();
    if (node.format != MPV_FORMAT_NODE_ARRAY)
        return out;
    for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node &t = node.u.list->values[i];
        PlayerTrack track;
        track.id = textOf(member(t, "id"));
        track.title = textOf(member(t, "title"));
        track.language = textOf(member(t, "lang"));
        track.codec = textOf(member(t, "codec"));
        track.forced = flagOf(member(t, "forced"));
        track.selected = flagOf(member(t, "selected"));
        const QString type = textOf(member(t, "type"));
        if (type == QLatin1String("video")) {
            track.width = int(intOf(member(t, "demux-w")));
            track.height = int(intOf(member(t, "demux-h")));
            track.bitrate = intOf(member(t, "hls-bitrate"));
            if (!track.bitrate)
                track.bitrate = intOf(member(t, "demux-bitrate"));
            out.video.append(track);
        } else if (type == QLatin1String("audio")) {
            track.channels = int(intOf(member(t, "demux-channel-count")));
            out.audio.append(track);
        } else if (type == QLatin1String("sub")) {
            out.subtitle.append(track);
        }
    }
    return out;
}

bool MpvPlayer::_command(std::initializer_list<const char *> args)
{
    if (!_core)
        return false;
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    return MpvLibrary::api().command(_core->handle, argv.data()) >= 0;
}

void MpvPlayer::_resetState()
{
    setPlaying(false);
    setBuffering(false);
    setCompleted(false);
    setPosition(0);
    setDuration(0);
    setTracks(PlayerTracks::none());
    setSubtitleText({});
    _eof = false;
    _cacheWait = false;
    _asked = false;
}

void MpvPlayer::open(const QString &url, std::optional<qint64> startMs, bool play)
{
    if (!_core) {
        reportError(_failure.isEmpty() ? QStringLiteral("libmpv: player destroyed") : _failure);
        return;
    }
    setCurrentTracks(TrackSelection{});
    const Open o{url, startMs, play};
    if (_views > 0 && !_renderReady) {
        _held = o;
        if (!_holdTimer.isActive())
            _holdTimer.start(_config.renderWaitMs);
        return;
    }
    _send(o);
}

void MpvPlayer::_sendHeld()
{
    _holdTimer.stop();
    if (auto o = std::exchange(_held, std::nullopt))
        _send(*o);
}

void MpvPlayer::_send(const Open &o)
{
    const auto &api = MpvLibrary::api();
    mpv_handle *h = _core->handle;
    _entryId = -1;
    _started = false;
    _resetState();
    _openPlay = o.play;
    _paused = !o.play;
    api.set_property_string(h, "pause", o.play ? "no" : "yes");

    // The named form, with per-file options: track choices are global in libmpv and would otherwise
    // carry a fixed track of the last title into this one.
    const QByteArray url = o.url.toUtf8();
    QList<QByteArray> keys{"vid", "aid", "sid"};
    QList<QByteArray> values{"auto", "auto", "auto"};
    if (o.startMs) {
        keys.append("start");
        values.append(QByteArray::number(double(std::max<qint64>(0, *o.startMs)) / 1000.0, 'f', 3));
    }
    std::vector<mpv_node> optValues(size_t(keys.size()));
    std::vector<char *> optKeys(size_t(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        optValues[size_t(i)].format = MPV_FORMAT_STRING;
        optValues[size_t(i)].u.string = values[i].data();
        optKeys[size_t(i)] = keys[i].data();
    }
    mpv_node_list optList{int(keys.size()), optValues.data(), optKeys.data()};

    char kName[] = "name", kUrl[] = "url", kFlags[] = "flags", kOptions[] = "options";
    char vName[] = "loadfile", vFlags[] = "replace";
    mpv_node args[4];
    args[0].format = MPV_FORMAT_STRING;
    args[0].u.string = vName;
    args[1].format = MPV_FORMAT_STRING;
    args[1].u.string = const_cast<char *>(url.constData());
    args[2].format = MPV_FORMAT_STRING;
    args[2].u.string = vFlags;
    args[3].format = MPV_FORMAT_NODE_MAP;
    args[3].u.list = &optList;
    char *argKeys[4] = {kName, kUrl, kFlags, kOptions};
    mpv_node_list argList{4, args, argKeys};
    mpv_node cmd;
    cmd.format = MPV_FORMAT_NODE_MAP;
    cmd.u.list = &argList;

    mpv_node result;
    std::memset(&result, 0, sizeof result);
    const int rc = api.command_node(h, &cmd, &result);
    if (rc < 0) {
        reportError(QStringLiteral("open failed: ") + QString::fromUtf8(api.error_string(rc)));
        return;
    }
    if (const mpv_node *id = member(result, "playlist_entry_id"))
        _entryId = intOf(id);
    api.free_node_contents(&result);
}

void MpvPlayer::play()
{
    if (!_core || _entryId < 0)
        return;
    _asked = true;
    _paused = false;
    MpvLibrary::api().set_property_string(_core->handle, "pause", "no");
}

void MpvPlayer::pause()
{
    if (!_core)
        return;
    _paused = true;
    MpvLibrary::api().set_property_string(_core->handle, "pause", "yes");
}

void MpvPlayer::toggle()
{
    if (_paused)
        play();
    else
        pause();
}

void MpvPlayer::seek(qint64 positionMs)
{
    if (!_core || _entryId < 0)
        return;
    const QByteArray to = QByteArray::number(double(std::max<qint64>(0, positionMs)) / 1000.0, 'f', 3);
    _command({"seek", to.constData(), "absolute"});
}

void MpvPlayer::stop()
{
    if (!_core)
        return;
    _held.reset();
    _holdTimer.stop();
    _entryId = -1;
    _started = false;
    _command({"stop"});
    _resetState();
}

void MpvPlayer::selectTrack(TrackKind kind, const QString &id)
{
    if (!_core)
        return;
    const char *name = kind == TrackKind::video ? "vid" : kind == TrackKind::audio ? "aid" : "sid";
    if (MpvLibrary::api().set_property_string(_core->handle, name, id.toUtf8().constData()) < 0)
        return;
    TrackSelection s = currentTracks();
    (kind == TrackKind::video ? s.video : kind == TrackKind::audio ? s.audio : s.subtitle) = id;
    setCurrentTracks(s);
}

bool MpvPlayer::setPlayerProperty(const QString &name, const QString &value)
{
    if (!_core)
        return false;
    if (name == QLatin1String("vo")) {
        // The render output fails the file (or its video) while no view's render context takes its frames:
        // it waits for the view's context, and decoding goes on into "null" until then.
        _viewVo = value;
        if (!_outputOn())
            return true;
    }
    return MpvLibrary::api().set_property_string(_core->handle, name.toUtf8().constData(), value.toUtf8().constData()) >= 0;
}

std::optional<QString> MpvPlayer::playerProperty(const QString &name)
{
    if (!_core)
        return std::nullopt;
    const auto &api = MpvLibrary::api();
    char *v = api.get_property_string(_core->handle, name.toUtf8().constData());
    if (!v)
        return std::nullopt;
    QString out = QString::fromUtf8(v);
    api.free(v);
    return out;
}

void MpvPlayer::destroy()
{
    _held.reset();
    _holdTimer.stop();
    if (!_core)
        return;
    const auto &api = MpvLibrary::api();
    // After this returns no callback of libmpv's runs with this object.
    api.set_wakeup_callback(_core->handle, nullptr, nullptr);
    _command({"stop"});
    _core->player = nullptr;
    _core.reset();  // the video renderer may still hold it: it ends the handle after its render context
    _entryId = -1;
}

bool MpvPlayer::_outputOn() const { return _core && _views > 0 && _renderReady; }

void MpvPlayer::_setOutput(bool on)
{
    if (_core)
        MpvLibrary::api().set_property_string(_core->handle, "vo", on ? _viewVo.toUtf8().constData() : "null");
}

void MpvPlayer::viewAttached(const QString &vo)
{
    _viewVo = vo;
    ++_views;
    if (_outputOn())
        _setOutput(true);
}

void MpvPlayer::viewDetached()
{
    if (_views > 0)
        --_views;
    if (_views == 0) {
        _renderReady = false;
        // No render context any more: decode on without a picture rather than fail the video.
        _setOutput(false);
    }
    if (_views == 0 && _held)
        _sendHeld();
}

void MpvPlayer::renderContextReady(bool created)
{
    if (!_core || _views == 0)
        return;
    const bool late = !_held && _entryId >= 0;
    // Without a context the output stays "null": sound and position, no picture.
    _renderReady = created;
    if (created)
        _setOutput(true);
    _sendHeld();
    if (late && created)
        _reshowPicture();
}

void MpvPlayer::_reshowPicture()
{
    const auto &api = MpvLibrary::api();
    // A file opened before the context may have lost its video (its output failed): choose it again, by
    // id. At run time "auto" means no track to libmpv; choosing the playing track again changes nothing.
    QString vid = currentTracks().video;
    if (vid == QLatin1String("auto")) {
        vid.clear();
        for (const PlayerTrack &t : tracks().video)
            if (t.selected || (vid.isEmpty() && t.id != QLatin1String("auto") && t.id != QLatin1String("no")))
                vid = t.id;
    }
    if (!vid.isEmpty())
        api.set_property_string(_core->handle, "vid", vid.toUtf8().constData());
    // The new output starts empty and libmpv does not always feed it again (a paused file never does):
    // decode the frame at the current position again. (An ended file is left alone: seeking would take
    // back its completion.)
    if (!_eof) {
        if (const auto pos = playerProperty(QStringLiteral("time-pos")))
            _command({"seek", pos->toUtf8().constData(), "absolute+exact"});
    }
}
