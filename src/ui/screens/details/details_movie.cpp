/*
 * Takes one movie from the card's argument to the drawn page: _build() looks it up in the catalog
 * and derives the header, buttons, related titles, credits and lines from that item and the
 * fetched info. start() sends the one fetch, whose answer fills _info and draws again, while
 * session and language changes redraw without fetching. The movie must be set before start(),
 * because the fetch takes its id from _item, which _build() fills.
 */
#include "ui/screens/details/details_movie.h"

#include "app/session/app_session.h"
#include "core/catalog/titles.h"
#include "ui/content/content_rules.h"
#include "ui/content/info_fetch.h"
#include "ui/strings/tav_strings.h"

namespace {

const QString kKind = QStringLiteral("movie");

}  // namespace

// setDeps() is called here and not in the base constructor because it ends in _build(), which is
// still pure virtual there.
MovieDetailsController::MovieDetailsController(QObject *parent) : DetailsPage(parent) { setDeps({}); }

void MovieDetailsController::setMovie(const TitleRef &movie)
{
    if (movie == _arg)
        return;
    _arg = movie;
    _fromArg = movie.movie();
    emit movieChanged();
    refresh();
}

tavlo::ui::TextStyle MovieDetailsController::headingStyle(bool tall) const
{
    return tavlo::ui::t(tall ? 96 : 72, {.height = 1.04, .spacing = -0.02, .w = 800});
}

void MovieDetailsController::start()
{
    if (_started || !_open)
        return;
    _started = true;
    _load();
}

QCoro::Task<void> MovieDetailsController::_load()
{
    AppSession *session = _session;
    // With no client or no id there is nothing to ask, so loading ends at once and the page stands
    // on what it has.
    if (!session || !session->list().client() || _item.id.isEmpty()) {
        _loading = false;
        emit loadingChanged();
        refresh();
        co_return;
    }
    ++_requests;
    // The page may be deleted while the fetch waits. This weak pointer lives in the coroutine's
    // frame and tells whether the page still exists, so no member may be touched after the await
    // until it is checked.
    const std::weak_ptr<bool> alive = _alive;
    // A copy, so that the client used by the fetch outlasts the wait whatever the session does
    // with its own.
    const XtreamClient client = *session->list().client();
    auto call = fetchMovieInfo(client, _item.id);
    const XtreamResult<std::optional<MovieInfo>> r = co_await call;
    if (alive.expired())
        co_return;
    ++_answers;
    if (!_open)
        co_return;
    // A failed fetch or an answer that is not an object keeps what the catalog holds.
    _info = r.ok() && r.value ? *r.value : MovieInfo();
    _loading = false;
    emit loadingChanged();
    refresh();
}

void MovieDetailsController::_build()
{
    AppSession *s = _session;
    const Catalog *catalog = s ? s->list().catalog().get() : nullptr;
    // Looked up again on each draw, since the catalog may land or change after the page opened.
    const VodItem *found = catalog ? _index.find(catalog->vod(), _fromArg.id) : nullptr;
    _item = found ? *found : _fromArg;

    const auto [title, year] = splitYear(_item.name);
    const auto [tags, base] = versionTags(title);
    DetailsHeader h;
    h.title = base;
    const DetailsMeta meta = movieMeta(_item, _info);
    h.meta = meta.items;
    h.age = meta.age;
    h.rating = ratingText(meta.rating, Strings::lang());
    h.tags = detailsTagLabels(meta.tags);
    h.genres = _info.genres;
    h.plot = _info.plot;
    // Fetched values win and the item's own fill the gaps, here as for the director and the cast
    // below.
    h.picture = _info.backdrop.isEmpty() ? _item.icon : _info.backdrop;
    _setHeader(h);

    _resume = s ? detailsResume(s->library().findHistory(kKind, _item.id)) : std::nullopt;
    const bool favourite = s && s->library().isFavorite(kKind, _item.id);
    buttons()->setRows(movieButtons(_resume, favourite));

    // Without a catalog the call still runs with null lists, which clears the versions and posters
    // of an earlier draw.
    if (catalog && s)
        _showRelated(_related, _item, catalog->vod(), catalog->vodCats(), s->prefs.catalogOrder(kKind),
                     s->library().hiddenCategories(kKind), movieFields, [](const VodItem &v) { return v.icon; });
    else
        _showRelated(_related, _item, {}, {}, {}, {}, movieFields, [](const VodItem &v) { return v.icon; });

    _setCredits(_info.director.isEmpty() ? _item.director : _info.director, _info.cast.isEmpty() ? _item.cast : _info.cast);

    // Comes last because it reads the counts of the models filled above. Empty lines are left out:
    // a movie with a cast but no versions or similar titles gives buttons and cast.
    QStringList lines{QStringLiteral("buttons")};
    if (versions()->count() > 0)
        lines.append(QStringLiteral("versions"));
    if (cast()->count() > 0)
        lines.append(QStringLiteral("cast"));
    if (similar()->count() > 0)
        lines.append(QStringLiteral("similar"));
    _setLines(lines);
}

void MovieDetailsController::press(const QString &key)
{
    if (!_open)
        return;
    if (key == QLatin1String("watch"))
        _play(_resume ? _resume->posMs : 0);
    else if (key == QLatin1String("fromStart"))
        _play(0);
    else if (key == QLatin1String("myList"))
        _toggleFavorite(kKind, _item.id);
}

void MovieDetailsController::_play(qint64 startMs)
{
    if (!_session || !_session->list().client() || _item.id.isEmpty())
        return;
    emit openPlayerRequested(movieRequest(*_session->list().client(), _item, _info, startMs));
}

std::optional<TitleRef> MovieDetailsController::_versionArg(int index) const
{
    // The version rows are made from this list in the same order, so a row's index fits it. An
    // index out of range gives no title, and openVersion() then emits nothing.
    if (index < 0 || index >= _related.versions.size())
        return {};
    return TitleRef::of(_related.versions[index]);
}

std::optional<TitleRef> MovieDetailsController::_similarArg(int index) const
{
    if (index < 0 || index >= _related.similar.size())
        return {};
    return TitleRef::of(_related.similar[index]);
}
