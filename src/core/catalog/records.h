// The catalog records and their holder. Records are immutable values built once in the catalog worker
// (title keys, years and folded search fields included); lists are shared and immutable, so a part that a
// refresh replaced is told by identity and nobody keeps a pointer into it.
#pragma once

#include "core/json/json.h"

#include <QByteArray>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The part names, in the order in which parts are walked.
inline const QStringList &catalogParts()
{
    static const QStringList parts{QStringLiteral("live"),        QStringLiteral("live_cats"), QStringLiteral("vod_cats"),
                                   QStringLiteral("series_cats"), QStringLiteral("vod"),       QStringLiteral("series")};
    return parts;
}

struct Category
{
    QString id;
    QString name;  // trimmed
    static Category fromJson(const JsonObject &row);
    // The keys whose value texts fromTexts takes, in order.
    static const QStringList &textKeys();
    // From the text of each key's value ("" when absent), one per key of textKeys(), in that order: the
    // same record fromJson builds from a row with those texts.
    static Category fromTexts(const QString *texts);
};

// The per-name work of live grouping that needs no quality tags, done once per stream in the catalog
// worker. A record built by hand has none (ready false), and grouping then does the work itself.
struct LiveNameKeys
{
    QString squashed;  // the name trimmed, whitespace runs made one blank
    QString upper;  // squashed, upper-cased
    QString clean;  // the trimmed name without its trailing quality, codec and alternative words
    QString badge;  // those words as a badge ("HD ALT"), "" for none
    bool ready = false;
    static LiveNameKeys of(const QString &name);
};

struct LiveStream
{
    QString id;
    QString name;  // unchanged, not trimmed
    QString categoryId;
    QString number;
    QString icon;
    QString epgChannelId;
    bool hasArchive = false;
    qint64 archiveDays = 0;
    QString foldedName;  // foldText(name), for search
    LiveNameKeys nameKeys;  // for grouping
    static LiveStream fromXtream(const JsonObject &row);
    // The keys whose value texts fromTexts takes, in order.
    static const QStringList &textKeys();
    // From the text of each key's value ("" when absent), one per key of textKeys(), in that order: the
    // same record fromXtream builds from a row with those texts.
    static LiveStream fromTexts(const QString *texts);
};

struct VodItem
{
    QString id;
    QString name;  // trimmed
    QString categoryId;
    QString icon;
    QString rating;
    QString containerExtension;
    qint64 added = 0;
    QString cast;
    QString director;
    QString tmdbId;  // positive decimal or empty
    int year = 0;
    QString titleKey;
    QString foldedName;  // foldText(name)
    QString foldedCredits;  // foldText(cast + "," + director) with every blank removed
    static VodItem fromJson(const JsonObject &row);
    // The keys whose value texts fromTexts takes, in order.
    static const QStringList &textKeys();
    // From the text of each key's value ("" when absent), one per key of textKeys(), in that order: the
    // same record fromJson builds from a row with those texts.
    static VodItem fromTexts(const QString *texts);
};

struct SeriesItem
{
    QString id;
    QString name;  // trimmed
    QString categoryId;
    QString cover;
    qint64 lastModified = 0;
    qint64 added = 0;
    QString rating;
    QString plot;
    QString cast;
    QString director;
    QString backdrop;
    QString tmdbId;
    int year = 0;
    QString titleKey;
    QString foldedName;
    QString foldedCredits;
    static SeriesItem fromJson(const JsonObject &row);
    // The keys whose value texts fromTexts takes, in order.
    static const QStringList &textKeys();
    // From the text of each key's value ("" when absent), one per key of textKeys(), in that order: the
    // same record fromJson builds from a row with those texts.
    // The text of "backdrop_path" is backdropText()'s.
    static SeriesItem fromTexts(const QString *texts);
    // A backdrop value's text: the first element's of a list ("" for an empty one), a text's own, else "".
    static QString backdropText(const JsonValue &backdrop);
};

template <class T>
using SharedList = std::shared_ptr<const QList<T>>;

template <class T>
SharedList<T> shareList(QList<T> items)
{
    return std::make_shared<const QList<T>>(std::move(items));
}

// One text per record, laid end to end in one buffer, each followed by a 0 unit; text i spans
// [starts[i], starts[i + 1] - 1). A search scans the whole buffer in one pass.
struct TextColumn
{
    QString text;
    std::vector<quint32> starts;  // one more than the texts
    // The same units one byte each (min(unit, 0xff)), then kBytePadding zeros: a search for a text of
    // units below 0xff finds the same places in half the memory. Empty in a column built by hand.
    QByteArray bytes;
    static constexpr qsizetype kBytePadding = 64;
    void fillBytes();  // from text, in bulk
    qsizetype count() const { return starts.empty() ? 0 : qsizetype(starts.size()) - 1; }
    QStringView at(qsizetype i) const
    {
        return QStringView(text).sliced(starts[size_t(i)], starts[size_t(i) + 1] - starts[size_t(i)] - 1);
    }
};

// The folded search texts of a movie or series list, in list order: the records' foldedName and
// foldedCredits are slices of these columns.
struct CatalogTextColumns
{
    TextColumn names;
    TextColumn credits;
    // Moves the lists' folded texts into columns, in bulk, after the records are built.
    static std::shared_ptr<const CatalogTextColumns> take(QList<VodItem> &items);
    static std::shared_ptr<const CatalogTextColumns> take(QList<SeriesItem> &items);
};
using SharedColumns = std::shared_ptr<const CatalogTextColumns>;

// One built part, as the worker hands it over: exactly one list is set, by the part name; movies and
// series come with their search columns.
struct CatalogPart
{
    QString name;
    SharedList<LiveStream> live;
    SharedList<VodItem> vod;
    SharedList<SeriesItem> series;
    SharedList<Category> cats;
    SharedColumns text;
    qsizetype count() const;
};

// The observable holder of one account's catalog; changed and notified on the GUI thread only.
class Catalog : public QObject
{
    Q_OBJECT
public:
    explicit Catalog(QObject *parent = nullptr);

    SharedList<LiveStream> live() const { return _live; }
    SharedList<Category> liveCats() const { return _liveCats; }
    SharedList<VodItem> vod() const { return _vod; }
    SharedList<Category> vodCats() const { return _vodCats; }
    SharedList<SeriesItem> series() const { return _series; }
    SharedList<Category> seriesCats() const { return _seriesCats; }
    // The search columns of vod() and series(), replaced with them (never null).
    SharedColumns vodText() const { return _vodText; }
    SharedColumns seriesText() const { return _seriesText; }

    QSet<QString> pending;  // background parts still loading ("vod", "series")
    QSet<QString> failed;  // background parts whose download failed
    std::optional<QDateTime> at;  // time of the data

    // Rows -> records, one per row in order; "live", "vod", "series", else categories.
    static CatalogPart build(const QString &part, const QList<JsonObject> &rows);
    // Replaces the list of that part; another name changes nothing. Does not notify.
    void set(const CatalogPart &part);
    // Tells every listener (the loader calls it after its changes).
    void notify();

signals:
    void changed();

private:
    SharedList<LiveStream> _live;
    SharedList<Category> _liveCats;
    SharedList<VodItem> _vod;
    SharedList<Category> _vodCats;
    SharedList<SeriesItem> _series;
    SharedList<Category> _seriesCats;
    SharedColumns _vodText;
    SharedColumns _seriesText;
};
