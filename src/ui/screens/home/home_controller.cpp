/*
 * Turns the session's catalog, history and live data into home rows, and keeps focus, hero and
 * remembered cards consistent while those rows are replaced. A refresh gathers a source, builds
 * rows, settles the focus against the former rows, then swaps them in and signals what changed. A
 * focused card sets the hero after a delay, which may fetch movie details that are cached and
 * merged into the hero on show when they land. Delayed and asynchronous steps check one open flag,
 * which close() clears for good.
 */
#include "ui/screens/home/home_controller.h"

#include "app/session/app_session.h"
#include "core/details/details_info.h"
#include "core/xtream/xtream_client.h"
#include "ui/content/catalog_memo.h"
#include "ui/content/content_rules.h"
#include "ui/content/info_fetch.h"
#include "ui/content/title_ref.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

namespace {

QStringList itemKeys(const HomeRow &row)
{
    QStringList keys;
    keys.reserve(row.items.size());
    for (const HomeItem &i : row.items)
        keys.append(i.key);
    return keys;
}

}  // namespace

// At 1920 x 1080 the scale is 1, the backdrop 1440 x 810 and the hero 860 wide. At 1000 x 800 the
// page is compact: the scale is about 0.74, the backdrop 750 x 421.875, the hero 1000 - 2 * 36 =
// 928 wide, and the rows start near 465.
HomeLayout homeLayout(qreal width, qreal height)
{
    HomeLayout l;
    l.scale = std::clamp(height / 1080.0, 0.62, 1.0);
    l.compact = width < 1200;
    l.inset = l.compact ? 36 : 72;
    l.backdropWidth = std::min(0.75 * width, 1440.0);
    l.backdropHeight = 9 * l.backdropWidth / 16;
    l.heroTop = l.compact ? 216 : 200 * l.scale;
    l.heroWidth = l.compact ? width - 2 * l.inset : 860;
    l.heroSmall = l.compact || l.scale < 0.9;
    l.rowsTop = 628 * l.scale;
    l.barTop = l.compact ? 32 : 44;
    l.barHeight = l.compact ? 148 : 72;
    return l;
}

HomeHeroView HomeHeroView::of(const std::optional<HomeHero> &hero)
{
    HomeHeroView v;
    if (!hero)
        return v;
    v.has = true;
    v.title = hero->title;
    v.meta = hero->meta;
    v.rating = hero->rating;
    v.plot = hero->plot;
    v.backdrop = hero->backdrop;
    v.hasProgress = hero->progress.has_value();
    v.progress = hero->progress.value_or(0);
    v.progressText = hero->progressText;
    return v;
}

HomeController::HomeController(QObject *parent) : QObject(parent), _clock(Clock::system()), _model(new HomeRowsModel(this))
{
    connect(&_watch, &SessionWatch::changed, this, &HomeController::refresh);
    connect(Strings::changes(), &StringsCore::langChanged, this, &HomeController::refresh);
    setDeps({});
}

HomeController::~HomeController() { close(); }

// The constructor calls this with nothing set, which makes the first build. The timers get their
// clock before the session, because setting the session refreshes at once and whatever that sets
// off must run on the new clock.
void HomeController::setDeps(HomeDeps deps)
{
    _clock = deps.clock ? deps.clock : Clock::system();
    _heroTimer.setClock(_clock);
    _messageTimer.setClock(_clock);
    _setSession(deps.session ? deps.session : SessionFace::instance()->session());
}

void HomeController::_setSession(AppSession *session)
{
    _session = session;
    _watch.setSession(_session, SessionWatch::History);
    refresh();
}


// The focus is settled while _rows still holds the former list, since it needs the old index and
// keys. The focus request goes out last, when the model already holds the row and index it names.
void HomeController::refresh()
{
    if (!_open)
        return;
    _watch.followCatalog();
    HomeSource src;
    if (_session && _session->list().catalog()) {
        src.catalog = _session->list().catalog();
        src.history = _session->library().history();
        src.homeLiveChannels = _session->homeLiveChannels();
        src.liveBuild = _session->liveBuildIfMade();
        src.qualityTags = _session->qualityTags();
        src.featured = _session->featured();
        // The catalog-wide lists come off the GUI thread. Until the first land their rows are loading
        // lines; after that the lists on show stay until the new ones land, so that a part arriving
        // never takes the cards (and the focused one) away for the frames in between.
        CatalogMemoHub *hub = CatalogMemoHub::of(_session->list().catalog().get());
        src.prepared = true;
        // A null result means the lists are still being made. Former lists then stay in use and
        // listsBehind says so; with none kept yet the flag is false.
        if (HomeListsPtr made = hub->memo<CatalogMemo<HomeListsKey, HomeLists>>().get(
                hub, homeListsKey(src.catalog, src.featured), [](const HomeListsKey &k) { return makeHomeLists(k); }))
            _shownLists = std::move(made);
        else
            src.listsBehind = bool(_shownLists);
        src.lists = _shownLists;
        HomeLivePtr live;
        if (src.liveBuild)
            live = hub->memo<CatalogMemo<HomeLiveKey, HomeLive>>().get(
                hub, homeLiveKey(*src.catalog, src.liveBuild, src.homeLiveChannels, src.qualityTags), makeHomeLive);
        if (live)
            _shownLive = std::move(live);
        else if (!src.catalog->live() || src.catalog->live()->isEmpty())
            _shownLive.reset();  // no channels any more: nothing to keep on show
        src.live = _shownLive;
    } else {
        _shownLists.reset();
        _shownLive.reset();
    }
    const bool noneBefore = noCards();
    const std::optional<HomeHero> before = _effectiveHero();
    QList<HomeRow> rows = _builder.build(src);

    // The focused row: its card moves with its item, else keeps its place within the new row.
    int focusRow = -1, focusIndex = 0;
    bool focusLost = false;
    if (!_focusRow.isEmpty()) {
        const int oldAt = _rowIndex(_focusRow);
        auto it = std::find_if(rows.cbegin(), rows.cend(), [&](const HomeRow &r) { return r.id == _focusRow; });
        if (it != rows.cend() && !it->items.isEmpty()) {
            const QStringList oldKeys = oldAt >= 0 ? itemKeys(_rows[oldAt]) : QStringList();
            const QStringList newKeys = itemKeys(*it);
            // With the same keys in the same order the focused card keeps its index, so a refresh
            // that alters only card contents requests no focus.
            if (oldKeys != newKeys) {
                const qsizetype at = columnAfterChange(oldKeys, newKeys, _remembered.value(_focusRow));
                _remembered[_focusRow] = int(at);
                focusRow = int(it - rows.cbegin());
                focusIndex = int(at);
            }
        } else {
            // The row went or lost every card: the nearest row with cards at or above its place.
            focusLost = true;
            // Starts at the old index itself, where a following row may have moved up. With the
            // focus formerly in row 2 and cards only in new rows 0 and 3, this walk settles on 0;
            // the next one looks downwards only if this found nothing. An oldAt of -1 skips this
            // walk.
            for (int i = std::min<int>(oldAt, int(rows.size()) - 1); i >= 0 && focusRow < 0; --i)
                if (!rows[i].items.isEmpty())
                    focusRow = i;
            for (int i = std::max(oldAt, 0); i < rows.size() && focusRow < 0; ++i)
                if (!rows[i].items.isEmpty())
                    focusRow = i;
            if (focusRow >= 0) {
                _focusRow = rows[focusRow].id;
                focusIndex = remembered(_focusRow);
            }
        }
    }

    _rows = std::move(rows);
    _followShownItem();
    _model->setHomeRows(_rows);
    if (noneBefore != noCards())
        emit rowsChanged();
    // Compared as views, so a difference the view does not carry, such as movieId, sends no
    // signal.
    if (HomeHeroView::of(before) != hero())
        emit heroChanged();
    if (focusRow >= 0) {
        emit focusCardRequested(focusRow, focusIndex);
    } else if (focusLost) {
        _focusRow.clear();
        emit focusTopBarRequested();
    }
}

int HomeController::_firstWithCards() const
{
    for (qsizetype i = 0; i < _rows.size(); ++i)
        if (!_rows[i].items.isEmpty())
            return int(i);
    return -1;
}

int HomeController::_rowIndex(const QString &rowId) const
{
    for (qsizetype i = 0; i < _rows.size(); ++i)
        if (_rows[i].id == rowId)
            return int(i);
    return -1;
}

const HomeItem *HomeController::_item(const QString &rowId, const QString &key) const
{
    const int r = _rowIndex(rowId);
    if (r < 0)
        return nullptr;
    for (const HomeItem &i : _rows[r].items)
        if (i.key == key)
            return &i;
    return nullptr;
}

// The hero set by the debounce wins. Without one, the first card of the first row with cards
// stands in, so the page has something to describe before a card has held the focus.
std::optional<HomeHero> HomeController::_effectiveHero() const
{
    if (_shown)
        return _shown;
    const int first = _firstWithCards();
    if (first < 0)
        return std::nullopt;
    return _rows[first].items.first().hero;
}

void HomeController::cardFocused(const QString &rowId, const QString &key)
{
    const int r = _rowIndex(rowId);
    if (r < 0 || !_open)
        return;
    const QList<HomeItem> &items = _rows[r].items;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].key == key) {
            _remembered[rowId] = int(i);
            _focusRow = rowId;
            _setHero(key, items[i].hero);
            return;
        }
}

void HomeController::rowsBlurred() { _focusRow.clear(); }

int HomeController::focusedRow() const
{
    const int r = _rowIndex(_focusRow);
    return r >= 0 && !_rows[r].items.isEmpty() ? r : -1;
}

// The stored index is clamped on reading, not rewritten: with 7 stored and 5 cards left this gives
// 4, and 7 again if the row grows back.
int HomeController::remembered(const QString &rowId) const
{
    const int r = _rowIndex(rowId);
    if (r < 0 || _rows[r].items.isEmpty())
        return 0;
    return std::clamp(_remembered.value(rowId), 0, int(_rows[r].items.size()) - 1);
}

// With cards only in rows 0 and 2, down from 0 gives 2, up from 2 gives 0, and down from 2 gives
// -2. A start outside the list counts as having left it in the direction asked.
int HomeController::rowStep(int from, bool down) const
{
    if (from < 0 || from >= _rows.size())
        return down ? -2 : -1;
    for (int i = from + (down ? 1 : -1); i >= 0 && i < _rows.size(); i += down ? 1 : -1)
        if (!_rows[i].items.isEmpty())
            return i;
    return down ? -2 : -1;
}

void HomeController::activate(const QString &rowId, const QString &key)
{
    const HomeItem *item = _item(rowId, key);
    if (!item || !_open)
        return;
    switch (item->action) {
    case HomeAction::openLive: emit openLiveRequested(item->groupKey); break;
    case HomeAction::openMovie: emit openMovieRequested(TitleRef::of(item->movie)); break;
    case HomeAction::openSeries: emit openSeriesRequested(TitleRef::of(item->series)); break;
    case HomeAction::resumeMovie:
        // Without an open account there is nothing to play.
        if (_session && _session->list().client())
            emit openPlayerRequested(resumeRequest(*_session->list().client(), item->entry, item->movie));
        break;
    }
}

// The hero passed in may live in _rows, which a refresh can replace during the delay, so the
// lambda holds copies. When it fires, cached details are merged at once; a movie without an entry
// is shown as it is and its details are requested.
void HomeController::_setHero(const QString &key, const HomeHero &hero)
{
    _heroTimer.start(delays.hero, this, [this, key, hero] {
        if (!_open)
            return;
        const auto cached = hero.movieId.isEmpty() ? _details.constEnd() : _details.constFind(hero.movieId);
        const std::optional<HomeHero> before = _effectiveHero();
        _shown = cached != _details.constEnd() ? hero.withInfo(cached->first, cached->second) : hero;
        _shownKey = key;
        if (HomeHeroView::of(before) != this->hero())
            emit heroChanged();
        if (!hero.movieId.isEmpty() && cached == _details.constEnd())
            _loadVodInfo(hero.movieId);
    });
}

void HomeController::_followShownItem()
{
    // A hero left on show after its card changed would describe what is no longer there: the progress
    // of a position that was erased, or of one saved since.
    if (!_shown)
        return;
    for (const HomeRow &row : std::as_const(_rows))
        for (const HomeItem &item : row.items)
            if (item.key == _shownKey) {
                // The item's fresh hero lacks the fetched backdrop and plot, so they are merged
                // again from the cache; otherwise each refresh would drop them.
                const auto cached = item.hero.movieId.isEmpty() ? _details.constEnd()
                                                                : _details.constFind(item.hero.movieId);
                _shown = cached != _details.constEnd() ? item.hero.withInfo(cached->first, cached->second) : item.hero;
                return;
            }
    _shown.reset();
    _shownKey.clear();
}

// The id is taken by value and the client copied below, because both are used across the co_await,
// when the caller's argument or the session's client may be gone.
QCoro::Task<void> HomeController::_loadVodInfo(QString movieId)
{
    if (!_session || !_session->list().client() || _inFlight.contains(movieId))
        co_return;
    // One request per movie at a time: a second wish for it waits for the first answer.
    _inFlight.insert(movieId);
    ++_requests;
    const std::weak_ptr<bool> alive = _alive;
    const XtreamClient client = *_session->list().client();
    auto call = fetchMovieInfo(client, movieId);
    const XtreamResult<std::optional<MovieInfo>> r = co_await call;
    // This check must come before any member is touched: the controller owns _alive, so the weak
    // pointer expires with it.
    if (alive.expired())
        co_return;
    ++_answers;
    if (!_open)
        co_return;
    _inFlight.remove(movieId);
    if (!r.ok())
        co_return;  // not kept: the next hero of this movie asks again
    // A successful answer without info is stored as an empty pair, so the next hero of this movie
    // finds an entry and does not ask again.
    const MovieInfo info = r.value.value_or(MovieInfo());
    _details.insert(movieId, {info.backdrop, info.plot});
    // The hero on show now, not the one of the request's start: another card of the same movie may
    // have taken its place meanwhile.
    if (_shown && _shown->movieId == movieId) {
        const HomeHeroView before = hero();
        _shown = _shown->withInfo(info.backdrop, info.plot);
        if (before != hero())
            emit heroChanged();
    }
}

void HomeController::startMessages()
{
    if (_messagesStarted)
        return;
    _messagesStarted = true;
    _nextMessage();
}

// _messageFlag stays up from taking a message until messageClosed(), the delay included, so a call
// in between takes no second one.
void HomeController::_nextMessage()
{
    if (_messageFlag || !_open || !_session)
        return;
    const std::optional<PanelMessage> m = _session->nextMessage();
    if (!m)
        return;
    _messageFlag = true;
    _message = m;
    _messageTimer.start(delays.firstMessage, this, [this] {
        if (!_open || !_message || !_session)
            return;
        const QString lang = _session->lang();
        HomeMessageView v;
        v.title = _message->titleFor(lang);
        v.body = _message->bodyFor(lang);
        v.warning = _message->warning;
        emit messageRequested(v);
    });
}

// The flag has to be down before the timer fires, or _nextMessage() would return at once and the
// chain of messages would end.
void HomeController::messageClosed()
{
    if (!_message || !_session)
        return;
    _session->closeMessage(*_message);
    _message.reset();
    _messageFlag = false;
    _messageTimer.start(delays.nextMessage, this, [this] { _nextMessage(); });
}

// The destructor calls this too, and a second call does nothing. An answer that lands after
// closing is still counted if the controller lives, but changes neither cache nor hero.
void HomeController::close()
{
    if (!_open)
        return;
    _open = false;
    _heroTimer.stop();
    _messageTimer.stop();
    _watch.stop();
}
