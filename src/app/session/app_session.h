// The single observable application state: the phase the root view shows, the panel client and what the
// last panel answer said, the open account (login, client, login result, catalog), the open-progress steps,
// the operator messages, the featured rows, the live grouping cache, the update offer and the session's
// timers. Every change is announced by changed(); the screens see the session through its typed face
// (ui/session/session_face.h), which turns that one notification into one signal per concern.
//
// GUI thread only. Operations are coroutines that may interleave at their waits; each checks after every
// wait that the session still exists and that its opening (or attempt) is still the current one.
#pragma once

#include "app/prefs/app_prefs.h"
#include "app/session/outcome.h"
#include "app/session/session_enums.h"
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

class AppSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY changed)
    Q_PROPERTY(QVariantMap steps READ stepsMap NOTIFY changed)
    Q_PROPERTY(QString issueReason READ issueReasonText NOTIFY changed)
    Q_PROPERTY(QVariantMap catalogCounts READ catalogCounts NOTIFY changed)

public:
    // The session phase, in this order.
    enum class Phase { boot, network, entry, listIssue, home };
    Q_ENUM(Phase)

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

    QString mac;  // the device address, loaded by start()
    QString deviceKey;
    std::optional<PanelData> panelData;  // the last applied panel answer
    LoginOptions loginOptions;
    QString webAddress;
    LoginSource loginSource = LoginSource::mac;
    QString partnerName;
    EntryMode entryMode = EntryMode::mac;
    IssueReason issueReason = IssueReason::none;  // with the listIssue phase
    std::optional<PanelList> currentList;
    bool isDemo = false;
    bool adultUnlocked = false;
    std::optional<XtreamClient> client;
    std::optional<XtreamAuth> auth;
    std::shared_ptr<Catalog> catalog;
    std::optional<XtreamLogin> login;
    QHash<QString, QString> steps;  // "server", "live", "movies", "series", "cats", "ready"
    QList<PanelMessage> messages;
    UpdateOfferHolder *const updateOffer;

    Phase phase() const { return _phase; }
    // How many notifications so far (the tests count them; no view reads it).
    int revision() const { return _revision; }
    Clock *clock() const { return _clock; }
    SessionDelays delays;

    // --- Construction and start -----------------------------------------------------------------------
    // Loads the device address and key, arms the error upload and sends the first panel request.
    QCoro::Task<void> start();
    // The only way the phase changes; notifies.
    void _setPhase(Phase phase);
    // The change notification: revision rises, changed() is emitted. Screens that change user data in the
    // preferences call it afterwards.
    Q_INVOKABLE void notify();

    // --- Derived values -------------------------------------------------------------------------------
    QString lang() const;
    QString activePlaylistId() const;
    // The live grouping of the open catalog; the same build until the catalog, its live list, the
    // quality tags or the grouping setting change.
    LiveBuildPtr liveBuild();
    QStringList qualityTags() const;
    TmdbFeatured featured();
    QStringList homeLiveChannels() const;
    // The person search over the panel client, made on first use; lives as long as the session.
    PersonSearch &people();
    std::optional<PanelMessage> nextMessage() const;
    void closeMessage(const PanelMessage &message);

    // --- Sign-in ------------------------------------------------------------------------------------
    QCoro::Task<void> retry();
    QCoro::Task<Outcome> _applyAnswer(JsonObject data, bool macRetry = false);
    QCoro::Task<Outcome> partnerLogin(QString code, QString username, QString password);
    QCoro::Task<Outcome> macRetry();
    QCoro::Task<Outcome> logoutPartner();
    QCoro::Task<void> startDemo();
    bool canDemo() const;
    QString _demoUrl() const;
    void openEntry(std::optional<EntryMode> mode = std::nullopt, std::optional<Phase> back = std::nullopt);
    void setEntryMode(EntryMode mode);
    bool entryGoBack();
    void _accessFail(const QString &code, const QString &where);

    // --- Lists --------------------------------------------------------------------------------------
    QCoro::Task<void> _openList(PanelList list, bool demo = false);
    void _issue(IssueReason reason);
    QCoro::Task<bool> refreshList();
    QCoro::Task<void> changeList(PanelList list);
    bool canRemoveList() const;
    QCoro::Task<Outcome> removeList();
    QCoro::Task<void> _leaveList();
    QCoro::Task<bool> retryCatalogPart(QString part);
    void _stepArrived(const QString &part, qsizetype count);
    void _backgroundArrived(const QString &part);

    bool _canAskRoute(const PanelList &list, const XtreamLogin &login) const;
    QCoro::Task<std::optional<QString>> _askRoute(PanelList list, XtreamLogin login);
    std::optional<QString> _routeServer(const XtreamLogin &login) const;
    static QString _withAuthority(const QString &server, const QString &authority);
    static QString _authority(const QString &url);
    static QString _cleanHost(const QString &text);
    // Seconds a route is remembered, from the answer's "ttl" read as a number from its text.
    static qint64 _routeTtl(const JsonValue &ttl, qint64 fallback = 3600, qint64 cap = 86400);

    // --- Timers and lifecycle -----------------------------------------------------------------------
    void _startTimers();
    void _stopTimers();
    QCoro::Task<void> refreshPanel();
    QCoro::Task<void> refreshFeatured();
    QCoro::Task<void> ping();
    void _armErrors();
    void _onErrorsTimer();
    Q_INVOKABLE void onForeground();
    Q_INVOKABLE void onBackground();
    // Uploads one batch of at most 10 queued events, when gapMs passed since the last batch.
    QCoro::Task<void> sendErrors(qint64 gapMs = 900000);

    // --- Update offer (self-update is not supported here) -------------------------------------------
    QCoro::Task<UpdateCheckResult> checkUpdate(bool userInitiated = false);
    QCoro::Task<void> snoozeUpdate(AppUpdate update);
    QStringList updateFallbackOrigins() const;

    // --- For the placeholder view and tests ---------------------------------------------------------
    QString phaseName() const;
    static QString phaseName(Phase phase);
    QVariantMap stepsMap() const;
    QString issueReasonText() const { return issueReasonName(issueReason); }
    // {"live", "movies", "series", "liveCats", "vodCats", "seriesCats"} of the open catalog; empty without.
    QVariantMap catalogCounts() const;
    // Which timers run now.
    bool _panelRefreshArmed() const;
    bool _pingArmed() const;
    bool _listRefreshArmed() const;
    bool _errorsArmed() const;
    bool _retrying() const { return _retryRunning; }
    // The live grouping built off the GUI thread and not yet taken by liveBuild().
    LiveBuildPtr _warmedLiveBuild() const { return _warmBuild; }
    // The number of list openings started so far; an opening whose number is no longer current stops.
    quint64 _openingNumber() const { return _opening; }

signals:
    void changed();

private:
    struct _Route
    {
        QString authority;
        qint64 expiresMs = 0;
    };
    // What the cached live grouping was built from. The catalog is held weakly (an old catalog is never
    // kept alive by the cache); the live list by identity, so a refresh with as many channels rebuilds.
    struct _LiveKey
    {
        std::weak_ptr<Catalog> catalog;
        SharedList<LiveStream> live;
        qsizetype count = 0;
        QString tags;
        bool grouping = true;
        bool same(const _LiveKey &o) const;
    };

    _LiveKey _liveKeyFor(const std::shared_ptr<Catalog> &cat) const;
    // Builds the grouping of cat's live list off the GUI thread, for liveBuild() to take when it matches.
    void _warmLiveBuild(const std::shared_ptr<Catalog> &cat);
    // A newer sign-in, opening, issue or leave: every opening still in flight stops at its next wait.
    void _supersede();
    QCoro::Task<void> _panelRefreshFired();
    QCoro::Task<PanelResponse> _capped(QString path, PanelPostOptions options, qint64 capMs, bool *timedOut);
    void _armPanelRefresh();
    void _armPing();

    Clock *_clock;
    std::function<int()> _randomMinutes;
    XtreamLimits _xtreamLimits;
    QString _listsDir;
    Phase _phase = Phase::boot;
    int _revision = 0;

    bool _retryRunning = false;
    QSet<QString> _closedMessages;
    std::optional<Phase> _entryBack;
    bool _removeUnsupported = false;
    quint64 _opening = 0;

    ClockTimer _panelRefreshTimer;
    ClockTimer _pingTimer;
    ClockTimer _listRefreshTimer;
    ClockTimer _errorsTimer;
    qint64 _lastPanelRefreshMs = 0;
    qint64 _lastFeaturedRequestMs = 0;
    qint64 _lastUpdateCheckMs = 0;
    std::optional<qint64> _errorsDueMs;
    bool _foreground = true;
    bool _checkingUpdate = false;

    std::optional<TmdbFeatured> _featured;
    PersonSearch *_people = nullptr;  // a child of the session

    std::optional<_LiveKey> _liveCacheKey;
    LiveBuildPtr _liveCache;
    std::optional<_LiveKey> _warmKey;
    LiveBuildPtr _warmBuild;
    quint64 _warmGeneration = 0;

    QSet<QString> _routeAsked;
    QHash<QString, _Route> _routes;
    QHash<QString, qsizetype> _categoryCounts;  // of the current opening
};
