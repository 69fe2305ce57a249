// The network picture cache shared by every NetImage: decoded pictures kept by address and decode width
// within a byte budget (least recently used first out), one fetch per address however many ask at once,
// decoding on worker threads at the asked width, raster formats only, a body cap, and failures
// remembered for a while so that a broken poster is not fetched again on every scroll.
#pragma once

#include "core/time/clock.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <list>
#include <memory>

namespace tavlo::ui {

class ImageCache : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        qint64 maxBytes = 192ll << 20;  // decoded pictures kept
        qint64 maxBody = 8ll << 20;  // a poster larger than this is refused
        int timeoutMs = 20000;
        qint64 failureMs = 5 * 60 * 1000;  // how long a failed address is not asked again
        int maxFetches = 8;  // at once; the rest wait, the latest asked first
        int maxSide = 8192;  // of a source picture, in pixels
        Clock *clock = nullptr;  // the system clock when null
    };
    using Ticket = quint64;
    using Done = std::function<void(const QImage &)>;  // a null image: failed

    explicit ImageCache(Options options, QObject *parent = nullptr);
    ImageCache() : ImageCache(Options{}) {}
    ~ImageCache() override;

    // The one cache of the process (GUI thread).
    static ImageCache *shared();

    // A picture already decoded for this address and width (marked as used), else a null image.
    QImage cached(const QString &url, int width);
    // The address failed a short while ago.
    bool failedRecently(const QString &url) const;
    // Asks for the picture; done runs later on this thread, once, unless the ticket is cancelled first.
    // Addresses that are not http or https fail without a fetch.
    Ticket request(const QString &url, int width, Done done);
    void cancel(Ticket ticket);

    void setMaxBytes(qint64 bytes);
    qint64 maxBytes() const { return _o.maxBytes; }
    qint64 bytes() const { return _bytes; }
    int count() const { return int(_entries.size()); }
    int fetchesStarted() const { return _fetchesStarted; }
    // Drops the decoded pictures and the remembered failures.
    void clear();

    // Decodes a body as a raster picture (JPEG, PNG, WebP, GIF, BMP) at most width pixels wide (0: as
    // it is), never wider than the source; a null image for anything else. Any thread.
    static QImage decode(const QByteArray &body, int width, int maxSide = 8192);

private:
    struct Waiter
    {
        Ticket ticket;
        int width;
        Done done;
    };
    struct Job
    {
        QString url;
        QList<Waiter> waiters;
        bool started = false;
    };
    struct Entry
    {
        QImage image;
        std::list<QString>::iterator lru;
    };

    static QString _key(const QString &url, int width);
    void _enqueue(const QString &url, Waiter waiter);
    void _insert(const QString &key, const QImage &image);
    void _trim();
    void _pump();
    void _start(const QString &url);
    void _finish(const QString &url, const QHash<int, QImage> &images, bool failed);
    void _post(Ticket ticket, QImage image, Done done);
    qint64 _now() const;

    Options _o;
    QHash<QString, Entry> _entries;
    std::list<QString> _lru;  // most recent at the front
    qint64 _bytes = 0;
    QHash<QString, qint64> _failures;  // address -> until (monotonic ms)
    QHash<QString, std::shared_ptr<Job>> _jobs;
    QList<QString> _queue;  // addresses waiting for a fetch slot
    QHash<Ticket, QString> _tickets;  // open ticket -> address
    Ticket _nextTicket = 0;
    int _active = 0;
    int _fetchesStarted = 0;
    QThreadPool _pool;
};

}  // namespace tavlo::ui
