// Media for playback tests, made by ffmpeg at test time: seconds long and small, made once per test
// process in its own temporary folder (never committed). Each maker answers the file's path, or "" when
// ffmpeg is missing or failed (the test then skips).
#pragma once

#include "support/test_server.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class Clock;

namespace TestMedia {
QString dir();
bool ffmpegAvailable();

QString hlsVod();  // hls/index.m3u8: 4 s, 1 s segments, VOD list
QString hlsMaster();  // master/master.m3u8: two variants, 320x180 and 640x360
QString ts();  // clip.ts: 4 s MPEG-TS
QString mp4();  // clip.mp4: 4 s, moov first
QString mkvWithSrt();  // subs.mkv: 4 s with one SRT track ("Hello subtitle" from 0.5 s to 3.5 s)
// pattern.mp4: 3 s of red, 320x180, with a lime box in the top-left quarter (80x45): where the picture is
// drawn and which way up.
QString pattern();
// live/seg000.ts ... 0.5 s segments of one continuous stream, for a sliding live list.
QString liveSegmentDir();
int liveSegmentCount();
}  // namespace TestMedia

// The loopback server of the playback tests: media files with Range, and the faults a stream can have.
class MediaServer : public QObject
{
    Q_OBJECT
public:
    explicit MediaServer(QObject *parent = nullptr);

    TestServer &server() { return _server; }
    QString url(QStringView path) const { return _server.url(path); }

    // path (exact) serves one file with Range.
    QString file(const QByteArray &path, const QString &file, const QByteArray &contentType = "application/octet-stream");
    // prefix + name serves dir + "/" + name with Range (names with ".." or "/" are not found).
    QString folder(const QByteArray &prefix, const QString &dir);
    QString notFound(const QByteArray &path);
    QString refusing(const QByteArray &path);  // closes the connection without an answer
    QString hanging(const QByteArray &path);  // accepts and never answers
    // The whole length announced, only the first bytes sent, then the connection closes (or stays silent).
    QString cut(const QByteArray &path, const QString &file, qint64 bytes, bool stall = false);
    // A live HLS list under prefix ("index.m3u8" and the segments) sliding with the clock: a window of
    // three 0.5 s segments of the live segment folder, looping with a discontinuity. list: the list's name
    // under prefix (a channel's URL form names it after the stream).
    QString live(const QByteArray &prefix, Clock *clock = nullptr, const QByteArray &list = "index.m3u8");
    // A frozen list stops sliding: the player runs out of segments and waits.
    void setLiveFrozen(bool frozen);

private:
    QByteArray _livePlaylist(qint64 nowMs);

    TestServer _server;
    Clock *_clock = nullptr;
    qint64 _liveStartMs = 0;
    bool _frozen = false;
    QByteArray _frozenList;
};
