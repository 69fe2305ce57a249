// Opening one of the user's lists, the route the panel names when the account's server does not answer,
// list issues, refresh, change, removal, part retries and leaving a list.
#pragma once

#include "app/session/outcome.h"
#include "app/session/session_enums.h"
#include "core/panel/panel_data.h"
#include "core/xtream/xtream_login.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

class AppSession;

class ListOpening
{
public:
    explicit ListOpening(AppSession &session) : _s(session) {}
    ListOpening(const ListOpening &) = delete;
    ListOpening &operator=(const ListOpening &) = delete;

    // Opens list: its account's login (through the panel's route when the server is down), the catalog,
    // the settle, then home. A newer opening, issue or leave stops it at its next wait.
    QCoro::Task<void> open(PanelList list, bool demo = false);
    // Shows the list issue: stops the loader and the list timers and lets go of the catalog.
    void issue(IssueReason reason);
    QCoro::Task<bool> refreshList();
    QCoro::Task<void> changeList(PanelList list);
    bool canRemoveList() const;
    QCoro::Task<Outcome> removeList();
    // Closes the open list and drops its cache.
    QCoro::Task<void> leaveList();
    QCoro::Task<bool> retryCatalogPart(QString part);

private:
    struct _Route
    {
        QString authority;
        qint64 expiresMs = 0;
    };

    void _stepArrived(const QString &part, qsizetype count);
    void _backgroundArrived(const QString &part);
    bool _canAskRoute(const PanelList &list, const XtreamLogin &login) const;
    QCoro::Task<std::optional<QString>> _askRoute(PanelList list, XtreamLogin login);
    std::optional<QString> _routeServer(const XtreamLogin &login) const;

    AppSession &_s;
    bool _removeUnsupported = false;
    QSet<QString> _routeAsked;
    QHash<QString, _Route> _routes;
    QHash<QString, qsizetype> _categoryCounts;  // of the current opening
};
