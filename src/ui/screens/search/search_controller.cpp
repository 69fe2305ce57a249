#include "ui/screens/search/search_controller.h"

#include "app/session/app_session.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

SearchController::SearchController(QObject *parent)
    : QObject(parent), _clock(Clock::system()), _model(new SearchRowsModel(this))
{
    connect(&_watch, &SessionWatch::changed, this, &SearchController::refresh);
    connect(Strings::changes(), &StringsCore::langChanged, this, &SearchController::refresh);
    setDeps({});
}

SearchController::~SearchController() { close(); }

void SearchController::setDeps(SearchDeps deps)
{
    _deps = std::move(deps);
    _clock = _deps.clock ? _deps.clock : Clock::system();
    _debounce.setClock(_clock);
    _setSession(_deps.session ? _deps.session : SessionFace::instance()->session());
}

void SearchController::_setSession(AppSession *session)
{
    _session = session;
    _watch.setSession(_session, SessionWatch::Hidden | SessionWatch::Unlock);
    refresh();
}


void SearchController::refresh()
{
    if (!_open)
        return;
    _watch.followCatalog();
    SearchSource src;
    if (_session && _session->list().catalog() && searchable(_folded)) {
        src.catalog = _session->list().catalog();
        src.liveBuild = _session->liveBuild();
        src.hiddenLive = _session->library().hiddenCategories(QStringLiteral("live"));
        src.hiddenMovies = _session->library().hiddenCategories(QStringLiteral("movie"));
        src.hiddenSeries = _session->library().hiddenCategories(QStringLiteral("series"));
        src.unlocked = _session->library().adultUnlocked();
    }
    _results = _builder.build(src, _folded, _credits);
    _model->setSearchRows(searchRows(_results));
    _body = !searchable(_folded) ? Body::Hint : _results.isEmpty() ? Body::NoResults : Body::Rows;
    emit resultsChanged();
}

QString SearchController::bodyText() const
{
    switch (_body) {
    case Body::Hint: return Strings::tr(QStringLiteral("search_hint"));
    case Body::NoResults: return Strings::tr(QStringLiteral("no_results"), {{QStringLiteral("q"), _query}});
    case Body::Rows: break;
    }
    return {};
}

QString SearchController::start(const QString &query)
{
    const QString q = query.trimmed();
    if (q.isEmpty() || !_open)
        return QString();
    _query = q;
    _folded = FoldedQuery(q);
    const int g = ++_generation;
    refresh();
    _people(q, g);
    return q;
}

void SearchController::changed(const QString &text)
{
    _debounce.start(delays.debounce, this, [this, text] {
        if (_open)
            _submit(text);
    });
}

QCoro::Task<void> SearchController::_submit(QString text)
{
    _debounce.stop();
    if (!_open)
        co_return;
    const int g = ++_generation;
    _query = text.trimmed();
    _folded = FoldedQuery(_query);
    _credits = PersonCredits();
    refresh();
    auto asking = _people(_query, g);
    co_await std::move(asking);
}

QCoro::Task<void> SearchController::_people(QString text, int generation)
{
    if (!_session && !_deps.people)
        co_return;
    const std::weak_ptr<bool> alive = _alive;
    const QString lang = _session ? _session->prefs.lang() : QStringLiteral("pt");
    auto call = _deps.people ? _deps.people(text, lang) : _session->people().search(text, lang);
    PersonCredits answer = co_await std::move(call);
    // Only the latest search's answer counts, and only while the page is open.
    if (alive.expired() || !_open || generation != _generation)
        co_return;
    _credits = std::move(answer);
    refresh();
}

void SearchController::activate(const QString &rowId, const QString &key)
{
    if (!_open)
        return;
    if (rowId == QLatin1String("live")) {
        emit openLiveRequested(key);
        return;
    }
    const bool movies = rowId == QLatin1String("movies");
    const VodList &list = movies ? _results.movieList : _results.seriesList;
    for (const int i : movies ? _results.movies : _results.series)
        if (list.id(i) == key) {
            if (movies)
                emit openMovieRequested(list.ref(i));
            else
                emit openSeriesRequested(list.ref(i));
            return;
        }
}

void SearchController::close()
{
    if (!_open)
        return;
    _open = false;
    _debounce.stop();
    _watch.stop();
}
