// Searching the catalog for a person. Locally, a title matches by its name or by its cast and director
// texts (matchesCatalogText); through the panel, which knows each person's filmography, a search yields
// PersonCredits against which every catalog title can be tested. One PersonSearch per session caches the
// answers for ten minutes and lets concurrent searches for the same text share one request.
#pragma once

#include "core/catalog/records.h"
#include "core/catalog/titles.h"
#include "core/panel/panel_client.h"
#include "core/panel/panel_data.h"
#include "core/time/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A person query made ready for the panel and for matching: folded, and a few common misspellings of a
// well-known name mapped to that name.
QString personQuery(QStringView query);
QString personQuery(const FoldedQuery &query);

// The local text match of one catalog title: its folded name holds the folded query, or, for a query of
// more than two characters, its cast and director texts hold the query whatever the spacing of its words.
bool matchesCatalogText(QStringView query, QStringView name, QStringView cast, QStringView director);

// The same match with the query prepared once and the record's precomputed folded fields, so a search
// over the whole catalog folds nothing per title.
class CatalogTextQuery
{
public:
    explicit CatalogTextQuery(const FoldedQuery &query);
    // foldedName = foldText(name); foldedCredits = the folded cast and director with every blank removed.
    bool matches(QStringView foldedName, QStringView foldedCredits) const;
    bool matches(const VodItem &item) const { return matches(item.foldedName, item.foldedCredits); }
    bool matches(const SeriesItem &item) const { return matches(item.foldedName, item.foldedCredits); }
    const QString &folded() const { return _folded; }
    const QString &compact() const { return _compact; }

private:
    QString _folded;
    QString _compact;  // empty when too short to look at the credits
};

// The same match over a whole movie or series list, as the user types: one pass over the list's search
// columns, and a query whose name or credits text holds one looked for lately looks only at that one's
// matches, so each key typed (or deleted) mostly costs a look at the titles already found.
class CatalogTextSearch
{
public:
    CatalogTextSearch();
    ~CatalogTextSearch();
    CatalogTextSearch(const CatalogTextSearch &) = delete;
    CatalogTextSearch &operator=(const CatalogTextSearch &) = delete;

    // The positions, ascending, of the titles that CatalogTextQuery(query) matches.
    const std::vector<qint32> &search(const SharedColumns &columns, const FoldedQuery &query);

    // Whether the credits are looked through by their parts once these are built (for the tests).
    void _useCreditParts(bool use) { _useParts = use; }

private:
    struct _Recent;

    SharedColumns _columns;
    std::unique_ptr<_Recent> _recent;
    std::vector<qint32> _matches;
    std::vector<quint64> _marks;  // a bit per title, to join matches
    bool _useParts = true;
};

// The titles of one person, per catalog kind ("movie", "series"; both always present): their TMDB ids as
// decimal texts, and the release years (0 when unknown, repeats kept) of the titles under each title key.
class PersonCredits
{
public:
    PersonCredits();  // empty: matches nothing
    explicit PersonCredits(const TmdbFeatured &featured);

    QHash<QString, QSet<QString>> tmdbIds;
    QHash<QString, QHash<QString, QList<qint64>>> yearsByKey;

    // Whether a catalog title belongs to the person. A title with a TMDB id is judged by it alone;
    // one without is matched by title key (key, or titleKey(name) when key is empty) with a year one
    // off at most. A kind in which the person has no titles matches nothing.
    bool matches(const QString &kind, const QString &tmdbId, const QString &name, int year, const QString &key) const;
    bool matches(const VodItem &item) const;
    bool matches(const SeriesItem &item) const;

    bool isEmpty() const;
    bool operator==(const PersonCredits &) const = default;
};

class PersonSearch : public QObject
{
    Q_OBJECT
public:
    // Posts to the panel as PanelClient::post does.
    using Poster = std::function<QCoro::Task<PanelResponse>(QString path, PanelPostOptions options)>;

    static constexpr int cacheSize = 16;
    static constexpr qint64 freshMs = 600'000;
    static constexpr int requestTimeoutMs = 9'000;

    // Over the session's panel client (not owned; a client that has gone answers as a failure).
    explicit PersonSearch(PanelClient *panel, Clock *clock = Clock::system(), QObject *parent = nullptr);
    explicit PersonSearch(Poster poster, Clock *clock = Clock::system(), QObject *parent = nullptr);
    ~PersonSearch() override;

    // The credits of the person named by query, in lang ("pt" or "en"). Never fails: a query outside 3 to
    // 80 characters, a panel that fails or any unreadable answer gives empty credits.
    QCoro::Task<PersonCredits> search(QString query, QString lang);

    // The cache keys in insertion order, and the number of requests in flight (for the tests).
    QStringList _cacheKeys() const;
    int _inFlight() const { return int(_inflight.size()); }

private:
    struct _Entry
    {
        qint64 at = 0;  // monotonic ms
        PersonCredits credits;
    };
    struct _Flight;
    class _FlightWait;

    const _Entry *_cached(const QString &key) const;
    void _store(const QString &key, PersonCredits credits);

    Poster _post;
    Clock *_clock;
    QList<std::pair<QString, _Entry>> _cache;  // insertion order
    QHash<QString, std::shared_ptr<_Flight>> _inflight;
};
