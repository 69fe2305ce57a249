/*
 * Builds the live screen's channel and category lists from the session, and turns focus, keys and
 * typing into selection, previews and play requests. A change of selection sets _selected and
 * calls _refresh, which recomputes _shown, fills both models, tells the supervisor the first
 * channel and then announces the change. Four timers delay the search, the info panel, category
 * selection by focus, and the preview; their callbacks run later, so the closed or changed screen
 * is mostly checked again when they fire. Playing itself is left to the controller, whose playing
 * channel comes first in describedGroup.
 */
#include "ui/screens/live/live_browser.h"

#include "app/session/app_session.h"
#include "core/catalog/titles.h"
#include "ui/content/content_rules.h"
#include "ui/pin/pin_dialogs.h"
#include "ui/screens/live/live_controller.h"
#include "ui/strings/tav_strings.h"

#include <QCoroTask>

namespace {

const QString &kRecent = CategoryColumnModel::recentKey;
const QString &kFav = CategoryColumnModel::favouritesKey;
const QString &kSearch = CategoryColumnModel::searchKey;
const QString kLive = QStringLiteral("live");
constexpr int kSearchCap = 300;

}  // namespace

// The controller makes its browser inside its own initialiser list, so this constructor only
// stores the pointer; the screen's members are first read when the callback below runs.
LiveBrowser::LiveBrowser(LiveController *screen)
    : QObject(screen), _screen(screen), _channelsModel(new LiveChannelsModel(this)),
      _catsModel(new CategoryColumnModel(this))
{
    _channelsModel->setNow([this](const LiveGroup &g) -> std::pair<QString, double> {
        if (!_screen->epgFetcher())
            return {};
        // One reading of the clock serves both the lookup and the progress, so a programme is not
        // picked at one instant and measured at another.
        const QDateTime at = _screen->clock()->now();
        const EpgNowNext nn = nowAndNext(_screen->guide(g), at);
        if (!nn.now)
            return {};
        return {nn.now->title, nn.now->progress(at)};
    });
}

void LiveBrowser::setClock(Clock *clock)
{
    // The delays follow the controller's clock. A timer left out here would keep running on its
    // former clock after setDeps.
    for (ClockTimer *t : {&_debounce, &_focusInfo, &_dwell, &_rest})
        t->setClock(clock);
}

void LiveBrowser::stop()
{
    // Also reached from the controller's destructor through close, while the browser still exists
    // as its child. A new timer belongs in this list, or it could act on a closed screen.
    for (ClockTimer *t : {&_debounce, &_focusInfo, &_dwell, &_rest})
        t->stop();
}

bool LiveBrowser::_isOpen() const { return _screen->isOpen(); }

// --- Lists -------------------------------------------------------------------------------------------

const BrowseRules &LiveBrowser::_rules()
{
    // The adult rule asks for one category per channel; a search walks thousands of channels. The live
    // lists never drop a recent or favourite channel of a hidden category, so these rules hide nothing.
    AppSession *s = _screen->session();
    const auto cats = s && s->list().catalog() ? s->list().catalog()->liveCats() : nullptr;
    // The rules are rebuilt only when the catalog hands out another list object; the address is
    // compared and never followed.
    if (cats.get() != _rulesFor) {
        _rulesFor = cats.get();
        _browse = browseRules(cats ? *cats : QList<Category>(), {}, false);
    }
    // The lock can change while the category list stays the same, so it is read on each call,
    // outside the cache. With no session it counts as locked.
    _browse.unlocked = s && s->library().adultUnlocked();
    return _browse;
}

bool LiveBrowser::allowed(const LiveGroup &group) { return _allowed(group); }

bool LiveBrowser::allowed(const LiveVariant &variant)
{
    // Without a session or a stream there is no category to judge, so the rule lets the source
    // pass.
    if (!_screen->session() || !variant.stream)
        return true;
    return browseAllowed(_rules(), variant.stream->categoryId);
}

bool LiveBrowser::_allowed(const LiveGroup &group)
{
    if (!_screen->session() || !group.first)
        return true;
    // The first stream's category stands for the whole group. A single source can sit in another
    // category, which is why the variant overload judges it by its own stream.
    return browseAllowed(_rules(), group.first->categoryId);
}

QList<LiveGroupPtr> LiveBrowser::_byIds(const QStringList &ids, const LiveBuild &build)
{
    // An id that the current build does not know looks up as null. The last function gives the
    // group's address as its identity, since several stream ids may lead to one group.
    return entriesByIds(
        ids, [&](const QString &id) { return build.byId.value(id); }, [this](const LiveGroupPtr &g) { return _allowed(*g); },
        [](const LiveGroupPtr &g) { return static_cast<const void *>(g.get()); });
}

QList<LiveGroupPtr> LiveBrowser::_channels(const QString &key)
{
    // This check also covers the session: hasCatalog is false without one, so s is not null below.
    if (!_screen->hasCatalog())
        return {};
    AppSession *s = _screen->session();
    const LiveBuildPtr build = s->liveBuild();
    if (!build)
        return {};
    if (key == kRecent) {
        // The stored recents are read once and later plays are appended, so playing a channel does
        // not reorder the rows under the focus. With A and B stored, playing B changes nothing and
        // playing C gives A, B, C.
        if (!_recentIds)
            _recentIds = s->library().recentsLive();
        return _byIds(*_recentIds + _played, *build);
    }
    if (key == kFav)
        return _byIds(s->library().favorites(kLive), *build);
    if (key == kSearch) {
        const QString q = foldText(_query);
        QList<LiveGroupPtr> out;
        // A query that folds to nothing lists no channels rather than matching all of them.
        if (q.isEmpty())
            return out;
        // Search leaves out hidden categories, unlike recents and favourites, which keep a channel
        // whose category is hidden.
        const QStringList hidden = s->library().hiddenCategories(kLive);
        const QSet<QString> hiddenSet(hidden.begin(), hidden.end());
        for (qsizetype c = 0; c < build->byCategory.size(); ++c) {
            if (hiddenSet.contains(build->byCategory.keyAt(c)))
                continue;
            // The same list goes into each call, so matches from several categories add up in it.
            // A true result ends the walk before the remaining categories.
            if (appendFoldedMatches(
                    out, q, build->byCategory.valueAt(c), [](const LiveGroupPtr &g) { return g->title; },
                    [this](const LiveGroupPtr &g) { return g && _allowed(*g); }, kSearchCap))
                break;
        }
        return out;
    }
    // A locked adult category lists nothing, whoever selected it.
    if (browseKeyIsAdult(_rules(), key) && !_rules().unlocked)
        return {};
    return build->byCategory.value(key);
}

QList<Category> LiveBrowser::_cats() const
{
    AppSession *s = _screen->session();
    if (!_screen->hasCatalog() || !s->list().catalog()->liveCats())
        return {};
    return visibleCategories(*s->list().catalog()->liveCats(), s->library().hiddenCategories(kLive));
}

// Takes the recents when they hold a channel, else the first visible category that has channels
// and no adult name. If neither exists it still returns the recents key, so _selected is not left
// empty once a catalog is there.
QString LiveBrowser::_initialCat()
{
    if (!_channels(kRecent).isEmpty())
        return kRecent;
    const LiveBuildPtr build = _screen->hasCatalog() ? _screen->session()->liveBuild() : nullptr;
    if (build)
        for (const Category &c : _cats())
            if (!isAdultName(c.name) && !build->byCategory.value(c.id).isEmpty())
                return c.id;
    return kRecent;
}

QString LiveBrowser::categoryName() const
{
    // Keys with a leading # are the built-in lists and have no category name. A real category
    // missing from _cats, such as a hidden one, also ends with an empty name.
    if (_selected.startsWith(QLatin1Char('#')))
        return {};
    for (const Category &c : _cats())
        if (c.id == _selected)
            return c.name;
    return {};
}

void LiveBrowser::setCatFilter(const QString &text)
{
    if (text == _catFilter)
        return;
    _catFilter = text;
    // Only the category column depends on the filter, but the full refresh also emits listChanged,
    // the signal catFilter notifies with.
    _refresh();
}

QString LiveBrowser::listTitle() const
{
    if (_selected == kSearch)
        return Strings::tr(QStringLiteral("results_for"), {{QStringLiteral("q"), _query}});
    if (CategoryColumnModel::isFixed(_selected))
        return CategoryColumnModel::fixedLabel(_selected);
    return categoryName();
}

QString LiveBrowser::emptyText() const
{
    return _selected == kSearch ? Strings::tr(QStringLiteral("no_results"), {{QStringLiteral("q"), _query}})
                                : Strings::tr(QStringLiteral("empty_category"));
}

QString LiveBrowser::countText() const
{
    // Counts what is shown, so a search reports the matches kept under its cap. Zero takes the
    // plural text.
    const int n = int(_shown.size());
    return n == 1 ? Strings::tr(QStringLiteral("channel_count_1"))
                  : Strings::tr(QStringLiteral("channels_count"), {{QStringLiteral("n"), n}});
}

bool LiveBrowser::categoryTakesFocus() const
{
    return _screen->groupKey().isEmpty() && !_categoryChosen && _selected != kFav;
}

void LiveBrowser::refresh() { _refresh(); }

void LiveBrowser::_refresh(bool announce)
{
    LiveSupervisor *sup = _screen->supervisor();
    // Without a catalog both models are emptied and the supervisor loses its first channel, so
    // nothing points at old groups. _selected stays, and the same list comes back with the next
    // catalog.
    if (!_screen->hasCatalog()) {
        _shown.clear();
        _channelsModel->setGroups({}, true);
        if (sup)
            sup->setFirstShown(nullptr);
        _catsModel->setEntries({});
        if (announce) {
            emit listChanged();
            emit describedChanged();
            emit guideChanged();
        }
        return;
    }
    const QList<Category> cats = _cats();
    if (_selected.isEmpty())
        _selected = _initialCat();
    _shown = _channels(_selected);

    _refreshCats(cats);

    // Favourites and the playing key go in before the groups, so rows made by setGroups can
    // already carry their marks.
    _channelsModel->setFavorites(_favoriteIds());
    _channelsModel->setPlayingKey(_screen->playingKey());
    // The flag tells the model whether this is another list or a redraw of the same one: a
    // favourite toggled while "#fav" is shown passes false, moving from "#recent" to "#fav" passes
    // true. _shownKey must change only after this comparison.
    _channelsModel->setGroups(_shown, _selected != _shownKey);
    _shownKey = _selected;
    if (sup)
        sup->setFirstShown(_shown.value(0));

    // The described channel may have changed with the list, so its programmes are requested before
    // the view is told to read them.
    _wantDescribed();
    if (announce) {
        emit listChanged();
        emit describedChanged();
        emit guideChanged();
    }
}

void LiveBrowser::_refreshCats(const QList<Category> &cats)
{
    const LiveBuildPtr build = _screen->session()->liveBuild();
    QList<CategoryColumnEntry> items;
    const QString filter = foldText(_catFilter);
    // The two built-in entries appear only while no filter is typed; a filter searches category
    // names alone.
    if (_catFilter.isEmpty()) {
        items.append(CategoryColumnModel::recent(int(_channels(kRecent).size())));
        items.append(CategoryColumnModel::favourites(int(_channels(kFav).size())));
    }
    // These counts come straight from the build, so a locked adult category keeps its number in
    // the column although _channels lists nothing for it. The two counts above go through
    // _channels and follow the lock.
    for (const Category &c : cats)
        if (filter.isEmpty() || foldText(c.name).contains(filter))
            items.append({c.id, c.name, build ? int(build->byCategory.value(c.id).size()) : 0, isAdultName(c.name)});
    _catsModel->setEntries(std::move(items));
    _catsModel->setSelected(_selected);
}

LiveGroupPtr LiveBrowser::describedGroup() const
{
    const LiveGroupPtr p = _screen->playing();
    // The playing channel wins, then the one the focus rested on, then the first shown. The info
    // panel, the guide priority and toggleFavorite share this choice, so a new order would also
    // change which channel the favourite action affects.
    return p ? p : _focused ? _focused : _shown.isEmpty() ? nullptr : _shown.first();
}

LiveChannelView LiveBrowser::described() const
{
    const LiveGroupPtr g = describedGroup();
    return liveChannelView(g, g && _screen->isFavorite(*g));
}

LiveGuideView LiveBrowser::guide() const
{
    const LiveGroupPtr g = describedGroup();
    return g ? _screen->guideView(*g, _screen->breakpoints().upNext ? 3 : 1) : LiveGuideView();
}

void LiveBrowser::_wantDescribed()
{
    const LiveGroupPtr g = describedGroup();
    // Set even for null, which clears the priority of a channel that is no longer described.
    _screen->setEpgPriority(g);
    if (g)
        _screen->wantEpg(*g);
}

QSet<QString> LiveBrowser::_favoriteIds() const
{
    AppSession *s = _screen->session();
    if (!s)
        return {};
    const QStringList f = s->library().favorites(kLive);
    return QSet<QString>(f.begin(), f.end());
}

void LiveBrowser::playingChanged()
{
    _wantDescribed();
    _channelsModel->setPlayingKey(_screen->playingKey());
    emit describedChanged();
    emit guideChanged();
}

// Before the fetcher exists only the row's key is remembered, and guideFetcherAttached asks for it
// later. Rows made while the screen is closed are ignored.
void LiveBrowser::rowShown(int row)
{
    const LiveGroupPtr g = _channelsModel->at(row);
    if (!g || !_isOpen())
        return;
    if (_screen->epgFetcher())
        _screen->wantEpg(*g);
    else
        _rowsMade.insert(g->key);
}

void LiveBrowser::guideFetcherAttached()
{
    // Rows made before the fetcher existed ask for their programmes now, or they would wait for a focus.
    if (_rowsMade.isEmpty())
        return;
    // Walks the current rows rather than the remembered keys, so a row from a list that has since
    // been replaced requests nothing.
    for (const LiveGroupPtr &g : _channelsModel->groups())
        if (g && _rowsMade.contains(g->key))
            _screen->wantEpg(*g);
    _rowsMade.clear();
    _wantDescribed();
}

// --- Focus and keys ----------------------------------------------------------------------------------

void LiveBrowser::focusCat(const QString &key, bool adult)
{
    // Stopped before the adult check: moving from an ordinary category onto an adult one must not
    // let the first be selected a moment later.
    _dwell.stop();
    if (adult || browseKeyIsAdult(_rules(), key))
        return;  // an adult category is never selected by focus alone
    // Kept so that catsRight can select this category at once instead of waiting for the dwell to
    // end.
    _pendingCat = key;
    _dwell.start(_screen->delays.dwell, this, [this, key] { selectCat(key, false); });
}

// A QCoro task runs as soon as it is called, so an ordinary category is already selected when this
// returns. One that needs the PIN finishes later, and callers must not count on the new list.
void LiveBrowser::selectCat(const QString &key, bool adult) { _selectCat(key, adult); }

// The key is taken by value because the coroutine can outlive the caller's string while the PIN
// dialog is up.
QCoro::Task<void> LiveBrowser::_selectCat(QString key, bool adult)
{
    _dwell.stop();
    if (key == _selected)
        co_return;
    if (adult || browseKeyIsAdult(_rules(), key)) {
        AppSession *s = _screen->session();
        if (!s)
            co_return;
        QPointer<LiveBrowser> self(this);
        // The PIN dialog over the screen's navigator unless one was given (tests).
        ShowPinDialog show = _screen->deps().showPin ? _screen->deps().showPin : PinDialogs::showOver(_screen->parent());
        auto asking = askParentalPin(s, std::move(show));
        const bool ok = co_await std::move(asking);
        // The browser may be gone or the screen closed after the wait. self has to be tested
        // first, since _isOpen reads a member.
        if (!self || !ok || !_isOpen())
            co_return;
    }
    if (!_isOpen())
        co_return;
    _selected = key;
    _categoryChosen = true;
    _refresh();
}

void LiveBrowser::openCategory(const QString &id)
{
    // Opened for a channel, never through the PIN: a locked adult category stays closed.
    if (browseKeyIsAdult(_rules(), id) && !_rules().unlocked)
        return;
    _selected = id;
    _categoryChosen = true;
    _refresh();
}

bool LiveBrowser::catsKey(int key, int row)
{
    if (key == Qt::Key_Right)
        return catsRight();
    // Held Down at the column's end stays there rather than running into the channel list.
    if (key == Qt::Key_Down)
        return row >= _catsModel->count() - 1;
    return false;
}

bool LiveBrowser::catsRight()
{
    // Right pressed before the dwell ended: the category is selected now, and the focus waits a
    // frame so the new rows can exist. _shown is read again then and may be empty.
    if (_dwell.isActive() && !_pendingCat.isEmpty()) {
        const QString key = _pendingCat;
        selectCat(key, false);
        _screen->afterFrame([this] {
            if (!_shown.isEmpty())
                focusRow(_shown.first());
        });
        return true;
    }
    if (_shown.isEmpty())
        return false;
    const LiveGroupPtr playing = _screen->playing();
    const bool playingShown = playing && _channelsModel->rowOf(playing->key) >= 0;
    focusRow(playingShown ? playing : _shown.first());
    return true;
}

// Gives -1 when the selection has no entry in the column: during a search, which has none, or when
// the filter leaves the selected category out.
int LiveBrowser::channelsLeft() const { return _catsModel->rowOf(_selected); }

bool LiveBrowser::leftFromRow()
{
    const int row = channelsLeft();
    if (row < 0)
        return false;
    emit focusCatRequested(row);
    return true;
}

bool LiveBrowser::rowKey(int key, int row)
{
    if (key == Qt::Key_Left)
        return leftFromRow();
    // The list's last row keeps the focus on Down: nothing below it is a channel to land on.
    if (key == Qt::Key_Down)
        return row >= _channelsModel->count() - 1;
    return false;
}

bool LiveBrowser::pillKey(int key, bool first)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        return true;
    if (key == Qt::Key_Left && first) {
        // Back to the list, onto the channel that plays (or the first), never a neighbour by geometry.
        const LiveGroupPtr playing = _screen->playing();
        if (playing && _channelsModel->rowOf(playing->key) >= 0)
            focusRow(playing);
        else if (!_shown.isEmpty())
            focusRow(_shown.first());
        else
            focusSomething();
        return true;
    }
    return false;
}

bool LiveBrowser::searchBack(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    // Typing may not have been searched yet; running it now makes the focus land on results for
    // the current text, not the previous one.
    if (_debounce.isActive())
        runSearch(_searchText);
    emit focusResultsRequested();
    return true;
}

void LiveBrowser::channelEdited(const QString &text)
{
    _searchText = text;
    // Each edit starts the delay again, so typing "new" quickly searches once, for "new", rather
    // than for each letter.
    _debounce.start(_screen->delays.searchDebounce, this, [this] { runSearch(_searchText); });
}

void LiveBrowser::runSearch(const QString &text)
{
    _debounce.stop();
    _searchText = text;
    _query = text.trimmed();
    // Clearing the text leaves the search list for the recents, but a category selected in the
    // meantime stays. The search key is therefore not kept with an empty query.
    if (!_query.isEmpty())
        _selected = kSearch;
    else if (_selected == kSearch)
        _selected = kRecent;
    _refresh();
}

void LiveBrowser::rowFocused(int row)
{
    const LiveGroupPtr g = _channelsModel->at(row);
    if (!g)
        return;
    // Must be set before the preview timer starts, because that timer compares it with its own
    // group when it fires.
    _focusedRowKey = g->key;
    _previewOnStop(g);
    _focusInfo.start(_screen->delays.focusInfo, this, [this, g] {
        // While something plays, the panel describes that channel, so resting on another row does
        // not replace it.
        if (!_isOpen() || _screen->playing())
            return;
        _focused = g;
        _wantDescribed();
        emit describedChanged();
        emit guideChanged();
    });
}

void LiveBrowser::rowBlurred(int row)
{
    // The next row's focus may arrive before this blur; comparing keys keeps a late blur from
    // clearing the new row.
    if (_channelsModel->keyAt(row) == _focusedRowKey)
        _focusedRowKey.clear();
}

void LiveBrowser::_previewOnStop(const LiveGroupPtr &group)
{
    // The earlier row's preview is dropped even when no new one may start.
    _rest.stop();
    if (!_screen->remote() || _screen->overlay()->fullScreen())
        return;
    _rest.start(_screen->delays.focusRest, this, [this, group] {
        const LiveGroupPtr playing = _screen->playing();
        // The screen may have closed, gone full screen, been covered or started this channel
        // during the rest, so the conditions are tested again when the timer fires.
        if (!_isOpen() || _screen->overlay()->fullScreen() || _screen->covered() || (playing && playing->key == group->key))
            return;
        if (_focusedRowKey == group->key)
            _screen->_play(group);
    });
}

// A preview still waiting would otherwise replace the channel that is just starting.
void LiveBrowser::playStarting() { _rest.stop(); }

void LiveBrowser::activateChannel(int row)
{
    if (const LiveGroupPtr g = _channelsModel->at(row))
        _activateChannel(g);
}

void LiveBrowser::_activateChannel(const LiveGroupPtr &group)
{
    const LiveGroupPtr playing = _screen->playing();
    // The first press plays the channel and a press on the one already playing enters full screen.
    // After a failure the press plays it again.
    if (!playing || playing->key != group->key || _screen->failed())
        _screen->_play(group);
    else
        _screen->overlay()->enterFull();
}

void LiveBrowser::focusRow(const LiveGroupPtr &group)
{
    if (!_isOpen())
        return;
    // A null group or one missing from the shown list falls back to the general focus request, so
    // the focus is not lost.
    const int row = group ? _channelsModel->rowOf(group->key) : -1;
    if (row >= 0)
        emit focusRowRequested(row);
    else
        emit focusSomethingRequested();
}

void LiveBrowser::focusSomething()
{
    if (_isOpen())
        emit focusSomethingRequested();
}

void LiveBrowser::toggleFavorite()
{
    const LiveGroupPtr g = describedGroup();
    AppSession *s = _screen->session();
    if (!g || !g->first || !s)
        return;
    // Nothing is refreshed here: the library's favouritesChanged signal makes the controller
    // redraw. The first stream's id is stored, the same one isFavorite looks up.
    s->library().toggleFavorite(kLive, g->first->id);
}

void LiveBrowser::channelPlayed(const QString &id)
{
    if ((_recentIds && _recentIds->contains(id)) || _played.contains(id))
        return;
    _played.append(id);
    // The recent list grew: its count in the category column, and its rows when it is shown.
    if (!_screen->hasCatalog())
        return;
    // With another list shown only the column's count needs updating, so the channel rows are left
    // alone.
    if (_selected == kRecent)
        _refresh();
    else
        _refreshCats(_cats());
}
