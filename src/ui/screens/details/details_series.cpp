/*
 * Runs the series details page: it fetches the seasons once the page starts, keeps the selected
 * season and the resume place, and hands out play requests. The state lives in a few fields
 * (_info, _failed, _selected, _moved); code that changes what is shown sets them first and then
 * calls refresh, and _build derives the header, buttons, tabs, cards and line order from them.
 * _build also sets _item, whose id _load fetches by, so the series has to be set and built before
 * start. The info generation together with the season tells whether the episode row is a new one
 * or the same one redrawn.
 */
#include "ui/screens/details/details_series.h"

#include "app/session/app_session.h"
#include "core/catalog/titles.h"
#include "core/log/app_log.h"
#include "ui/canvas/frames.h"
#include "ui/content/content_rules.h"
#include "ui/content/info_fetch.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

namespace {

// Favourites, catalog order and hidden categories are all looked up under this kind, so reading
// and toggling must share it.
const QString kKind = QStringLiteral("series");

}  // namespace

SeriesDetailsController::SeriesDetailsController(QObject *parent)
    : DetailsPage(parent), _seasons(new DetailsSeasonsModel(this)), _episodes(new DetailsEpisodesModel(this))
{
    setDeps({});
}

void SeriesDetailsController::setSeries(const TitleRef &series)
{
    if (series == _arg)
        return;
    _arg = series;
    // Serves as the page's record as long as the catalog has none with this id.
    _fromArg = series.series();
    emit seriesChanged();
    refresh();
}

tavlo::ui::TextStyle SeriesDetailsController::headingStyle(bool tall) const
{
    return tavlo::ui::t(tall ? 88 : 68, {.height = 1.04, .spacing = -0.02, .w = 800});
}

bool SeriesDetailsController::longTitle(const QString &title, qreal pageWidth, qreal pageHeight) const
{
    if (pageHeight < 1000)
        return false;
    // Measured with the tall heading, since lower pages have already returned. A page 1920 wide
    // gives 1776, capped at 1320. The line count stops at 3, so this means three or more.
    return detailsTitleLines(title, headingStyle(true), std::min<qreal>(pageWidth - 144, 1320)) >= 3;
}

SeriesState SeriesDetailsController::_state() const
{
    return seriesState(_info.has_value(), _failed, _info ? _info->seasons.size() : 0);
}

int SeriesDetailsController::selectedSeason() const
{
    const qsizetype n = _info ? _info->seasons.size() : 0;
    // Only the returned value is clamped, _selected stays as it is. Zero seasons are handled apart
    // because the bounds would be 0 and -1, which std::clamp does not allow.
    return n == 0 ? 0 : std::clamp(_selected, 0, int(n) - 1);
}

void SeriesDetailsController::start()
{
    // Further calls do nothing while _started is set; a retry therefore calls _load directly.
    if (_started || !_open)
        return;
    _started = true;
    // A QCoro task starts at once and runs on although the returned object is dropped, so it can
    // outlive the page.
    _load();
}

QCoro::Task<void> SeriesDetailsController::_load()
{
    AppSession *session = _session;
    const int before = state();
    if (!session || !session->list().client() || _item.id.isEmpty()) {
        // Nothing to fetch from is no failure: the page shows a series without episodes.
        _info = SeriesInfo();
        // A new generation makes _rebuildRow treat the row as new even if the season index stays
        // the same.
        ++_infoGeneration;
        _selected = 0;
        refresh();
        if (state() != before)
            emit stateChanged();
        co_return;
    }
    ++_requests;
    // Taken before the wait and tested right after it: if the page is gone by then, no member may
    // be touched.
    const std::weak_ptr<bool> alive = _alive;
    // A copy that lives in the coroutine, so the call does not depend on the session keeping its
    // client during the wait.
    const XtreamClient client = *session->list().client();
    auto call = fetchSeriesInfo(client, _item.id);
    const XtreamResult<std::optional<SeriesInfo>> r = co_await call;
    if (alive.expired())
        co_return;
    ++_answers;
    // The page may have closed or lost its session during the wait; the answer is then counted but
    // dropped. From here on _session is read anew instead of the pointer taken earlier.
    if (!_open || !_session)
        co_return;
    QString failure;
    // An answer can also arrive without an error and still hold no series; both cases end in the
    // retry state.
    if (!r.ok())
        failure = QStringLiteral("seriesInfo: ") + r.error;
    else if (!r.value)
        failure = QStringLiteral("seriesInfo: not a series answer");
    if (!failure.isEmpty()) {
        _session->log.add(QStringLiteral("load_error"), failure, QStringLiteral("series_info"));
        _failed = true;
        refresh();
        emit stateChanged();
        // The retry line only joins the page with the refresh above, so focus is requested after a
        // frame. By then the page may be closed or retry pressed, hence the second test.
        _frames->afterFrame(this, [this] {
            if (_open && _failed)
                emit focusRetryRequested();
        });
        co_return;
    }
    const SeriesInfo &info = *r.value;
    const std::optional<EpisodePlace> place = seriesResume(&info, _session->library().findSeries(_item.id));
    _info = info;
    ++_infoGeneration;
    // Opens on the season to resume, else on the first. Must be set before refresh, since the tabs
    // and the row read it.
    _selected = place ? place->season : 0;
    refresh();
    emit stateChanged();
}

void SeriesDetailsController::_build()
{
    AppSession *s = _session;
    const Catalog *catalog = s ? s->list().catalog().get() : nullptr;
    const SeriesItem *found = catalog ? _index.find(catalog->series(), _fromArg.id) : nullptr;
    // Copied, so the page holds no pointer into a catalog list that may be replaced.
    _item = found ? *found : _fromArg;
    const SeriesInfo *info = _info ? &*_info : nullptr;
    const qsizetype seasonCount = info ? info->seasons.size() : 0;

    // Without info there is no entry either, so no resume place exists until the seasons have
    // arrived.
    _entry = s && info ? s->library().findSeries(_item.id) : std::nullopt;
    _resumePlace = seriesResume(info, _entry);

    const auto [title, year] = splitYear(_item.name);
    const auto [tags, base] = versionTags(title);
    DetailsHeader h;
    h.title = base;
    const DetailsMeta meta = seriesMeta(_item, seasonCount);
    h.meta = meta.items;
    h.rating = ratingText(meta.rating, Strings::lang());
    h.tags = detailsTagLabels(meta.tags);
    // For the plot the catalog comes first and the info fills a gap; for the picture below the
    // fetched backdrop wins, then the catalog's backdrop, then the cover.
    h.plot = _item.plot.isEmpty() && info ? info->plot : _item.plot;
    h.picture = info && !info->backdrop.isEmpty() ? info->backdrop
                : !_item.backdrop.isEmpty()       ? _item.backdrop
                                                  : _item.cover;
    _setHeader(h);

    const bool favourite = s && s->library().isFavorite(kKind, _item.id);
    DetailsButton mine;
    mine.key = QStringLiteral("myList");
    mine.label = Strings::tr(favourite ? QStringLiteral("in_my_list") : QStringLiteral("my_list"));
    mine.icon = favourite ? QStringLiteral("check") : QStringLiteral("plus");
    buttons()->setRows({seriesWatch(_state(), info, _resumePlace), mine});

    if (catalog && s)
        _showRelated(_related, _item, catalog->series(), catalog->seriesCats(), s->prefs.catalogOrder(kKind),
                     s->library().hiddenCategories(kKind), seriesFields, [](const SeriesItem &v) { return v.cover; });
    else
        _showRelated(_related, _item, {}, {}, {}, {}, seriesFields, [](const SeriesItem &v) { return v.cover; });

    // This page prefers the catalog's credits, the movie page the fetched ones.
    _setCredits(_item.director.isEmpty() && info ? info->director : _item.director,
                _item.cast.isEmpty() && info ? info->cast : _item.cast);

    // The key is the list index that selectSeason expects, while the label shows the season's own
    // number; the two can differ.
    QList<DetailsSeasonTab> tabs;
    for (qsizetype i = 0; i < seasonCount; ++i)
        tabs.append(DetailsSeasonTab{
            QString::number(i), Strings::tr(QStringLiteral("season_n"), {{QStringLiteral("n"), info->seasons[i].number}}),
            int(i) == selectedSeason()});
    _seasons->setRows(tabs);
    // Comes after _item and _resumePlace are set, because the cards take their fallback picture
    // from one and the row its start from the other.
    _rebuildRow();

    // The lines from top to bottom. The models are filled before this point, so their counts are
    // current. Retry replaces the seasons and episodes, and while loading neither is listed.
    QStringList lines{QStringLiteral("buttons")};
    if (versions()->count() > 0)
        lines.append(QStringLiteral("versions"));
    if (_failed)
        lines.append(QStringLiteral("retry"));
    else if (seasonCount > 0)
        lines << QStringLiteral("seasons") << QStringLiteral("episodes");
    if (cast()->count() > 0)
        lines.append(QStringLiteral("cast"));
    if (similar()->count() > 0)
        lines.append(QStringLiteral("similar"));
    _setLines(lines);
}

void SeriesDetailsController::_rebuildRow()
{
    QList<DetailsEpisodeCard> cards;
    const int season = selectedSeason();
    if (_info && !_info->seasons.isEmpty()) {
        const Season &shown = _info->seasons[season];
        for (const Episode &e : shown.episodes)
            cards.append(episodeCard(
                e, _session ? _session->library().findHistory(QStringLiteral("episode"), e.id) : std::nullopt, _item.cover));
    }
    // Identifies the row. A refresh at (1, 0) again only updates the cards and keeps the start;
    // choosing season 2 makes it (1, 2), and a further answer (2, 0).
    const std::pair<int, int> row{_infoGeneration, season};
    if (row == _row) {
        _episodes->setRows(cards);
        return;
    }
    // Another season (or another answer): the row is made anew and starts at its start episode.
    _row = row;
    // Set before the rows are replaced and the signal goes out, so that firstOffset already
    // answers for the new row.
    _rowStart = episodeStart(_resumePlace, season, _moved);
    _episodes->replaceRows(cards);
    emit seasonChanged();
}

qreal SeriesDetailsController::firstOffset(qreal viewport) const
{
    return episodeOffset(_rowStart, _episodes->count(), viewport);
}

int SeriesDetailsController::watchedCard() const
{
    if (!_open || !_info || !_session)
        return -1;
    // Looked up afresh rather than taken from _resumePlace, which only dates from the last build
    // and misses what was watched since.
    const std::optional<EpisodePlace> place = seriesResume(&*_info, _session->library().findSeries(_item.id));
    return place && place->season == selectedSeason() ? place->episode : -1;
}

void SeriesDetailsController::selectSeason(int index)
{
    if (!_open || !_info || index < 0 || index >= _info->seasons.size() || index == selectedSeason())
        return;
    _selected = index;
    refresh();
}

void SeriesDetailsController::press(const QString &key)
{
    if (!_open)
        return;
    if (key == QLatin1String("myList")) {
        _toggleFavorite(kKind, _item.id);
    } else if (key == QLatin1String("retry")) {
        // The first press clears _failed, so pressing again while the request is under way starts
        // no second one.
        if (!_failed)
            return;
        _failed = false;
        refresh();
        emit stateChanged();
        // The retry line is gone after the refresh, so focus moves to the watch button.
        _frames->afterFrame(this, [this] {
            if (_open)
                emit focusWatchRequested();
        });
        _load();
    } else if (key == QLatin1String("watch")) {
        if (_state() != SeriesState::loaded)
            return;
        if (_resumePlace) {
            // Resumes without asking, at the saved position: 600000 ms starts ten minutes in.
            // Without a resume place the first episode starts from 0 with ask set.
            if (const auto r = request(_resumePlace->season, _resumePlace->episode, false, _entry ? _entry->posMs : 0))
                emit openPlayerRequested(*r);
        } else {
            _playEpisode(0, 0);
        }
    }
}

void SeriesDetailsController::playCard(int index)
{
    if (!_open)
        return;
    // For good: coming back to the resume season starts its row at the beginning.
    _moved = true;
    _playEpisode(selectedSeason(), index);
}

void SeriesDetailsController::_playEpisode(int season, int episode)
{
    if (const auto r = request(season, episode, true, 0))
        emit openPlayerRequested(*r);
}

std::optional<PlayRequest> SeriesDetailsController::request(int season, int episode, bool ask, qint64 startMs) const
{
    if (!_open || !_info || !_session || !_session->list().client())
        return std::nullopt;
    std::optional<PlayRequest> r = episodeRequest(*_info, *_session->list().client(), _item, season, episode, ask, startMs);
    if (!r)
        return r;
    // Asked by the player while this page lies beneath it; a closed page answers none.
    const QPointer<const SeriesDetailsController> page(this);
    // Evaluated only when the next episode is wanted, against the info held at that moment. Each
    // request carries its own follow-up, so index 4 leads to 5 and then 6 until the season ends.
    // The QPointer turns null once the page is destroyed.
    r->setNext([page, season, episode]() -> std::optional<PlayRequest> {
        if (!page)
            return std::nullopt;
        return page->request(season, episode + 1, false, 0);
    });
    return r;
}

std::optional<TitleRef> SeriesDetailsController::_versionArg(int index) const
{
    // The lists can shrink when they are computed again, so an index from an earlier state may no
    // longer exist.
    if (index < 0 || index >= _related.versions.size())
        return {};
    return TitleRef::of(_related.versions[index]);
}

std::optional<TitleRef> SeriesDetailsController::_similarArg(int index) const
{
    if (index < 0 || index >= _related.similar.size())
        return {};
    return TitleRef::of(_related.similar[index]);
}
