// The single observable application state: the phase the root view shows, the panel client, the device and
// the panel's last answer (its account part), the open list, the user's library, the device settings, the
// featured rows, the update offer and the session's timers. Each part announces its own changes; changed()
// is left for the featured rows and the steps of the sign-in and list opening. The screens see the session
// through its typed face (ui/session/session_face.h).
//
// The work is done by three parts the session owns, each in its own unit: the sign-in flows
// (sign_in.h), the list opening and refresh (list_opening.h), the timers and lifecycle
// (session_timers.h). Each is given what it needs when it is made, and a Host interface for the few
// session operations it calls, which the session implements privately. The operations below hand over
// to them.
//
// GUI thread only. Operations are coroutines that may interleave at their waits; each checks after every
// wait that the session still exists and that its opening (or attempt) is still the current one.
#pragma once

#include "app/prefs/app_prefs.h"
#include "app/session/device_settings.h"
#include "app/session/list_opening.h"
#include "app/session/open_list.h"
#include "app/session/outcome.h"
#include "app/session/panel_account.h"
#include "app/session/session_enums.h"
#include "app/session/session_phase.h"
#include "app/session/session_timers.h"
#include "app/session/sign_in.h"
#include "app/session/user_library.h"
#include "core/catalog/list_sync.h"
#include "core/catalog/records.h"
#include "core/device/platform_info.h"
#include "core/json/json.h"
#include "core/live/live_groups.h"
#include "core/panel/panel_client.h"
#include "core/panel/panel_data.h"
#include "core/person/person_search.h"
#include "core/time/clock.h"
#include "core/update/app_update.h"
#include "core/xtream/xtream_client.h"
#include "core/xtream/xtream_login.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class AppLog;
struct SessionProbe;

// The observable holder of the update offer: the root view watches it to show the update prompt.
class UpdateOfferHolder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<AppUpdate> &value() const { return _value; }
    // Notifies on every set.
    void set(std::optional<AppUpdate> offer);

signals:
    void changed();

private:
    std::optional<AppUpdate> _value;
};

// Delays and caps of the session, in milliseconds; tests shorten them.
struct SessionDelays
{
    qint64 settleMs = 350;  // between the catalog opening and the move home
    qint64 signInCapMs = 15000;  // whole macRetry, partnerLogin, logoutPartner and removeList calls
    qint64 routeCapMs = 10000;  // the whole route request
    int routeTimeoutMs = 8000;  // each base of the route request
    int requestTimeoutMs = 10000;  // featured rows, ping, error upload, update check
    qint64 panelRefreshMs = 21600000;  // 6 h, plus the random minutes
    qint64 pingMs = 900000;
    qint64 listRefreshMs = 8000;
    qint64 firstUploadMs = 90000;
    qint64 uploadMs = 900000;
    qint64 featuredRequestGapMs = 1800000;  // between two featured-rows requests
    qint64 featuredMaxAgeMs = 21600000;  // stored featured rows older than this are asked again
    qint64 defaultRouteTtlS = 3600;
    qint64 maxRouteTtlS = 86400;
};

// What the session is built on, beyond what start-up hands it. Every member has the product's default.
struct SessionOptions
{
    Clock *clock = nullptr;  // the system clock when null
    // Uniform integer in [0, 59]: the random minutes of the panel refresh. A secure random source when unset.
    std::function<int()> randomMinutes;
    std::optional<QStringList> panelBases;  // defaultPanelBases() when unset
    std::optional<PanelEnvelope> envelope;  // a new PanelEnvelope() when unset
    XtreamLimits xtreamLimits;  // time-outs and caps of every account client the session makes
    SessionDelays delays;
};

class AppSession : public QObject, private SignInFlow::Host, private ListOpening::Host, private SessionTimers::Host
{
    Q_OBJECT
    Q_PROPERTY(SessionPhase::Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY changed)
    Q_PROPERTY(QVariantMap steps READ stepsMap NOTIFY changed)
    Q_PROPERTY(QString issueReason READ issueReasonText NOTIFY changed)
    Q_PROPERTY(QVariantMap catalogCounts READ catalogCounts NOTIFY changed)

    // The parts come first, so that they are destroyed last: a wait that ends while the loader or the
    // panel client goes away still finds its part in place (and the session overtaken).
    SignInFlow _signIn;
    ListOpening _lists;
    SessionTimers _timers;
    UserLibrary _library;
    SessionPhase _stage;
    OpenList _list;
    DeviceSettings _settings;
    PanelAccount _account;

public:
    using Phase = SessionPhase::Phase;

    // listsDir: the root of the catalog disk cache ("" turns the cache off). The log and the preferences
    // must outlive the session.
    AppSession(QString listsDir, AppLog &log, PlatformInfo platform, AppPrefs &prefs, SessionOptions options = {},
               QObject *parent = nullptr);
    ~AppSession() override;

    // --- Public state ---------------------------------------------------------------------------------
    AppPrefs &prefs;
    const PlatformInfo platform;
    const std::unique_ptr<ListSync> sync;  // the catalog loader; start-up sets its key-idle hook
    AppLog &log;
    PanelClient panel;

    UpdateOfferHolder *const updateOffer;

    // The device address and key, the panel's last answer and what comes with it, and the operator
    // messages; each announces its own change. Only the session's parts write it.
    const PanelAccount &account() const { return _account; }

    // History, favourites, hidden categories, recent channels and the adult unlock; each announces its own
    // writes.
    UserLibrary &library() { return _library; }
    const UserLibrary &library() const { return _library; }
    // The open list: its entry, account, client, catalog, steps and live grouping; each announces its own
    // change.
    OpenList &list() { return _list; }
    const OpenList &list() const { return _list; }
    // The language, stream format, live grouping and catalog order; each announces its own change.
    DeviceSettings &settings() { return _settings; }
    const DeviceSettings &settings() const { return _settings; }
    // The phase, the sign-in form and the issue reason; each announces its own change.
    SessionPhase &stage() { return _stage; }
    const SessionPhase &stage() const { return _stage; }
    Phase phase() const { return _stage.phase(); }
    EntryMode entryMode() const { return _stage.entry(); }
    IssueReason issueReason() const { return _stage.issue(); }  // with the listIssue phase
    // How many notifications so far (the tests count them; no view reads it).
    int revision() const { return _revision; }
    Clock *clock() const { return _clock; }
    SessionDelays delays;

    // The parts, for the tests' view of them (the account as the tests and screenshot programs set it up).
    const SignInFlow &signIn() const { return _signIn; }
    PanelAccount &accountForSetUp() { return _account; }
    ListOpening &lists() { return _lists; }
    SessionTimers &timers() { return _timers; }

    // --- Construction and start -----------------------------------------------------------------------
    // Loads the device address and key, arms the error upload and sends the first panel request.
    QCoro::Task<void> start();
    // The change notification: revision rises, changed() is emitted. The parts announce their own writes.
    void notify() override;

    // --- Derived values -------------------------------------------------------------------------------
    QString lang() const;
    QString activePlaylistId() const override;
    // The live grouping of the open catalog; the same build until the catalog, its live list, the
    // quality tags or the grouping setting change.
    LiveBuildPtr liveBuild() { return _list.liveBuild(); }
    // The same when it is made already (kept, or built off the GUI thread and landed); else null, with
    // its build started off the GUI thread, and liveBuildLanded() emitted when it lands.
    LiveBuildPtr liveBuildIfMade() { return _list.liveBuildIfMade(); }
    QStringList qualityTags() const { return _list.qualityTags(); }
    TmdbFeatured featured();
    QStringList homeLiveChannels() const;
    // The person search over the panel client, made on first use; lives as long as the session.
    PersonSearch &people();
    std::optional<PanelMessage> nextMessage() const;
    void closeMessage(const PanelMessage &message);

    // --- Sign-in ------------------------------------------------------------------------------------
    QCoro::Task<void> retry() { return _signIn.retry(); }
    QCoro::Task<Outcome> partnerLogin(QString code, QString username, QString password)
    {
        return _signIn.partnerLogin(std::move(code), std::move(username), std::move(password));
    }
    QCoro::Task<Outcome> macRetry() { return _signIn.macRetry(); }
    QCoro::Task<Outcome> logoutPartner() { return _signIn.logoutPartner(); }
    QCoro::Task<void> startDemo() { return _signIn.startDemo(); }
    bool canDemo() const { return _signIn.canDemo(); }
    void openEntry(std::optional<EntryMode> mode = std::nullopt, std::optional<Phase> back = std::nullopt);
    void setEntryMode(EntryMode mode);
    bool entryGoBack();

    // --- Lists --------------------------------------------------------------------------------------
    QCoro::Task<bool> refreshList() { return _lists.refreshList(); }
    QCoro::Task<void> changeList(PanelList list) { return _lists.changeList(std::move(list)); }
    bool canRemoveList() const { return _lists.canRemoveList(); }
    QCoro::Task<Outcome> removeList() { return _lists.removeList(); }
    QCoro::Task<bool> retryCatalogPart(QString part) { return _lists.retryCatalogPart(std::move(part)); }

    // --- Timers and lifecycle -----------------------------------------------------------------------
    QCoro::Task<void> refreshPanel() { return _timers.refreshPanel(); }
    QCoro::Task<void> refreshFeatured() { return _timers.refreshFeatured(); }
    QCoro::Task<void> ping() { return _timers.ping(); }
    Q_INVOKABLE void onForeground() { _timers.onForeground(); }
    Q_INVOKABLE void onBackground() { _timers.onBackground(); }
    // Uploads one batch of at most 10 queued events, when gapMs passed since the last batch.
    QCoro::Task<void> sendErrors(qint64 gapMs = 900000) { return _timers.sendErrors(gapMs); }

    // --- Update offer (self-update is not supported here) -------------------------------------------
    QCoro::Task<UpdateCheckResult> checkUpdate(bool userInitiated = false) { return _timers.checkUpdate(userInitiated); }
    QCoro::Task<void> snoozeUpdate(AppUpdate update) { return _timers.snoozeUpdate(std::move(update)); }
    QStringList updateFallbackOrigins() const { return _timers.updateFallbackOrigins(); }

    // --- For the placeholder view and tests ---------------------------------------------------------
    QString phaseName() const;
    static QString phaseName(Phase phase);
    QVariantMap stepsMap() const;
    QString issueReasonText() const { return issueReasonName(_stage.issue()); }
    // {"live", "movies", "series", "liveCats", "vodCats", "seriesCats"} of the open catalog; empty without.
    QVariantMap catalogCounts() const;

signals:
    void changed();
    void liveBuildLanded();

private:
    // The panel client's identity provider: the session's device address, application type and
    // "device_info" block, read anew for every request.
    struct _Identity
    {
        AppSession *session = nullptr;
        QString mac() const;
        QString appType() const;
        JsonObject deviceInfo() const;
        PanelIdentity toPanel() const;
    };
    // What the parts call.
    // The only way the phase changes; notifies, also when the phase stays.
    void setPhase(Phase phase) override;
    ListSync &loader() override { return *sync; }
    QCoro::Task<Outcome> applyAnswer(JsonObject data) override { return _signIn.applyAnswer(std::move(data)); }
    bool listStale() const override;
    void refreshOpenList() override;
    void featuredArrived(TmdbFeatured rows) override;
    UpdateOfferHolder &offerHolder() override { return *updateOffer; }

    Clock *_clock;
    QString _listsDir;
    int _revision = 0;

    std::optional<TmdbFeatured> _featured;
    PersonSearch *_people = nullptr;  // a child of the session
};
