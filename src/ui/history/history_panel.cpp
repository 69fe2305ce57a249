/*
 * Builds the panel's rows from the session's library and carries out confirmed removals. Session,
 * library and language signals and a new filter all lead to _rebuild(), which hands the model a
 * complete new list. Activating a row and clearing everything both end in _remove(), a coroutine
 * that asks first and then changes the library. It does not rebuild the rows itself but leaves
 * that to the library's signals.
 */
#include "ui/history/history_panel.h"

#include "app/session/app_session.h"
#include "ui/content/browse_rules.h"
#include "ui/content/content_rules.h"
#include "ui/strings/tav_strings.h"

namespace {

QString txt(const char *key, const TrArgs &args = {}) { return Strings::tr(QString::fromLatin1(key), args); }

// The ids of the wanted items that are adult: in an adult category or under an adult name. One walk over
// the kind's list, only for the few ids the history holds.
template <class Item>
QSet<QString> adultIds(const QSet<QString> &wanted, const SharedList<Item> &items, const SharedList<Category> &cats)
{
    QSet<QString> out;
    if (wanted.isEmpty() || !items)
        return out;
    const QSet<QString> adult = cats ? adultCategoryIds(*cats) : QSet<QString>();
    // A wanted id that is not in the list is not marked here; for history entries, hides() still
    // tests the entry's own title.
    for (const Item &item : *items)
        if (wanted.contains(item.id) && (adult.contains(item.categoryId) || isAdultText(item.name)))
            out.insert(item.id);
    return out;
}

}  // namespace

HistoryRowsModel::HistoryRowsModel(QObject *parent)
    : KeyedListModel([](const Row &r) { return r.key; },
                     {{keyRole, "key", [](const Row &r) -> QVariant { return r.key; }},
                      {titleRole, "title", [](const Row &r) -> QVariant { return r.title; }},
                      {subtitleRole, "subtitle", [](const Row &r) -> QVariant { return r.subtitle; }},
                      {Qt::DisplayRole, "display", [](const Row &r) -> QVariant { return r.title; }}},
                     parent)
{
}

HistoryPanelController::HistoryPanelController(AppSession *session, Confirm confirm, QObject *parent)
    : QObject(parent), _session(session), _confirm(std::move(confirm)), _model(new HistoryRowsModel(this))
{
    if (_session) {
        connect(_session, &AppSession::changed, this, &HistoryPanelController::_rebuild);
        UserLibrary *library = &_session->library();
        connect(library, &UserLibrary::historyChanged, this, &HistoryPanelController::_rebuild);
        connect(library, &UserLibrary::recentsChanged, this, &HistoryPanelController::_rebuild);
        connect(library, &UserLibrary::unlockChanged, this, &HistoryPanelController::_rebuild);
    }
    // Row texts are translated when the rows are built, so a new language needs new rows.
    connect(Strings::changes(), &StringsCore::langChanged, this, &HistoryPanelController::_rebuild);
    _rebuild();
}

void HistoryPanelController::setFilter(const QString &filter)
{
    static const QStringList known{QStringLiteral("all"), QStringLiteral("movies"), QStringLiteral("series"),
                                   QStringLiteral("live")};
    // An unknown name leaves the filter as it was and emits nothing.
    if (filter == _filter || !known.contains(filter))
        return;
    _filter = filter;
    emit filterChanged();
    _rebuild();
}

bool HistoryPanelController::clearEnabled() const { return _anything && !_busy; }

void HistoryPanelController::_setBusy(bool on)
{
    if (_busy == on)
        return;
    _busy = on;
    emit busyChanged();
    // clearEnabled depends on _busy but notifies through rowsChanged, so without this signal QML
    // would keep showing its old value.
    emit rowsChanged();
}

QString HistoryPanelController::_channelTitle(const QString &id) const
{
    if (_session) {
        const LiveBuildPtr build = _session->liveBuild();
        if (build) {
            // The lookup can find nothing or find an empty pointer; both fall through to the
            // generic text with the id.
            if (const LiveGroupPtr *g = build->byId.find(id); g && *g)
                return (*g)->title;
        }
    }
    return txt("fl_history_channel", {{QStringLiteral("id"), id}});
}

// The entry's own title is tested first, so an adult name is hidden even when the id sets are
// empty. Anything but a movie is looked up by its series id, so one adult series hides its
// episodes together.
bool HistoryPanelController::Locked::hides(const WatchEntry &e) const
{
    if (!on)
        return false;
    if (isAdultText(e.title))
        return true;
    return e.kind == u"movie" ? movies.contains(e.id) : series.contains(e.seriesId);
}

HistoryPanelController::Locked HistoryPanelController::_locked(const QList<WatchEntry> &history,
                                                               const QStringList &recents) const
{
    // Until the parental PIN is entered in this run, the panel names no adult title: the same category
    // rule as the browsers, and the adult words in a title as the home rows have it.
    Locked l;
    if (!_session || _session->library().adultUnlocked())
        return l;
    // Set before the catalog is tested: without a catalog the id sets stay empty, but hides() must
    // still check titles.
    l.on = true;
    const std::shared_ptr<Catalog> catalog = _session->list().catalog();
    if (!catalog)
        return l;
    QSet<QString> movies, series;
    // An episode adds its series id, because the category and name looked up later are those of
    // the series.
    for (const WatchEntry &e : history)
        (e.kind == u"movie" ? movies : series).insert(e.kind == u"movie" ? e.id : e.seriesId);
    l.movies = adultIds(movies, catalog->vod(), catalog->vodCats());
    l.series = adultIds(series, catalog->series(), catalog->seriesCats());
    if (const LiveBuildPtr build = _session->liveBuild(); build && !recents.isEmpty()) {
        const auto cats = catalog->liveCats();
        const QSet<QString> adult = cats ? adultCategoryIds(*cats) : QSet<QString>();
        for (const QString &id : recents) {
            const LiveGroupPtr *g = build->byId.find(id);
            // A channel group is judged by the category and name of its first stream.
            const LiveStream *first = g && *g ? (*g)->first.get() : nullptr;
            if (first && (adult.contains(first->categoryId) || isAdultText(first->name)))
                l.channels.insert(id);
        }
    }
    return l;
}

void HistoryPanelController::_rebuild()
{
    QList<HistoryRowsModel::Row> rows;
    bool anything = false;
    if (_session) {
        const QList<WatchEntry> history = _session->library().history();
        const QStringList recents = _session->library().recentsLive();
        // Taken before the filter and the adult lock, because clearing also removes entries that
        // are not on view.
        anything = !history.isEmpty() || !recents.isEmpty();
        const Locked locked = _locked(history, recents);
        for (const WatchEntry &e : history) {
            if (locked.hides(e))
                continue;
            const bool movie = e.kind == u"movie";
            // An entry that is neither a movie nor an episode shows under "all" only.
            if (!(_filter == u"all" || (_filter == u"movies" && movie) || (_filter == u"series" && e.kind == u"episode")))
                continue;
            QStringList parts{txt(movie ? "fl_history_movies" : "fl_history_series")};
            if (!e.subtitle.isEmpty())
                parts.append(e.subtitle);
            // A translation that comes back empty is dropped, so the subtitle does not start with
            // a bare separator.
            parts.removeAll(QString());
            HistoryRowsModel::Row row;
            // The kind is part of the key because ids of different kinds may coincide: "movie:7"
            // and "episode:7" stay two rows.
            row.key = e.kind + QLatin1Char(':') + e.id;
            row.title = e.title.isEmpty() ? e.id : e.title;
            row.subtitle = parts.join(QStringLiteral(" · "));
            row.entry = e;
            rows.append(row);
        }
        if (_filter == u"all" || _filter == u"live") {
            for (const QString &id : recents) {
                if (locked.channels.contains(id))
                    continue;
                HistoryRowsModel::Row row;
                row.key = QStringLiteral("live:") + id;
                row.title = _channelTitle(id);
                row.subtitle = txt("fl_history_live");
                // The row's entry stays empty, which is how activate() tells a channel from a
                // history entry.
                row.channel = id;
                rows.append(row);
            }
        }
    }
    // Two entries of one item cannot be stored; a repeated key would still break the diff, so keep the first.
    QSet<QString> seen;
    QList<HistoryRowsModel::Row> unique;
    for (const HistoryRowsModel::Row &r : rows)
        if (!seen.contains(r.key)) {
            seen.insert(r.key);
            unique.append(r);
        }
    // Must be set before rowsChanged is emitted, since listeners then read clearEnabled.
    _anything = anything;
    _model->setRows(unique);
    emit rowsChanged();
}

void HistoryPanelController::activate(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    // Copied, because the rows may be rebuilt while the question is still open.
    const HistoryRowsModel::Row r = _model->rows()[row];
    if (r.entry) {
        const WatchEntry e = *r.entry;
        _remove(std::nullopt, e, e.title.isEmpty() ? e.id : e.title);
    } else {
        // The title as it reads at this moment.
        _remove(r.channel, std::nullopt, _channelTitle(r.channel));
    }
}

void HistoryPanelController::clearAll()
{
    if (!clearEnabled())
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    _remove();
}

QCoro::Task<void> HistoryPanelController::_remove(std::optional<QString> channel, std::optional<WatchEntry> entry,
                                                  std::optional<QString> title)
{
    // One question at a time: a second call while the first waits ends here without asking.
    if (_busy || !_session)
        co_return;
    // The controller or the session may be gone when the answer comes, so both are held weakly and
    // tested again after the wait. The saved scope catches a session that has moved on meanwhile:
    // a yes given for one scope must not remove anything from another.
    QPointer<HistoryPanelController> self(this);
    QPointer<AppSession> session = _session;
    const QString scope = session->prefs.scope;
    const bool clearing = !channel && !entry;
    _setBusy(true);
    try {
        // Declared outside the call so that they live in the coroutine's frame: Confirm takes
        // references, which must stay valid while the answer is awaited.
        QString action, text, heading;
        if (clearing) {
            action = txt("fl_history_clear");
            text = txt("fl_history_clear_text");
            heading = txt("fl_history_clear_title");
        } else {
            action = txt("fl_history_remove");
            text = txt("fl_history_remove_text", {{QStringLiteral("title"), title.value_or(QString())}});
            heading = txt("fl_history_remove_title");
        }
        const bool yes = co_await _confirm(action, text, heading);
        if (yes && self && session && session->prefs.scope == scope) {
            if (clearing)
                session->library().clearPlaybackHistory();
            else if (entry)
                session->library().removeHistory(*entry);
            else
                session->library().removeRecentLive(*channel);
            // Tested again, as the removal may emit signals whose handlers could destroy the
            // controller.
            if (self) {
                emit self->focusFirst();
                const QString done = txt("fl_history_done");
                emit self->toast(done);
            }
        }
    } catch (...) {
        // Busy must end on an exception too, or each later removal would be refused at the top.
        if (self)
            self->_setBusy(false);
        throw;
    }
    if (self)
        self->_setBusy(false);
}
