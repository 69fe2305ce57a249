/*
 * Turns picture requests into cached, decoded images. request() answers from memory or from the
 * remembered failures through the event loop; otherwise the ticket joins the one job for its
 * address, and _pump() starts fetches while slots are free. A fetched body is decoded on the pool
 * once per distinct width, then _finish() stores the images and answers the waiters. The maps,
 * queue and counters have no lock: workers get copies and hand their results back, so everything
 * but decode() belongs on the object's own thread.
 */
#include "ui/kit/image_cache.h"

#include "core/net/http.h"
#include "core/threads/handoff.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImageReader>
#include <QPointer>
#include <QSet>

namespace tavlo::ui {

namespace {

bool rasterFormat(const QByteArray &format)
{
    static const QSet<QByteArray> allowed{"jpeg", "jpg", "png", "webp", "gif", "bmp"};
    return allowed.contains(format.toLower());
}

// The arguments are taken by value because they must outlive the caller's frame while the request
// is pending. The owner may be destroyed in that time, and then the response is dropped without
// calling back.
QCoro::Task<void> fetchBody(QPointer<QObject> owner, QString url, HttpOptions options,
                            std::function<void(HttpResponse)> then)
{
    HttpResponse r = co_await http::get(std::move(url), std::move(options));
    if (owner)
        then(std::move(r));
}

}  // namespace

ImageCache::ImageCache(Options options, QObject *parent) : QObject(parent), _o(options)
{
    if (!_o.clock)
        _o.clock = Clock::system();
    // Decoding is short work; two threads keep a scroll fed without taking the machine.
    _pool.setMaxThreadCount(2);
    _pool.setExpiryTimeout(30000);
}

// Decoding tasks hold this object's address to hand their images back, so they must end before its
// members go.
ImageCache::~ImageCache() { _pool.waitForDone(); }

ImageCache *ImageCache::shared()
{
    static ImageCache *cache = new ImageCache;
    return cache;
}

// A negative width shares the key of 0, the full size. The number comes first and holds no space,
// so two different pairs cannot form the same key.
QString ImageCache::_key(const QString &url, int width) { return QString::number(qMax(0, width)) + u' ' + url; }

qint64 ImageCache::_now() const { return _o.clock->monotonicMs(); }

QImage ImageCache::cached(const QString &url, int width)
{
    auto it = _entries.find(_key(url, width));
    if (it == _entries.end())
        return {};
    // splice moves the node without invalidating its iterator, so the one kept in the entry stays
    // right.
    _lru.splice(_lru.begin(), _lru, it->lru);
    return it->image;
}

bool ImageCache::failedRecently(const QString &url) const
{
    auto it = _failures.constFind(url);
    return it != _failures.constEnd() && *it > _now();
}

ImageCache::Ticket ImageCache::request(const QString &url, int width, Done done)
{
    const Ticket ticket = ++_nextTicket;
    width = qMax(0, width);
    // Even an answer known at once is queued, so the caller holds its ticket before done runs. A
    // remembered failure is tested before the cache.
    if (!http::isWebUrl(url) || failedRecently(url)) {
        _post(ticket, {}, std::move(done));
        return ticket;
    }
    if (QImage hit = cached(url, width); !hit.isNull()) {
        _post(ticket, hit, std::move(done));
        return ticket;
    }
    _failures.remove(url);
    _enqueue(url, {ticket, width, std::move(done)});
    _pump();
    return ticket;
}

void ImageCache::_enqueue(const QString &url, Waiter waiter)
{
    std::shared_ptr<Job> &job = _jobs[url];
    if (!job) {
        job = std::make_shared<Job>();
        job->url = url;
        _queue.append(url);
    }
    _tickets.insert(waiter.ticket, url);
    job->waiters.append(std::move(waiter));
}

void ImageCache::cancel(Ticket ticket)
{
    const QString url = _tickets.take(ticket);
    // An empty address marks an answer from _post(): taking the ticket out is enough, as the
    // queued call looks for it.
    if (url.isEmpty())
        return;
    auto it = _jobs.find(url);
    if (it == _jobs.end())
        return;
    Job &job = **it;
    job.waiters.removeIf([ticket](const Waiter &w) { return w.ticket == ticket; });
    // A fetch nobody waits for any more is dropped while it still waits for a slot (a fast scroll asks
    // for far more posters than it shows); one under way runs to its end.
    if (job.waiters.isEmpty() && !job.started) {
        _queue.removeOne(url);
        _jobs.erase(it);
    }
}

void ImageCache::_post(Ticket ticket, QImage image, Done done)
{
    _tickets.insert(ticket, QString());
    QMetaObject::invokeMethod(
        this,
        [this, ticket, image = std::move(image), done = std::move(done)] {
            // Cancelled in between: the ticket is gone.
            if (_tickets.remove(ticket) && done)
                done(image);
        },
        Qt::QueuedConnection);
}

void ImageCache::_pump()
{
    while (_active < _o.maxFetches && !_queue.isEmpty())
        _start(_queue.takeLast());
}

void ImageCache::_start(const QString &url)
{
    auto it = _jobs.find(url);
    if (it == _jobs.end())
        return;
    (*it)->started = true;
    ++_active;
    ++_fetchesStarted;
    HttpOptions o;
    o.timeoutMs = _o.timeoutMs;
    o.maxBytes = _o.maxBody;
    o.headers = {{"Accept", "image/webp,image/jpeg,image/png,image/gif;q=0.9,*/*;q=0.5"}};
    fetchBody(this, url, std::move(o), [this, url](HttpResponse r) {
        // The slot is free once the response is in; decoding does not count against maxFetches.
        --_active;
        auto job = _jobs.value(url);
        // When every waiter has cancelled, a good body is dropped but the address is not marked as
        // failed.
        if (!job || !r.ok() || r.body.isEmpty() || job->waiters.isEmpty()) {
            _finish(url, {}, !job || !r.ok() || r.body.isEmpty());
            _pump();
            return;
        }
        // The widths are fixed here. The job stays in _jobs while decoding, so a later request can
        // still join it with a width missing from this list.
        QList<int> widths;
        for (const Waiter &w : job->waiters)
            if (!widths.contains(w.width))
                widths.append(w.width);
        const int maxSide = _o.maxSide;
        handoff::start(_pool, [this, url, widths, maxSide, body = std::move(r.body)] {
            QHash<int, QImage> images;
            for (int w : widths)
                images.insert(w, decode(body, w, maxSide));
            handoff::post(this, [this, url, images] {
                bool failed = false;
                for (const QImage &img : images)
                    failed = failed || img.isNull();
                _finish(url, images, failed);
            });
        });
        _pump();
    });
}

void ImageCache::_finish(const QString &url, const QHash<int, QImage> &images, bool failed)
{
    // The job leaves the map first: a waiter put back by _enqueue() then gets a new job instead of
    // being appended to the list walked below.
    std::shared_ptr<Job> job = _jobs.take(url);
    if (failed)
        _failures.insert(url, _now() + _o.failureMs);
    for (auto it = images.begin(); it != images.end(); ++it)
        if (!it->isNull())
            _insert(_key(url, it.key()), *it);
    if (!job)
        return;
    bool requeued = false;
    for (Waiter &w : job->waiters) {
        if (!failed && !images.contains(w.width)) {
            // Asked at another width while this one was decoding: fetched again for it.
            _enqueue(url, std::move(w));
            requeued = true;
            continue;
        }
        _tickets.remove(w.ticket);
        w.done(failed ? QImage() : images.value(w.width));
    }
    if (requeued)
        _pump();
}

void ImageCache::_insert(const QString &key, const QImage &image)
{
    auto it = _entries.find(key);
    if (it != _entries.end()) {
        _bytes -= it->image.sizeInBytes();
        it->image = image;
        _lru.splice(_lru.begin(), _lru, it->lru);
    } else {
        _lru.push_front(key);
        _entries.insert(key, Entry{image, _lru.begin()});
    }
    _bytes += image.sizeInBytes();
    _trim();
}

void ImageCache::_trim()
{
    // A picture larger than the whole budget pushes out everything, itself included; its waiters
    // still get it from _finish().
    while (_bytes > _o.maxBytes && !_lru.empty()) {
        const QString key = _lru.back();
        _lru.pop_back();
        auto it = _entries.find(key);
        if (it != _entries.end()) {
            _bytes -= it->image.sizeInBytes();
            _entries.erase(it);
        }
    }
}

void ImageCache::setMaxBytes(qint64 bytes)
{
    _o.maxBytes = qMax<qint64>(0, bytes);
    _trim();
}

void ImageCache::clear()
{
    // Jobs under way are left alone, so their pictures can enter the cache afterwards.
    _entries.clear();
    _lru.clear();
    _bytes = 0;
    _failures.clear();
}

QImage ImageCache::decode(const QByteArray &body, int width, int maxSide)
{
    QBuffer buffer;
    buffer.setData(body);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // By content, never by the address or the server's type: only raster formats are read.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!rasterFormat(format))
        return {};
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    // The declared size is checked before the pixels are read, so a small body that claims huge
    // sides is refused without decoding it.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > maxSide || size.height() > maxSide)
        return {};
    // 1000 x 1500 at width 320 becomes 320 x 480. The floor of 1 keeps a very flat picture from
    // getting a height of 0.
    if (width > 0 && size.width() > width)
        reader.setScaledSize(QSize(width, qMax(1, int(qRound64(qint64(size.height()) * width / double(size.width()))))));
    QImage img = reader.read();
    if (img.isNull())
        return {};
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return img;
}

}  // namespace tavlo::ui
