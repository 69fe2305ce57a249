// The rules of the movie and series details pages as free functions: the texts of the header and the
// meta row, the buttons, the cast line, the version labels, the related titles kept per catalog, the
// play requests, the season state and the episode cards with the first scroll of their row.
#pragma once

#include "app/prefs/watch_entry.h"
#include "core/catalog/catalog_order.h"
#include "core/catalog/records.h"
#include "core/details/details_info.h"
#include "core/related/related.h"
#include "core/xtream/xtream_client.h"
#include "ui/kit/text_style.h"
#include "ui/screens/player/play_request.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// "" below one minute, else the time left form: 95 minutes read "1h 35min", 40 read "40 min".
QString detailsDuration(int minutes);

// The meta row: the non-empty items, the age badge, the rating as the catalog gives it, the version tags.
struct DetailsMeta
{
    QStringList items;
    QString age;
    QString rating;
    QStringList tags;
    bool operator==(const DetailsMeta &) const = default;
};

// A version button's label: the version's own tags as labels joined by " · ", else "Standard".
QString detailsVersionLabel(const QString &name);

// One button of a line: its key (what pressing it does), label, icon, trailing value, primary look,
// spinner, and a progress bar under it when hasProgress.
struct DetailsButton
{
    QString key;
    QString label;
    QString icon;
    QString value;
    bool primary = false;
    bool busy = false;
    bool actionable = true;
    bool hasProgress = false;
    double progress = 0;
    bool operator==(const DetailsButton &) const = default;
};

// The cast line's buttons: the director first (its value "Director"), then at most ten cast names; each
// keyed by its place so a name that reads alike stays one button.
QList<DetailsButton> detailsCastButtons(const QString &director, const QString &cast);

// A poster of the similar-titles row.
struct DetailsPoster
{
    QString id;
    QString image;
    QString title;  // the name without its year
    bool operator==(const DetailsPoster &) const = default;
};

// An entry of the history that resumes: one with a position above 0.
std::optional<WatchEntry> detailsResume(const std::optional<WatchEntry> &entry);

// --- Movie -------------------------------------------------------------------------------------------------

// The year shown: from the name, else the info's.
QString movieYear(const VodItem &item, const MovieInfo &info);
DetailsMeta movieMeta(const VodItem &item, const MovieInfo &info);
// Watch or Continue (with the position and its bar), From the start only with a resume entry, My list.
QList<DetailsButton> movieButtons(const std::optional<WatchEntry> &resume, bool favourite);
// The movie from startMs: the title without its year, the year from the name as the subtitle, no question.
PlayRequest movieRequest(const XtreamClient &client, const VodItem &item, const MovieInfo &info, qint64 startMs);

// --- Series ------------------------------------------------------------------------------------------------

enum class SeriesState { loading, failed, empty, loaded };
SeriesState seriesState(bool hasInfo, bool failed, qsizetype seasons);

// "T2:E5", in both languages.
QString episodeLabel(qint64 season, qint64 episode);
// "1 season", "{n} seasons"; "" without seasons.
QString seasonsText(qsizetype seasons);
DetailsMeta seriesMeta(const SeriesItem &item, qsizetype seasons);

// The watch button of the series: Continue {ep} at the resume place, Watch {ep} for the first episode,
// Watch without action; a spinner while loading.
DetailsButton seriesWatch(SeriesState state, const SeriesInfo *info, const std::optional<EpisodePlace> &resume);
// Where the history resumes the series: the newest episode entry's place in the info, if it is there.
std::optional<EpisodePlace> seriesResume(const SeriesInfo *info, const std::optional<WatchEntry> &entry);

// The episode to show first in the selected season's row: the resume episode while the user has not
// started one from the cards, in the resume season; else 0.
int episodeStart(const std::optional<EpisodePlace> &resume, int selectedSeason, bool moved);

// The episode row's geometry: cards 400 wide with gaps of 32, margins at both ends.
struct EpisodeRowGeometry
{
    qreal card = 400;
    qreal gap = 32;
    qreal leading = 72;
    qreal trailing = 72;
};
// The row's first offset from its start: 0 up to index 3, else (start - 3) card steps, which puts the
// start card fourth from the left; never past the row's end.
qreal episodeOffset(int start, qsizetype count, qreal viewport, const EpisodeRowGeometry &g = {});

// One episode card.
struct DetailsEpisodeCard
{
    QString id;
    qint64 number = 0;
    QString title;  // "5. Title"; an untitled episode reads "5. Episode 5"
    QString meta;  // duration · time left
    QString plot;
    QString image;
    QString initials;  // drawn when there is no picture
    bool hasProgress = false;
    double progress = 0;
    bool operator==(const DetailsEpisodeCard &) const = default;
};
DetailsEpisodeCard episodeCard(const Episode &episode, const std::optional<WatchEntry> &entry, const QString &fallbackImage);

// The request of one episode, none when the indexes fall outside the info; next is left to the caller.
std::optional<PlayRequest> episodeRequest(const SeriesInfo &info, const XtreamClient &client, const SeriesItem &series,
                                          int season, int episode, bool ask, qint64 startMs);

// How many lines (1 to 3) the text takes in the style at the width, by the font's own layout.
int detailsTitleLines(const QString &text, const tavlo::ui::TextStyle &style, qreal width);

// --- Catalog look-ups --------------------------------------------------------------------------------------

// Finds a page's record by id in a shared catalog list: one walk per list (and id), then the place found
// is kept, so the redraws that follow cost nothing while the list stays the same.
template <class T>
class DetailsIdIndex
{
public:
    const T *find(const SharedList<T> &list, const QString &id)
    {
        if (!list)
            return nullptr;
        if (_list.lock() != list || id != _id) {
            _list = list;
            _id = id;
            _at = -1;
            ++_walks;
            for (qsizetype i = 0; i < list->size(); ++i)
                if (list->at(i).id == id) {
                    _at = i;  // a repeated id keeps its first record
                    break;
                }
        }
        return _at < 0 ? nullptr : &list->at(_at);
    }
    int walks() const { return _walks; }

private:
    std::weak_ptr<const QList<T>> _list;
    QString _id;
    qsizetype _at = -1;
    int _walks = 0;
};

// The other versions and the similar titles of one title, computed again only when what they are made of
// changed: the title, the catalog's list and categories (by identity), the kind's order and hidden
// categories. At most 6 versions are kept; every version found stays out of the similar titles.
template <class T>
class DetailsRelated
{
public:
    static constexpr qsizetype shownVersions = 6;

    template <class Fields, class AdultTest>
    bool update(const T &item, const SharedList<T> &items, const SharedList<Category> &categories, CatalogOrder order,
                const QStringList &hidden, const Fields &fields, AdultTest isAdultCategory)
    {
        const RelatedFields own = fields(item);
        Key key{own.id, own.name, own.categoryId, items, categories, order, hidden};
        if (_key && _key->same(key))
            return false;
        _key = std::move(key);
        ++_computed;
        versions.clear();
        similar.clear();
        if (!items)
            return true;
        const QList<Category> cats = categories ? *categories : QList<Category>();
        const auto adult = [cats, isAdultCategory](const QString &id) { return isAdultCategory(cats, id); };
        const QStringList hiddenIds = hidden;
        const auto allowed = versionCategoryTest(own.categoryId, adult, QSet<QString>(hiddenIds.begin(), hiddenIds.end()));
        const QList<T> all = otherVersions(item, items, fields, allowed, versionsNoLimit);
        QSet<QString> excluded;
        for (const T &v : all)
            excluded.insert(fields(v).id);
        versions = all.mid(0, shownVersions);
        similar = similarItems(item, items, fields, excluded, order);
        return true;
    }
    void reset()
    {
        _key.reset();
        versions.clear();
        similar.clear();
    }
    int computations() const { return _computed; }

    QList<T> versions;
    QList<T> similar;

private:
    struct Key
    {
        QString id, name, categoryId;
        SharedList<T> items;
        SharedList<Category> categories;
        CatalogOrder order;
        QStringList hidden;
        bool same(const Key &o) const
        {
            return id == o.id && name == o.name && categoryId == o.categoryId && items == o.items &&
                   categories == o.categories && order == o.order && hidden == o.hidden;
        }
    };
    std::optional<Key> _key;
    int _computed = 0;
};
