#include "core/catalog/records.h"

#include "core/catalog/titles.h"
#include "core/text/text.h"

namespace {

QString textOf(const JsonObject &row, QStringView key) { return row[key].text(); }
qint64 intOf(const JsonObject &row, QStringView key) { return row[key].integer(); }
QString trimmedOf(const JsonObject &row, QStringView key) { return text::trim(row[key].text()); }

// The text of the first key, or of the second when the first gives nothing.
QString textOr(const JsonObject &row, QStringView key, QStringView fallback)
{
    QString v = textOf(row, key);
    return v.isEmpty() ? textOf(row, fallback) : v;
}

// "tmdb", then "tmdb_id": the first that parses as a positive integer, in plain decimal digits.
QString tmdbIdOf(const JsonObject &row)
{
    for (QStringView key : {u"tmdb", u"tmdb_id"}) {
        const qint64 v = text::intOf(text::trim(textOf(row, key)));
        if (v > 0) return QString::number(v);
    }
    return {};
}

// The first key whose text starts with a year in range; else the year written in the name.
int yearOf(const JsonObject &row, const QString &name, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        const QString v = trimmedOf(row, key);
        if (v.size() < 4) continue;
        const qint64 y = text::intOf(QStringView(v).left(4));
        if (y >= 1900 && y <= 2035) return int(y);
    }
    return titleYear(name);
}

QString creditsFold(const QString &cast, const QString &director)
{
    QString f = foldText(QString(cast + u',' + director));
    f.remove(u' ');
    return f;
}

} // namespace

Category Category::fromJson(const JsonObject &row)
{
    Category c;
    c.id = textOf(row, u"category_id");
    c.name = trimmedOf(row, u"category_name");
    return c;
}

LiveStream LiveStream::fromXtream(const JsonObject &row)
{
    LiveStream s;
    s.id = textOf(row, u"stream_id");
    s.name = textOf(row, u"name");
    s.categoryId = textOf(row, u"category_id");
    s.number = textOf(row, u"num");
    s.icon = textOf(row, u"stream_icon");
    s.epgChannelId = textOf(row, u"epg_channel_id");
    s.hasArchive = textOf(row, u"tv_archive") == u"1";
    s.archiveDays = intOf(row, u"tv_archive_duration");
    s.foldedName = foldText(s.name);
    return s;
}

VodItem VodItem::fromJson(const JsonObject &row)
{
    VodItem v;
    v.name = trimmedOf(row, u"name");
    v.id = textOf(row, u"stream_id");
    v.categoryId = textOf(row, u"category_id");
    v.icon = textOf(row, u"stream_icon");
    v.rating = textOf(row, u"rating");
    v.containerExtension = textOf(row, u"container_extension");
    v.added = intOf(row, u"added");
    // An empty "cast" falls back as a missing one does (slim rows drop empty texts).
    v.cast = textOr(row, u"cast", u"actors");
    v.director = textOr(row, u"director", u"directors");
    v.tmdbId = tmdbIdOf(row);
    v.year = yearOf(row, v.name, {u"year", u"release_date", u"releasedate"});
    v.titleKey = ::titleKey(v.name);
    v.foldedName = foldText(v.name);
    v.foldedCredits = creditsFold(v.cast, v.director);
    return v;
}

SeriesItem SeriesItem::fromJson(const JsonObject &row)
{
    SeriesItem s;
    s.name = trimmedOf(row, u"name");
    s.id = textOf(row, u"series_id");
    s.categoryId = textOf(row, u"category_id");
    s.cover = textOf(row, u"cover");
    s.lastModified = intOf(row, u"last_modified");
    s.added = intOf(row, u"added");
    s.rating = textOf(row, u"rating");
    s.plot = textOf(row, u"plot");
    s.cast = textOf(row, u"cast");
    s.director = textOf(row, u"director");
    const JsonValue &backdrop = row[u"backdrop_path"];
    if (backdrop.isArray())
        s.backdrop = backdrop.toArray().isEmpty() ? QString() : backdrop.toArray().first().text();
    else if (backdrop.isString())
        s.backdrop = backdrop.toString();
    s.tmdbId = tmdbIdOf(row);
    s.year = yearOf(row, s.name, {u"releaseDate", u"release_date", u"year"});
    s.titleKey = ::titleKey(s.name);
    s.foldedName = foldText(s.name);
    s.foldedCredits = creditsFold(s.cast, s.director);
    return s;
}

qsizetype CatalogPart::count() const
{
    if (live) return live->size();
    if (vod) return vod->size();
    if (series) return series->size();
    if (cats) return cats->size();
    return 0;
}

namespace {

template <class T, class F>
SharedList<T> buildList(const QList<JsonObject> &rows, F make)
{
    QList<T> out;
    out.reserve(rows.size());
    for (const JsonObject &row : rows) out.append(make(row));
    return shareList(std::move(out));
}

template <class T>
const SharedList<T> &emptyList()
{
    static const SharedList<T> empty = shareList(QList<T>());
    return empty;
}

template <class T>
SharedList<T> orEmpty(const SharedList<T> &list)
{
    return list ? list : emptyList<T>();
}

} // namespace

Catalog::Catalog(QObject *parent)
    : QObject(parent)
    , _live(emptyList<LiveStream>())
    , _liveCats(emptyList<Category>())
    , _vod(emptyList<VodItem>())
    , _vodCats(emptyList<Category>())
    , _series(emptyList<SeriesItem>())
    , _seriesCats(emptyList<Category>())
{
}

CatalogPart Catalog::build(const QString &part, const QList<JsonObject> &rows)
{
    CatalogPart p;
    p.name = part;
    if (part == u"live")
        p.live = buildList<LiveStream>(rows, &LiveStream::fromXtream);
    else if (part == u"vod")
        p.vod = buildList<VodItem>(rows, &VodItem::fromJson);
    else if (part == u"series")
        p.series = buildList<SeriesItem>(rows, &SeriesItem::fromJson);
    else
        p.cats = buildList<Category>(rows, &Category::fromJson);
    return p;
}

void Catalog::set(const CatalogPart &part)
{
    const QString &n = part.name;
    if (n == u"live")
        _live = orEmpty(part.live);
    else if (n == u"live_cats")
        _liveCats = orEmpty(part.cats);
    else if (n == u"vod")
        _vod = orEmpty(part.vod);
    else if (n == u"vod_cats")
        _vodCats = orEmpty(part.cats);
    else if (n == u"series")
        _series = orEmpty(part.series);
    else if (n == u"series_cats")
        _seriesCats = orEmpty(part.cats);
}

void Catalog::notify() { emit changed(); }
