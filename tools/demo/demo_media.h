// The demo's video clips, made with ffmpeg on first use and kept in a work folder: a short HLS set that
// the live playlist loops over, transport-stream clips for live and catch-up, and an MP4 clip for movies
// and episodes. Until they exist the streams answer 503.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

class DemoMedia : public QObject
{
    Q_OBJECT
public:
    struct Segment
    {
        QString file;
        double seconds = 0;
    };

    // dir: the work folder (the clips go into a versioned folder inside it, one per picture size).
    explicit DemoMedia(QString dir, QString size = QStringLiteral("1280x720"), QObject *parent = nullptr);
    ~DemoMedia() override;

    // Uses the clips already made, else starts making them one after another in the background.
    void prepare();
    bool ready() const { return _ready; }
    QString failure() const { return _failure; }

    QString hlsDir() const;
    const QList<Segment> &segments() const { return _segments; }
    QString liveClip() const;  // transport stream
    QString catchUpClip() const;  // transport stream
    QString movieClip() const;  // MP4

    // A live HLS playlist at nowMs: a window of four segments that moves with the wall clock and loops
    // over the set, a discontinuity at each loop. Segment addresses are under segmentPrefix ("/hls/").
    QByteArray livePlaylist(qint64 nowMs, const QString &segmentPrefix) const;

signals:
    void readyChanged();

private:
    struct Job
    {
        QString name;  // the file or folder made
        QStringList args;  // ffmpeg arguments; "@OUT@" stands for the temporary output
    };
    QString _mediaDir() const;
    void _next();
    void _finished(int code);
    bool _loadSegments();

    QString _dir;
    QString _size;
    QList<Job> _jobs;
    QProcess *_process = nullptr;
    QList<Segment> _segments;
    bool _ready = false;
    QString _failure;
};
