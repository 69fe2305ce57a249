/*
 * Runs a browsing page for movies or series: a category column, a grid of titles, search, a filter
 * and a sort order. A new category, query, order or kind ends in _refresh, which reads the catalog
 * and preferences again, fills both models and then settles what the body shows. A filter change
 * takes the shorter way through _applyFilter, which narrows the selection _refresh left in
 * _selected. PIN questions, people searches and retries are coroutines that may resume after the
 * page has closed or gone, so each checks that before touching members. close() clears _open,
 * which the drawing and selecting paths test first.
 */
#include "ui/screens/vod/vod_controller.h"

#include "ui/content/browse_rules.h"

#include "app/session/app_session.h"
#include "core/catalog/list_sync.h"
#include "ui/content/content_rules.h"
#include "ui/pin/pin_dialogs.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

VodController::VodController(QObject *parent)
    : QObject(parent), _clock(Clock::system()), _column(new CategoryColumnModel(this)), _grid(new VodGridModel(this))
{
    connect(&_watch, &SessionWatch::changed, this, &VodController::refresh);
    connect(Strings::changes(), &StringsCore::langChanged, this, &VodController::refresh);
    // The first drawing happens here, whatever kind the page sets afterwards.
    setDeps({});
}

VodController::~VodController() { close(); }

// Dependencies left empty fall back to the system clock and the session of SessionFace. Both
// timers take the same clock, so a given clock governs the dwell and the search delay together.
void VodController::setDeps(VodDeps deps)
{
    _deps = std::move(deps);
    _clock = _deps.clock ? _deps.clock : Clock::system();
    _dwell.setClock(_clock);
    _debounce.setClock(_clock);
    _setSession(_deps.session ? _deps.session : SessionFace::instance()->session());
}

void VodController::setKind(const QString &kind)
{
    // Setting the current kind again returns before the reset below, so the chosen category, query
    // and filter survive it.
    const VodKind &k = vodKind(kind);
    if (k.kind == _kind.kind)
        return;
    _kind = k;
    // An empty key makes _refresh choose the starting category for the new kind.
    _key.clear();
    _picked = false;
    _query.clear();
    _filter.clear();
    _credits = PersonCredits();
    // Makes a people search still under way for the previous kind discard its answer when it
    // resumes.
    ++_generation;
    _dwell.stop();
    _debounce.stop();
    emit kindChanged();
    emit filterCleared();
    _refresh(true);
}

void VodController::_setSession(AppSession *session)
{
    _session = session;
    _watch.setSession(_session,
                      SessionWatch::History | SessionWatch::Favourites | SessionWatch::Hidden | SessionWatch::Unlock);
    _refresh(false);
}


VodPrefs VodController::_prefs() const
{
    // Without a session the defaults of VodPrefs stand.
    VodPrefs p;
    if (!_session)
        return p;
    p.hidden = _session->library().hiddenCategories(_kind.kind);
    p.favourites = _session->library().favorites(_kind.kind);
    p.history = _session->library().history();
    p.unlocked = _session->library().adultUnlocked();
    p.order = _session->prefs.catalogOrder(_kind.kind);
    return p;
}

// top tells a new selection from a redraw of the same one. With true the grid returns to its start
// and the focused title is forgotten; with false the focus is carried over to wherever that title
// now stands.
void VodController::_refresh(bool top)
{
    if (!_open)
        return;
    _watch.followCatalog();
    Catalog *cat = _session ? _session->list().catalog().get() : nullptr;
    if (!cat) {
        // No open list: the page draws nothing.
        const bool was = _hasCatalog;
        // The key, query and filter are kept, so the same selection comes back once a catalog is
        // open again. viewChanged is sent only on the step from having a catalog to having none,
        // not on each refresh without one.
        _hasCatalog = false;
        _ordered.reset();
        _selected.clear();
        _column->setEntries({});
        _grid->setEntries(VodList(), {});
        if (was)
            emit viewChanged();
        return;
    }
    _hasCatalog = true;
    const VodList list(*cat, _kind.movies);
    const VodPrefs prefs = _prefs();
    const SharedList<Category> cats = _kind.movies ? cat->vodCats() : cat->seriesCats();
    _cats = cats ? *cats : QList<Category>();
    _visible = vodVisibleCategories(_cats, prefs.hidden);
    // The kind's entries and indexes are the catalog's, made off the GUI thread: until they land the page
    // shows its loading line.
    _ordered = vodOrderedOf(*cat, _kind.movies, prefs.order);
    // The initial choice needs the ordered entries, so the key stays empty until they land. Once
    // set, it is not replaced here by later refreshes.
    if (_key.isEmpty() && _ordered)
        _key = _browse.initial(*_ordered, _cats, prefs);
    _loading = !_ordered || cat->pending.contains(_kind.part);
    _failed = _ordered && cat->failed.contains(_kind.part);

    // The recent and favourites rows lead the column even when no category is visible.
    QList<CategoryColumnEntry> entries{CategoryColumnModel::recent(0), CategoryColumnModel::favourites(0)};
    for (const Category &c : _visible)
        entries.append({c.id, c.name, 0, isAdultName(c.name)});
    _column->setEntries(std::move(entries));
    _column->setSelected(_key);

    _selected = _ordered ? _browse.shown(*_ordered, _cats, prefs, _key, _query, _credits, QString()) : std::vector<int>();
    _headerTitle = vodHeaderTitle(_key, _query, _visible);

    QSet<QString> favourites(prefs.favourites.cbegin(), prefs.favourites.cend());
    QHash<QString, double> progress;
    for (const WatchEntry &e : prefs.history) {
        if (e.kind != _kind.historyKind)
            continue;
        // Episodes are gathered under their series' id, so a series card has one progress value
        // rather than one per episode.
        const QString &id = _kind.movies ? e.id : e.seriesId;
        // The newest entry of an item decides; one without a known duration shows no bar.
        if (progress.contains(id) || e.durMs <= 0)
            continue;
        progress.insert(id, e.progress());
    }
    _grid->setMarks(std::move(favourites), std::move(progress));

    const bool changed = _grid->setEntries(list, _browse.filtered(list, _selected, _filter));
    _updateBody();
    emit viewChanged();
    if (top) {
        _focusedKey.clear();
        emit gridTopRequested();
    } else if (changed && !_focusedKey.isEmpty()) {
        // The same selection drawn anew while a card held the focus: the same title keeps it.
        const auto &rows = _grid->positions();
        // If the focused title moved from row 5 to row 2, the focus is requested for 2. If it is
        // no longer in the grid, row stays -1 and the first card takes the focus; an empty grid
        // gets no request.
        int row = -1;
        for (size_t i = 0; i < rows.size() && row < 0; ++i)
            if (list.id(rows[i]) == _focusedKey)
                row = int(i);
        if (_grid->count() > 0)
            emit focusCardRequested(row >= 0 ? row : 0);
    }
}

void VodController::_applyFilter()
{
    if (!_hasCatalog || !_ordered)
        return;
    // Starts from the unfiltered _selected each time, so shortening the filter brings titles back.
    // The categories and the search are not evaluated again.
    const bool changed = _grid->setEntries(_ordered->list, _browse.filtered(_ordered->list, _selected, _filter));
    _updateBody();
    emit viewChanged();
    // Other titles: the grid starts at its top.
    if (changed)
        emit gridTopRequested();
}

void VodController::_updateBody()
{
    // Entries still being made: whatever the selection, nothing can be told yet.
    if (_hasCatalog && !_ordered) {
        _body = Body::Loading;
        return;
    }
    // Reads the grid's count, so the callers fill the grid first; called earlier, it would judge
    // the previous selection.
    switch (vodBody(_grid->count(), _loading, _failed, _key, _filter)) {
    case VodBody::grid: _body = Body::Grid; break;
    case VodBody::loading: _body = Body::Loading; break;
    case VodBody::failure: _body = Body::Failure; break;
    case VodBody::empty: _body = Body::Empty; break;
    case VodBody::noResults: _body = Body::NoResults; break;
    }
}

QString VodController::pageTitle() const { return Strings::tr(_kind.titleKey); }
QString VodController::searchHint() const { return Strings::tr(_kind.hintKey); }
QString VodController::countText() const { return vodCountText(_kind, _grid->count()); }

QString VodController::orderLabel() const
{
    const CatalogOrder order = _session ? _session->prefs.catalogOrder(_kind.kind) : CatalogOrder::newest;
    return Strings::tr(CatalogOrderX::labelKey(order));
}

QVariantList VodController::orderOptions() const
{
    const CatalogOrder current = _session ? _session->prefs.catalogOrder(_kind.kind) : CatalogOrder::newest;
    QVariantList out;
    // These names come back through orderChosen, which accepts just these three; a new order has
    // to be added in both places.
    for (const CatalogOrder o : {CatalogOrder::newest, CatalogOrder::oldest, CatalogOrder::alphabetical})
        out.append(QVariantMap{{QStringLiteral("name"), CatalogOrderX::name(o)},
                               {QStringLiteral("label"), Strings::tr(CatalogOrderX::labelKey(o))},
                               {QStringLiteral("current"), o == current}});
    return out;
}

QString VodController::bodyText() const
{
    // Loading and Failure have no text of their own here, so they are passed on as grid.
    const VodBody b = _body == Body::Empty ? VodBody::empty : _body == Body::NoResults ? VodBody::noResults : VodBody::grid;
    return vodBodyText(b, _query, _filter);
}

QString VodController::failureTitle() const { return Strings::tr(_kind.failureKey); }

bool VodController::retryBusy() const
{
    // A given partBusy replaces the session's answer entirely. Without one, a missing session or
    // sync counts as not busy.
    if (_deps.partBusy)
        return _deps.partBusy(_kind.part);
    return _session && _session->sync && _session->sync->partBusy(_kind.part);
}

// Judges by all categories of the kind, not only the visible ones, so hiding a category doesn't
// change whether its key counts as adult.
bool VodController::_adultKey(const QString &key) const { return browseKeyIsAdult(browseRules(_cats, {}, false), key); }

ShowPinDialog VodController::_pin()
{
    // The PIN dialog over the page's navigator unless one was given (tests).
    return _deps.showPin ? _deps.showPin : PinDialogs::showOver(parent());
}

// Moving through the column selects a row only after the focus has rested on it for delays.dwell;
// each move cancels the row before. Adult rows never start the wait, so passing over one doesn't
// open the PIN question. They have to be selected explicitly.
void VodController::focusCategory(const QString &key, bool adult)
{
    _dwell.stop();
    _focusedKey.clear();
    _pendingKey.clear();
    if (adult || !_open || _adultKey(key))
        return;
    _pendingKey = key;
    _dwell.start(delays.dwell, this, [this, key] { _select(key, false); });
}

QCoro::Task<void> VodController::_select(QString key, bool adult)
{
    _dwell.stop();
    _pendingKey.clear();
    // Comes before the PIN step, so choosing the category already shown asks nothing.
    if (key == _key)
        co_return;
    if (adult || _adultKey(key)) {
        if (!_session)
            co_return;
        // The coroutine can outlive the controller while the dialog is open. The weak pointer is a
        // local of the coroutine and is tested first after the wait, because reading _open on a
        // destroyed controller would be invalid.
        const std::weak_ptr<bool> alive = _alive;
        auto asking = askParentalPin(_session, _pin());
        const bool ok = co_await std::move(asking);
        if (alive.expired() || !ok || !_open)
            co_return;
    }
    if (!_open)
        co_return;
    _key = key;
    _picked = true;
    _filter.clear();
    emit filterCleared();
    _refresh(true);
}

bool VodController::columnRight()
{
    // A row resting under the dwell is what the viewer looks at: it is selected before the grid is entered.
    if (_dwell.isActive() && !_pendingKey.isEmpty())
        _select(_pendingKey, false);
    // focusCategory stores no adult key, so the selection above normally finishes without waiting,
    // and this count is already that of the new category.
    return _grid->count() > 0;
}

void VodController::searchEdited(const QString &text)
{
    _debounce.start(delays.search, this, [this, text] { _runSearch(text); });
}

// Skips the typing delay. _runSearch also stops a waiting debounce, so a pending edit doesn't run
// a second search afterwards.
void VodController::runSearch(const QString &text) { _runSearch(text); }

QCoro::Task<void> VodController::_runSearch(QString text)
{
    _dwell.stop();
    // Each run takes a new number. If one search holds 1 and a later one raises the counter to 2,
    // the first finds 1 != 2 when its answer arrives and drops it. Clearing the text raises the
    // number too, so a late answer can't bring a search back.
    const int generation = ++_generation;
    _credits = PersonCredits();
    _debounce.stop();
    text = text.trimmed();
    if (text.isEmpty()) {
        // Emptying the field leaves the search for the recent titles, but does nothing when a
        // category is shown.
        if (_key == vodkeys::search) {
            _key = vodkeys::recent;
            _refresh(false);
        }
        co_return;
    }
    _query = text;
    _key = vodkeys::search;
    _filter.clear();
    emit filterCleared();
    // Draws at once with empty credits, so results don't wait for the people lookup; the page is
    // drawn again when the credits arrive.
    _refresh(false);
    if (!_session && !_deps.people)
        co_return;
    const std::weak_ptr<bool> alive = _alive;
    const QString lang = _session ? _session->prefs.lang() : QStringLiteral("pt");
    auto call = _deps.people ? _deps.people(text, lang) : _session->people().search(text, lang);
    PersonCredits answer = co_await std::move(call);
    if (alive.expired() || !_open || generation != _generation || _query != text)
        co_return;
    _credits = std::move(answer);
    _refresh(false);
}

void VodController::setFilter(const QString &text)
{
    if (text == _filter)
        return;
    _filter = text;
    _applyFilter();
}

void VodController::chooseOrder()
{
    _dwell.stop();
    if (_open && _hasCatalog)
        emit orderDialogRequested();
}

void VodController::orderChosen(const QVariant &name)
{
    if (!_open || !_session || name.typeId() != QMetaType::QString)
        return;
    const QString n = name.toString();
    // Checked before parsing, so an unknown name is refused here instead of relying on what parse
    // makes of it.
    if (n != QLatin1String("newest") && n != QLatin1String("oldest") && n != QLatin1String("alphabetical"))
        return;
    const CatalogOrder order = CatalogOrderX::parse(n);
    if (order == _session->settings().catalogOrder(_kind.kind))
        return;
    _session->settings().setCatalogOrder(_kind.kind, order);
    _refresh(true);
}

QCoro::Task<void> VodController::_retry()
{
    // retryBusy keeps a second retry from starting while the part is still being loaded.
    if (!_open || (!_session && !_deps.retryPart) || retryBusy())
        co_return;
    _retryFailed = false;
    _refresh(false);
    const std::weak_ptr<bool> alive = _alive;
    auto call = _deps.retryPart ? _deps.retryPart(_kind.part) : _session->retryCatalogPart(_kind.part);
    const bool ok = co_await std::move(call);
    if (alive.expired() || !_open)
        co_return;
    _retryFailed = !ok;
    _refresh(false);
}

void VodController::activate(int row)
{
    if (!_open || row < 0 || row >= _grid->count())
        return;
    // A grid row is not a catalog position: positions() maps one to the other, so row 0 may be
    // title 57 of the list. The range check above must come first.
    const TitleRef title = _grid->list().ref(_grid->positions()[size_t(row)]);
    if (_kind.movies)
        emit openMovieRequested(title);
    else
        emit openSeriesRequested(title);
}

// Keeps the title's key rather than its row, which is what lets _refresh find the card again after
// the order changes.
void VodController::cardFocused(int row) { _focusedKey = _grid->keyAt(row); }

// May be called more than once, as the destructor calls it too. Stopping the timers matters
// because their callbacks hold a plain this.
void VodController::close()
{
    if (!_open)
        return;
    _open = false;
    _dwell.stop();
    _debounce.stop();
    _watch.stop();
}
