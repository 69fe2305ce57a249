/*
 * Downloads an offer's package into a partial file and renames it to its final name once length
 * and digest match. The download first reuses a package already on disk, then walks the candidate
 * URLs with one attempt each; an attempt answers complete, retry or bad, and only retry moves on
 * to the next URL. The partial file is the state the attempts share: its size tells the next one
 * where to resume, whichever URL the bytes came from. Within an attempt the head callback picks
 * the sink's mode, and the chunk callback writes by it.
 */
#include "core/update/update_downloader.h"

#include "core/net/http.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace {

// ASCII only, and neither a dot nor a separator passes, so filtered text cannot change the
// directory or look like an extension.
bool isStemChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

// One attempt's body sink.
struct Sink
{
    // Set once the response head is judged: append continues the partial file, rewrite truncates
    // it, restart asks for one more attempt without a range, discard takes no body. It stays none
    // when no head arrives.
    enum class Mode { none, append, rewrite, restart, discard };
    Mode mode = Mode::none;
    QFile file;
    // The length of the partial file as written so far, including bytes kept from earlier attempts
    // when appending.
    qint64 have = 0;
    bool overrun = false;
    bool failed = false;
};

}  // namespace

UpdateDownloader::UpdateDownloader(QString directory, QObject *parent) : QObject(parent), _dir(std::move(directory)) {}

QString UpdateDownloader::packagePath(const AppUpdate &offer) const { return _dir + u'/' + _stem(offer) + _ext(offer); }

QString UpdateDownloader::partialPath(const AppUpdate &offer) const
{
    return _dir + u'/' + _stem(offer) + QStringLiteral(".part");
}

// Version "1.4.0" with abi "arm64-v8a" gives "1.4.0-arm64-v8a"; an abi with no usable character
// gives "1.4.0-any". The hyphen after the version is what cleanup matches on.
QString UpdateDownloader::_stem(const AppUpdate &offer)
{
    QString abi;
    for (QChar c : offer.abi)
        if (isStemChar(c))
            abi += c;
    if (abi.isEmpty())
        abi = QStringLiteral("any");
    return offer.version + u'-' + abi;
}

QString UpdateDownloader::_ext(const AppUpdate &offer)
{
    // Parsing the URL drops its query, which would otherwise end up in the extension.
    const QString path = !offer.path.isEmpty() ? offer.path : QUrl(offer.url).path();
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 is a bare ".apk"-like name, not an extension. "App.DMG" gives ".dmg"; an
    // unlisted ending falls back to ".apk".
    if (dot > 0) {
        const QString ext = name.mid(dot).toLower();
        if (ext == QLatin1String(".apk") || ext == QLatin1String(".dmg") || ext == QLatin1String(".exe"))
            return ext;
    }
    return QStringLiteral(".apk");
}

// The offer's own URL comes first, then its path on each origin in the order given; blanks and
// repeats use up none of the places.
QStringList UpdateDownloader::_candidates(const AppUpdate &offer, const QStringList &origins)
{
    QStringList out;
    auto add = [&out](const QString &u) {
        if (!u.isEmpty() && !out.contains(u))
            out.append(u);
    };
    add(offer.url);
    if (!offer.path.isEmpty()) {
        for (const QString &o : origins) {
            QString origin = o.trimmed();
            // The path begins with "/", so a slash left on the origin would be doubled.
            while (origin.endsWith(u'/'))
                origin.chop(1);
            if (origin.isEmpty())
                continue;
            add(origin + offer.path);
        }
    }
    return out.mid(0, maxCandidates);
}

std::optional<qint64> UpdateDownloader::_rangeStart(QByteArrayView header)
{
    QByteArrayView h = header.trimmed();
    // At least six bytes are needed so that the separator after "bytes" can be read at index 5.
    if (h.size() < 6 || h.first(5).compare("bytes", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    qsizetype i = 5;
    if (h[i] != ' ' && h[i] != '\t')
        return std::nullopt;
    while (i < h.size() && (h[i] == ' ' || h[i] == '\t'))
        ++i;
    qsizetype j = i;
    while (j < h.size() && h[j] >= '0' && h[j] <= '9')
        ++j;
    if (j == i || j - i > 18)
        return std::nullopt;
    return h.sliced(i, j - i).toLongLong();
}

bool UpdateDownloader::_verify(const QString &file, const AppUpdate &offer)
{
    QFile f(file);
    // The cheap length test comes first, so a file of the wrong size is not hashed.
    if (f.size() != offer.size || !f.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == offer.sha256;
}

void UpdateDownloader::_delete(const QString &file)
{
    if (QFileInfo::exists(file))
        QFile::remove(file);
}

bool UpdateDownloader::cleanup(const QString &version)
{
    QDir dir(_dir);
    if (!dir.exists())
        return true;
    if (!QFileInfo(_dir).isReadable())
        return false;
    // With the hyphen, keeping "1.2" does not also keep the files of "1.2.1".
    const QString keep = version + u'-';
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!version.isEmpty() && name.startsWith(keep))
            continue;
        QFile::remove(dir.filePath(name));
    }
    return true;
}

QCoro::Task<std::optional<QString>> UpdateDownloader::download(AppUpdate offer, QStringList origins, Progress progress)
{
    QPointer<UpdateDownloader> self(this);
    // The version names the files: only a real version form may (no separators, no "..").
    if (offer.size <= 0 || offer.size > maxBytes || !update::_parts(offer.version))
        co_return std::nullopt;
    if (!QDir().mkpath(_dir))
        co_return std::nullopt;
    const QString package = packagePath(offer);
    const QString partial = partialPath(offer);
    if (QFileInfo::exists(package)) {
        if (_verify(package, offer)) {
            if (progress)
                progress(1.0);
            co_return package;
        }
        // A package that fails the check is removed before fetching, which also clears the name
        // for the rename.
        _delete(package);
    }
    for (const QString &url : _candidates(offer, origins)) {
        const Fetch f = co_await _fetch(url, offer, partial, progress);
        // The object may have been destroyed during the await; going round the loop again would
        // call a member on it.
        if (!self)
            co_return std::nullopt;
        if (f == Fetch::retry)
            continue;
        // A full-length file with the wrong digest ends here like a bad attempt: the partial file
        // is deleted, so the next call starts from nothing, and no further URL is tried.
        if (f == Fetch::complete && _verify(partial, offer)) {
            // Both names are in one directory, so the verified file appears under its final name
            // in one step. If this fails the partial file stays, and the next call finds it
            // complete.
            if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(package).constData()) != 0)
                co_return std::nullopt;
            if (progress)
                progress(1.0);
            co_return package;
        }
        _delete(partial);
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<UpdateDownloader::Fetch> UpdateDownloader::_fetch(QString url, AppUpdate offer, QString partial,
                                                              Progress progress, bool restarted)
{
    QPointer<UpdateDownloader> self(this);
    qint64 have = QFileInfo::exists(partial) ? QFileInfo(partial).size() : 0;
    if (have > offer.size) {
        _delete(partial);
        have = 0;
    }
    // Nothing is left to request: a range starting at the file's end could not be served. The
    // digest is still checked by the caller.
    if (have == offer.size)
        co_return Fetch::complete;
    if (!http::isWebUrl(url))
        co_return Fetch::retry;

    HttpOptions o;
    o.timeoutMs = 0;  // bounded by the stall time alone
    // The overrun of the offer's size is ours to see (chunk by chunk); the helper's cap only backs it up.
    o.maxBytes = maxBytes + 1;
    // With 1000 bytes on disk this asks for "bytes=1000-". If-Range makes a server whose entity
    // tag differs send the whole body with status 200, so bytes of two packages are not joined.
    if (have > 0) {
        o.headers.append({"Range", "bytes=" + QByteArray::number(have) + '-'});
        o.headers.append({"If-Range", '"' + offer.sha256.toLatin1() + '"'});
    }
    // Shared by both callbacks and this coroutine, so it lives as long as whichever holds it last.
    auto sink = std::make_shared<Sink>();
    const qint64 size = offer.size;
    auto onHead = [sink, have, restarted, partial](const HttpResponse &head) {
        // Appending is right only when the range starts exactly at the file's end; another start
        // would leave a gap or an overlap.
        if (head.status == 206 && have > 0 && _rangeStart(head.header("content-range")) == have) {
            sink->mode = Sink::Mode::append;
            sink->have = have;
            sink->file.setFileName(partial);
            if (!sink->file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                sink->failed = true;
                return false;
            }
            return true;
        }
        if (head.status == 200) {
            sink->mode = Sink::Mode::rewrite;
            sink->have = 0;
            sink->file.setFileName(partial);
            if (!sink->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                sink->failed = true;
                return false;
            }
            return true;
        }
        // A range that does not continue the partial file, or one the server cannot serve: the body is
        // of no use; start over once from byte 0.
        if (head.status == 206 || head.status == 416)
            sink->mode = restarted ? Sink::Mode::discard : Sink::Mode::restart;
        else
            sink->mode = Sink::Mode::discard;
        return false;
    };
    auto onChunk = [sink, size, progress](QByteArrayView chunk) {
        if (sink->mode != Sink::Mode::append && sink->mode != Sink::Mode::rewrite)
            return false;
        // Tested before writing: with size 1000 and 990 held, a chunk of 20 is dropped whole and
        // the partial file never exceeds the offer.
        if (sink->have + chunk.size() > size) {
            sink->overrun = true;
            sink->file.close();
            return false;
        }
        if (sink->file.write(chunk.data(), chunk.size()) != chunk.size()) {
            sink->failed = true;
            return false;
        }
        sink->have += chunk.size();
        if (progress)
            progress(double(sink->have) / double(size));
        return true;
    };

    const HttpResponse r = co_await http::stream(url, o, idleTimeoutMs, onHead, onChunk);
    const bool writing = sink->mode == Sink::Mode::append || sink->mode == Sink::Mode::rewrite;
    if (sink->overrun || (writing && r.error == HttpError::TooLarge)) {
        sink->file.close();
        co_return Fetch::bad;
    }
    if (!self) {
        sink->file.close();
        co_return Fetch::retry;
    }
    // The second attempt finds no partial file, sends no Range and passes restarted as true, so
    // the recursion goes one level deep at most.
    if (sink->mode == Sink::Mode::restart) {
        _delete(partial);
        co_return co_await _fetch(url, offer, partial, progress, true);
    }
    // The partial file is kept, so the next URL or a later call resumes from the bytes already
    // written.
    if (!writing || sink->failed || r.error != HttpError::None) {
        sink->file.close();
        co_return Fetch::retry;
    }
    // Buffered bytes may reach the disk only now, so a full disk can show up here after each write
    // seemed to succeed.
    const bool flushed = sink->file.flush();
    sink->file.close();
    if (!flushed || sink->file.error() != QFileDevice::NoError)
        co_return Fetch::retry;
    // A body that ended early without a transport error is still short of the offer's size and
    // counts as retry.
    co_return sink->have == size ? Fetch::complete : Fetch::retry;
}
