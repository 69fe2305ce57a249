// Opening one of the user's lists, the route the panel names when the account's server does not answer,
// list issues, refresh, change, removal, part retries and leaving a list.
#pragma once

#include "app/session/outcome.h"
#include "app/session/session_enums.h"
#include "app/session/session_phase.h"
#include "core/json/json.h"
#include "core/panel/panel_data.h"
#include "core/xtream/xtream_client.h"
#include "core/xtream/xtream_login.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class AppLog;
class AppPrefs;
class Clock;
class ListSync;
class OpenList;
class PanelAccount;
class PanelClient;
class SessionTimers;
class UserLibrary;
struct SessionDelays;

class ListOpening
{
public:
    // The few session operations the list opening calls.
    class Host
    {
    public:
        // Also notifies when the phase stays.
        virtual void setPhase(SessionPhase::Phase phase) = 0;
        virtual void notify() = 0;
        // The catalog loader (made after the parts, so asked for when used).
        virtual ListSync &loader() = 0;
        virtual QString activePlaylistId() const = 0;
        // The answer of a list removal, applied as the sign-in applies a device answer.
        virtual QCoro::Task<Outcome> applyAnswer(JsonObject data) = 0;

    protected:
        ~Host() = default;
    };

    // Everything given must outlive the opening; the delays are read when used.
    ListOpening(Host &host, SessionTimers &timers, SessionPhase &stage, OpenList &list, UserLibrary &library,
                const PanelAccount &account, PanelClient &panel, AppLog &log, AppPrefs &prefs, const SessionDelays &delays,
                Clock *clock, XtreamLimits xtreamLimits);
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
    // A newer sign-in, opening, issue or leave: every opening still in flight stops at its next wait.
    void supersede() { ++_opening; }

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

    Host &_host;
    SessionTimers &_timers;
    SessionPhase &_stage;
    OpenList &_list;
    UserLibrary &_library;
    const PanelAccount &_account;
    PanelClient &_panel;
    AppLog &_log;
    AppPrefs &_prefs;
    const SessionDelays &_delays;
    Clock *_clock;
    XtreamLimits _xtreamLimits;
    quint64 _opening = 0;  // the list openings started so far; one whose number is no longer current stops
    bool _removeUnsupported = false;
    QSet<QString> _routeAsked;
    QHash<QString, _Route> _routes;
    QHash<QString, qsizetype> _categoryCounts;  // of the current opening
    // Its end tells a wait that ends late that the opening is gone; last, so that it goes first.
    QObject _life;
};
