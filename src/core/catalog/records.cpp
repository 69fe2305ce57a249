/*
 * Turns the JSON rows of a catalog part into typed records and holds the lists now in use. A row
 * is first read into an array of texts in the order of the type's textKeys(); fromTexts then picks
 * them by the matching enum and derives years, keys and folded texts. For movies and series the
 * folded names and credits are packed into shared columns, text i belonging to record i.
 * Catalog::build makes a part without touching any Catalog, and Catalog::set puts it in place,
 * replacing a list together with its columns. set() emits nothing, so a caller that wants
 * changed() sent calls notify() afterwards.
 */
#include "core/catalog/records.h"

#include "core/catalog/channel_names.h"
#include "core/catalog/row_ranges.h"
#include "core/catalog/text_arena.h"
#include "core/catalog/titles.h"
#include "core/text/text.h"

#include <algorithm>
#include <atomic>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The texts of a row's values, one per key, as the builders take them.
template <int N>
struct RowTexts
{
    QString t[N];
    RowTexts(const JsonObject &row, const QStringList &keys)
    {
        // Text i belongs to key i, so the list must hold at least N names.
        for (int i = 0; i < N; ++i)
            t[i] = row[keys[i]].text();
    }
};

// text::trim as a view: these texts are only read.
QStringView trimView(const QString &s)
{
    // The view borrows the characters of s and must not outlive it.
    const char16_t *u = reinterpret_cast<const char16_t *>(s.constData());
    qsizetype b = 0, e = s.size();
    while (b < e && text::isSpace(u[b]))
        ++b;
    // The e > b test ends the scan for a text of blanks only: with three of them b and e are both
    // 3 and the view is empty.
    while (e > b && text::isSpace(u[e - 1]))
        --e;
    return QStringView(s).sliced(b, e - b);
}

// "tmdb", then "tmdb_id": the first that parses as a positive integer, in plain decimal digits.
QString tmdbIdOf(const QString &tmdb, const QString &tmdbId)
{
    for (const QString *v : {&tmdb, &tmdbId}) {
        // The number is written anew from its value, so an id's text does not depend on how the
        // server spelled it. Zero and negative values count as no id, and the next text gets its
        // turn.
        const qint64 n = text::intOf(trimView(*v));
        if (n > 0)
            return QString::number(n);
    }
    return {};
}

// The first text that starts with a year in range; else the year written in the name.
int yearOf(const QString &name, std::initializer_list<const QString *> texts)
{
    for (const QString *t : texts) {
        const QStringView v = trimView(*t);
        if (v.size() < 4)
            continue;
        // Only the first four characters count: "2019-05-01" gives 2019, while "1899" is out of
        // range and passes the choice on to the next text.
        const qint64 y = text::intOf(v.left(4));
        if (y >= 1900 && y <= 2035)
            return int(y);
    }
    return titleYear(name);
}

// text::trim, sharing the text when it has no blanks at its ends.
QString trimmed(const QString &s)
{
    // The empty test must come first, since front() and back() need at least one character.
    if (s.isEmpty() || (!text::isSpace(s.front().unicode()) && !text::isSpace(s.back().unicode())))
        return s;
    return text::trim(s);
}

QStringList keyList(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out.append(QString::fromLatin1(n));
    return out;
}

// In this enum and those below, each value is the index of its name in the type's textKeys(). A
// name added, removed or moved in one must be changed in the other too, or fields silently take
// another key's text. The last value is the count and sizes RowTexts.
enum CatKey { CId, CName, CCount };
enum LiveKey { LId, LName, LCategory, LNum, LIcon, LEpg, LArchive, LArchiveDays, LCount };
enum VodKey {
    VName,
    VId,
    VCategory,
    VIcon,
    VRating,
    VExt,
    VAdded,
    VCast,
    VActors,
    VDirector,
    VDirectors,
    VTmdb,
    VTmdbId,
    VYear,
    VReleaseDate,
    VReleasedate,
    VCount
};
enum SeriesKey {
    SName,
    SId,
    SCategory,
    SCover,
    SLastModified,
    SAdded,
    SRating,
    SPlot,
    SCast,
    SDirector,
    SBackdrop,
    STmdb,
    STmdbId,
    // This one is "releaseDate" and the next "release_date"; JSON keys are matched by exact
    // spelling, so each needs its own slot.
    SReleaseDate,
    SRelease_date,
    SYear,
    SCount
};

}  // namespace

const QStringList &Category::textKeys()
{
    // Built on the first call and then shared; C++ makes this initialization safe when several
    // threads arrive at once.
    static const QStringList k = keyList({"category_id", "category_name"});
    return k;
}

Category Category::fromTexts(const QString *t)
{
    Category c;
    c.id = t[CId];
    c.name = trimmed(t[CName]);
    return c;
}

Category Category::fromJson(const JsonObject &row) { return fromTexts(RowTexts<CCount>(row, textKeys()).t); }

LiveNameKeys LiveNameKeys::of(const QString &name)
{
    LiveNameKeys k;
    k.squashed = channelnames::squashed(name);
    // Made from the squashed form, so that has to be set first; the clean name and the badge start
    // from the full name.
    k.upper = channelnames::upper(k.squashed);
    k.clean = channelnames::cleanName(name);
    k.badge = channelnames::badge(name);
    k.ready = true;
    return k;
}

const QStringList &LiveStream::textKeys()
{
    static const QStringList k = keyList(
        {"stream_id", "name", "category_id", "num", "stream_icon", "epg_channel_id", "tv_archive", "tv_archive_duration"});
    return k;
}

LiveStream LiveStream::fromTexts(const QString *t)
{
    LiveStream s;
    s.id = t[LId];
    // Kept as it came, blanks at the ends included, unlike the names of the other records. The
    // folded name and the name keys are derived from this same text.
    s.name = t[LName];
    s.categoryId = t[LCategory];
    s.number = t[LNum];
    s.icon = t[LIcon];
    s.epgChannelId = t[LEpg];
    // Only the exact text "1" counts; an empty or missing value means no archive.
    s.hasArchive = t[LArchive] == u"1";
    s.archiveDays = text::intOf(t[LArchiveDays]);
    s.foldedName = foldText(s.name);
    s.nameKeys = LiveNameKeys::of(s.name);
    return s;
}

LiveStream LiveStream::fromXtream(const JsonObject &row) { return fromTexts(RowTexts<LCount>(row, textKeys()).t); }

const QStringList &VodItem::textKeys()
{
    static const QStringList k = keyList({"name", "stream_id", "category_id", "stream_icon", "rating", "container_extension",
                                          "added", "cast", "actors", "director", "directors", "tmdb", "tmdb_id", "year",
                                          "release_date", "releasedate"});
    return k;
}

VodItem VodItem::fromTexts(const QString *t)
{
    VodItem v;
    // The name, cast and director are set before the fields derived from them further down: year,
    // title key, folded name and folded credits all read the finished values.
    v.name = trimmed(t[VName]);
    v.id = t[VId];
    v.categoryId = t[VCategory];
    v.icon = t[VIcon];
    v.rating = t[VRating];
    v.containerExtension = t[VExt];
    v.added = text::intOf(t[VAdded]);
    // An empty "cast" falls back as a missing one does (slim rows drop empty texts).
    v.cast = t[VCast].isEmpty() ? t[VActors] : t[VCast];
    v.director = t[VDirector].isEmpty() ? t[VDirectors] : t[VDirector];
    v.tmdbId = tmdbIdOf(t[VTmdb], t[VTmdbId]);
    // The order is the priority: a usable "year" wins over both release dates, and the name is
    // searched only when none of the three gives one.
    v.year = yearOf(v.name, {&t[VYear], &t[VReleaseDate], &t[VReleasedate]});
    // The leading :: is needed because the member titleKey hides the function of that name inside
    // this class.
    v.titleKey = ::titleKey(v.name);
    v.foldedName = foldText(v.name);
    v.foldedCredits = foldCredits(v.cast, v.director);
    return v;
}

VodItem VodItem::fromJson(const JsonObject &row) { return fromTexts(RowTexts<VCount>(row, textKeys()).t); }

const QStringList &SeriesItem::textKeys()
{
    static const QStringList k = keyList({"name", "series_id", "category_id", "cover", "last_modified", "added", "rating",
                                          "plot", "cast", "director", "backdrop_path", "tmdb", "tmdb_id", "releaseDate",
                                          "release_date", "year"});
    return k;
}

QString SeriesItem::backdropText(const JsonValue &backdrop)
{
    // A list gives its first entry, so ["a.jpg", "b.jpg"] becomes "a.jpg"; an empty list, or a
    // value that is neither list nor string, gives a null text.
    if (backdrop.isArray())
        return backdrop.toArray().isEmpty() ? QString() : backdrop.toArray().first().text();
    if (backdrop.isString())
        return backdrop.toString();
    return {};
}

SeriesItem SeriesItem::fromTexts(const QString *t)
{
    SeriesItem s;
    s.name = trimmed(t[SName]);
    s.id = t[SId];
    s.categoryId = t[SCategory];
    s.cover = t[SCover];
    s.lastModified = text::intOf(t[SLastModified]);
    s.added = text::intOf(t[SAdded]);
    s.rating = t[SRating];
    s.plot = t[SPlot];
    s.cast = t[SCast];
    s.director = t[SDirector];
    s.backdrop = t[SBackdrop];
    s.tmdbId = tmdbIdOf(t[STmdb], t[STmdbId]);
    // Here the release dates come before "year", the other way round from movies.
    s.year = yearOf(s.name, {&t[SReleaseDate], &t[SRelease_date], &t[SYear]});
    s.titleKey = ::titleKey(s.name);
    s.foldedName = foldText(s.name);
    s.foldedCredits = foldCredits(s.cast, s.director);
    return s;
}

SeriesItem SeriesItem::fromJson(const JsonObject &row)
{
    RowTexts<SCount> r(row, textKeys());
    // The value may be a list, so its slot is filled again by backdropText before the record is
    // built. Callers that go straight to fromTexts must pass a backdrop already resolved this way.
    r.t[SBackdrop] = backdropText(row[u"backdrop_path"]);
    return fromTexts(r.t);
}

namespace {

// One column of the given texts; each text becomes a slice of it.
template <class T>
void fillColumn(TextColumn &col, QList<T> &items, QString T::*field)
{
    // The places of the texts first, in one pass over the records (they are large and many).
    col.starts.reserve(size_t(items.size()) + 1);
    // Each text takes its length plus one unit for a closing zero. For "ab", "" and "c" the starts
    // are 0, 3, 4 and 6, the last being the size of the whole column.
    col.starts.push_back(0);
    for (const T &item : std::as_const(items))
        col.starts.push_back(col.starts.back() + quint32((item.*field).size() + 1));
    // The characters without the closing zeros: 6 - 3 = 3 in that example. When it is 0 the column
    // is nothing but zeros, one per record, and the records keep their own empty texts.
    const qsizetype total = col.starts.back() - qsizetype(items.size());
    if (total == 0) {
        col.text = QString(items.size(), QChar(0));
        return;
    }
    // Left uninitialized because the loop below writes every unit, each text and its closing zero.
    col.text = QString(col.starts.back(), Qt::Uninitialized);
    catalogmem::adviseHuge(col.text.constData(), size_t(col.text.size()) * sizeof(char16_t));
    // The texts are copied over chunks of the list on several threads: every place is known by now.
    char16_t *out = col.text.data_ptr().data();
    QTypedArrayData<char16_t> *block = col.text.data_ptr().d_ptr();
    // Taken once before the threads start: data() on a list that shares its storage copies it
    // first, and that must not happen inside the threads. Each chunk then writes only its own
    // records and its own stretch of the column.
    T *records = items.data();
    rowranges::Chunks chunks(items.size());
    rowranges::run(chunks.threads(), [&](int) {
        for (qsizetype c = 0; chunks.next(c);) {
            // The chunk's references to the column are taken in one step at its end (nothing lets go of
            // them before): one counter written by every thread for every record would be passed between
            // their caches at each write.
            int refs = 0;
            for (qsizetype i = chunks.begin(c), end = chunks.end(c); i < end; ++i) {
                QString &s = records[i].*field;
                const qsizetype at = col.starts[size_t(i)];
                const qsizetype len = s.size();
                std::copy_n(s.utf16(), len, out + at);
                // Keeps the slice zero-terminated, as QString's own texts are, and separates it
                // from its neighbour.
                out[at + len] = 0;
                if (len > 0) {
                    // This constructor adopts a reference without adding one, hence the count. The
                    // record's former text is released here, and its slice keeps the column's
                    // block alive from now on.
                    s = QString(QString::DataPointer(block, out + at, len));
                    ++refs;
                }
            }
            block->ref_.fetchAndAddRelaxed(refs);
        }
    });
}

}  // namespace

void TextColumn::fillBytes()
{
    TextColumn &col = *this;
    const qsizetype n = col.text.size();
    col.bytes = QByteArray(n + TextColumn::kBytePadding, Qt::Uninitialized);
    catalogmem::adviseHuge(col.bytes.constData(), size_t(col.bytes.size()));
    // Read through a view, since the records' slices share this block: a writable data() would
    // detach and copy the whole column.
    const char16_t *in = QStringView(col.text).utf16();
    auto *out = reinterpret_cast<quint8 *>(col.bytes.data());
    std::fill_n(out + n, TextColumn::kBytePadding, quint8(0));
    // In blocks over several threads: the copy is fresh memory, and its first touches do not wait on
    // each other.
    constexpr qsizetype kBlock = qsizetype(1) << 18;
    // Rounded up: 600000 units make 3 blocks, the last ending at 600000. An empty column has 0
    // blocks, but the clamp still asks for one thread, which finds nothing to do.
    const qsizetype blocks = (n + kBlock - 1) / kBlock;
    std::atomic<qsizetype> next{0};
    rowranges::run(int(std::clamp<qsizetype>(blocks, 1, rowranges::threads())), [&](int) {
        // The atomic counter hands each block to exactly one thread, so no two write the same
        // bytes.
        for (qsizetype b = next++; b < blocks; b = next++) {
            qsizetype i = b * kBlock;
            const qsizetype end = std::min(n, i + kBlock);
#ifdef __SSE2__
            // Sixteen units a turn. For 0x0141 the saturating subtraction leaves 0x42, and 0x0141
            // - 0x42 = 0xff; for 0x41 it leaves 0, so the unit stays. The clamp has to precede the
            // pack, which reads its input as signed and would turn units from 0x8000 up into 0.
            const __m128i top = _mm_set1_epi16(0xff);
            for (; i + 16 <= end; i += 16) {
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
                __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 8));
                x = _mm_sub_epi16(x, _mm_subs_epu16(x, top));  // min(unit, 0xff), unsigned
                y = _mm_sub_epi16(y, _mm_subs_epu16(y, top));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(x, y));
            }
#endif
            // Finishes the last units of the block, or does all of it without SSE2. Byte i stands
            // for unit i, so the column's starts fit both forms; 0xff means any unit of 0xff or
            // above, so a match on it is not exact.
            for (; i < end; ++i)
                out[i] = quint8(std::min<char16_t>(in[i], 0xff));
        }
    });
}

namespace {

// Changes the given records too: their non-empty folded texts become slices of the columns.
// fillBytes reads the finished text, so it must follow fillColumn.
template <class T>
SharedColumns takeColumns(QList<T> &items)
{
    auto c = std::make_shared<CatalogTextColumns>();
    fillColumn(c->names, items, &T::foldedName);
    fillColumn(c->credits, items, &T::foldedCredits);
    c->names.fillBytes();
    c->credits.fillBytes();
    return c;
}

}  // namespace

SharedColumns CatalogTextColumns::take(QList<VodItem> &items) { return takeColumns(items); }

SharedColumns CatalogTextColumns::take(QList<SeriesItem> &items) { return takeColumns(items); }

qsizetype CatalogPart::count() const
{
    // The first list present decides, even an empty one. Catalog::build sets just one of them; a
    // part with none counts 0.
    if (live)
        return live->size();
    if (vod)
        return vod->size();
    if (series)
        return series->size();
    if (cats)
        return cats->size();
    return 0;
}

namespace {

// One record per row, in row order; rows with empty or repeated ids are kept.
template <class T, class F>
SharedList<T> buildList(const QList<JsonObject> &rows, F make)
{
    QList<T> out;
    out.reserve(rows.size());
    for (const JsonObject &row : rows)
        out.append(make(row));
    return shareList(std::move(out));
}

// One shared empty list per record type, so a list without content needs no null check by its
// reader.
template <class T>
const SharedList<T> &emptyList()
{
    static const SharedList<T> empty = shareList(QList<T>());
    return empty;
}

const SharedColumns &emptyColumns()
{
    static const SharedColumns empty = std::make_shared<const CatalogTextColumns>();
    return empty;
}

// The movie and series lists come with their columns; a part built without them gets them here.
template <class T>
void withColumns(CatalogPart &p, SharedList<T> &list)
{
    // Only the counts are compared, so whoever supplies columns must have made them from this very
    // list.
    if (!list || (p.text && p.text->names.count() == list->size()))
        return;
    // Works on a copy because the shared list may have other readers; the copy, whose records now
    // slice the columns, then takes its place.
    QList<T> items = *list;
    p.text = CatalogTextColumns::take(items);
    list = shareList(std::move(items));
}

template <class T>
SharedList<T> orEmpty(const SharedList<T> &list)
{
    return list ? list : emptyList<T>();
}

// A part's columns when they belong to its list; else the list's, taken here (a part built by hand).
template <class T>
SharedColumns columnsOf(const CatalogPart &p, const QList<T> &list)
{
    if (p.text && p.text->names.count() == list.size())
        return p.text;
    if (list.isEmpty())
        return emptyColumns();
    // Only the columns are kept. The list in use stays as it is, its records holding their own
    // texts equal to those in the columns.
    QList<T> copy = list;
    return CatalogTextColumns::take(copy);
}

}  // namespace

Catalog::Catalog(QObject *parent)
    : QObject(parent), _live(emptyList<LiveStream>()), _liveCats(emptyList<Category>()), _vod(emptyList<VodItem>()),
      _vodCats(emptyList<Category>()), _series(emptyList<SeriesItem>()), _seriesCats(emptyList<Category>()),
      _vodText(emptyColumns()), _seriesText(emptyColumns())
{
}

// Any name other than "live", "vod" and "series" is built as categories, while set() accepts only
// the three category names it knows and ignores the rest.
CatalogPart Catalog::build(const QString &part, const QList<JsonObject> &rows)
{
    CatalogPart p;
    p.name = part;
    if (part == u"live")
        p.live = buildList<LiveStream>(rows, &LiveStream::fromXtream);
    else if (part == u"vod") {
        p.vod = buildList<VodItem>(rows, &VodItem::fromJson);
        withColumns(p, p.vod);
    } else if (part == u"series") {
        p.series = buildList<SeriesItem>(rows, &SeriesItem::fromJson);
        withColumns(p, p.series);
    } else
        p.cats = buildList<Category>(rows, &Category::fromJson);
    return p;
}

// A part whose list is null empties that list of the catalog rather than leaving the old one.
void Catalog::set(const CatalogPart &part)
{
    const QString &n = part.name;
    if (n == u"live")
        _live = orEmpty(part.live);
    else if (n == u"live_cats")
        _liveCats = orEmpty(part.cats);
    else if (n == u"vod") {
        // The list goes first, because columnsOf checks the part's columns against the list just
        // put in place.
        _vod = orEmpty(part.vod);
        _vodText = columnsOf(part, *_vod);
    } else if (n == u"vod_cats")
        _vodCats = orEmpty(part.cats);
    else if (n == u"series") {
        _series = orEmpty(part.series);
        _seriesText = columnsOf(part, *_series);
    } else if (n == u"series_cats")
        _seriesCats = orEmpty(part.cats);
}

void Catalog::notify() { emit changed(); }
