#include "ui/history/history_panel.h"

#include "app/session/app_session.h"
#include "ui/strings/tav_strings.h"

namespace {

QString txt(const char *key, const TrArgs &args = {})
{
    return Strings::tr(QString::fromLatin1(key), args);
}

} // namespace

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
    if (_session)
        connect(_session, &AppSession::changed, this, &HistoryPanelController::_rebuild);
    connect(Strings::changes(), &StringsCore::langChanged, this, &HistoryPanelController::_rebuild);
    _rebuild();
}

void HistoryPanelController::setFilter(const QString &filter)
{
    static const QStringList known{QStringLiteral("all"), QStringLiteral("movies"), QStringLiteral("series"),
                                   QStringLiteral("live")};
    if (filter == _filter || !known.contains(filter))
        return;
    _filter = filter;
    emit filterChanged();
    _rebuild();
}

bool HistoryPanelController::clearEnabled() const
{
    return _anything && !_busy;
}

void HistoryPanelController::_setBusy(bool on)
{
    if (_busy == on)
        return;
    _busy = on;
    emit busyChanged();
    emit rowsChanged();
}

QString HistoryPanelController::_channelTitle(const QString &id) const
{
    if (_session) {
        const LiveBuildPtr build = _session->liveBuild();
        if (build) {
            if (const LiveGroupPtr *g = build->byId.find(id); g && *g)
                return (*g)->title;
        }
    }
    return txt("fl_history_channel", {{QStringLiteral("id"), id}});
}

void HistoryPanelController::_rebuild()
{
    QList<HistoryRowsModel::Row> rows;
    bool anything = false;
    if (_session) {
        const QList<WatchEntry> history = _session->prefs.history();
        const QStringList recents = _session->prefs.recentsLive();
        anything = !history.isEmpty() || !recents.isEmpty();
        for (const WatchEntry &e : history) {
            const bool movie = e.kind == u"movie";
            if (!(_filter == u"all" || (_filter == u"movies" && movie) || (_filter == u"series" && e.kind == u"episode")))
                continue;
            QStringList parts{txt(movie ? "fl_history_movies" : "fl_history_series")};
            if (!e.subtitle.isEmpty())
                parts.append(e.subtitle);
            parts.removeAll(QString());
            HistoryRowsModel::Row row;
            row.key = e.kind + QLatin1Char(':') + e.id;
            row.title = e.title.isEmpty() ? e.id : e.title;
            row.subtitle = parts.join(QStringLiteral(" · "));
            row.entry = e;
            rows.append(row);
        }
        if (_filter == u"all" || _filter == u"live") {
            for (const QString &id : recents) {
                HistoryRowsModel::Row row;
                row.key = QStringLiteral("live:") + id;
                row.title = _channelTitle(id);
                row.subtitle = txt("fl_history_live");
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
    _anything = anything;
    _model->setRows(unique);
    emit rowsChanged();
}

void HistoryPanelController::activate(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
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
    _remove();
}

QCoro::Task<void> HistoryPanelController::_remove(std::optional<QString> channel, std::optional<WatchEntry> entry,
                                                  std::optional<QString> title)
{
    if (_busy || !_session)
        co_return;
    QPointer<HistoryPanelController> self(this);
    QPointer<AppSession> session = _session;
    const QString scope = session->prefs.scope;
    const bool clearing = !channel && !entry;
    _setBusy(true);
    try {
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
                session->prefs.clearPlaybackHistory();
            else if (entry)
                session->prefs.removeHistory(*entry);
            else
                session->prefs.removeRecentLive(*channel);
            // The store's in-memory copy serves every reader at once; the file follows in the background.
            session->notify();
            if (self) {
                emit self->focusFirst();
                const QString done = txt("fl_history_done");
                emit self->toast(done);
            }
        }
    } catch (...) {
        if (self)
            self->_setBusy(false);
        throw;
    }
    if (self)
        self->_setBusy(false);
}
