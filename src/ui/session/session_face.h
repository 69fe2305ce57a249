// The screens' typed view of the session: one QML singleton over the one AppSession, with one change
// signal per concern. Each concern's values are compared with what the face last showed, and its signal
// is emitted only when they differ, so a catalog part arriving re-evaluates only the bindings that read
// the catalog.
#pragma once

#include "app/session/app_session.h"
#include "ui/session/session_values.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QJSEngine;
class QQmlEngine;

// Everything the screens read, apart from attached and session(), comes from _shown and not from
// the live session. Values and signals therefore move together: a binding never sees a new value
// whose signal is not yet due. A new property needs a field in one of the structs below, a line in
// _read that fills it, and the signal of that struct as its NOTIFY.
class SessionFace : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Session)
    QML_SINGLETON

    Q_PROPERTY(bool attached READ attached NOTIFY attachedChanged)

    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(IssueReason issueReason READ issueReason NOTIFY phaseChanged)

    Q_PROPERTY(EntryMode entryMode READ entryMode NOTIFY entryChanged)

    Q_PROPERTY(SessionSteps steps READ steps NOTIFY stepsChanged)

    Q_PROPERTY(bool loginMac READ loginMac NOTIFY panelChanged)
    Q_PROPERTY(bool loginPartner READ loginPartner NOTIFY panelChanged)
    Q_PROPERTY(bool canDemo READ canDemo NOTIFY panelChanged)
    Q_PROPERTY(QString loginSource READ loginSource NOTIFY panelChanged)
    Q_PROPERTY(QString partnerName READ partnerName NOTIFY panelChanged)
    Q_PROPERTY(QString webAddress READ webAddress NOTIFY panelChanged)
    Q_PROPERTY(QString deviceAddress READ deviceAddress NOTIFY panelChanged)
    // The lists of the last panel answer, in its order.
    Q_PROPERTY(QList<SessionListEntry> lists READ lists NOTIFY panelChanged)
    Q_PROPERTY(QString currentListId READ currentListId NOTIFY panelChanged)
    Q_PROPERTY(bool isDemo READ isDemo NOTIFY panelChanged)
    Q_PROPERTY(bool canRemoveList READ canRemoveList NOTIFY panelChanged)

    // The message to show, in the language shown.
    Q_PROPERTY(SessionMessage nextMessage READ nextMessage NOTIFY messagesChanged)

    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY catalogChanged)
    Q_PROPERTY(SessionCounts catalogCounts READ catalogCounts NOTIFY catalogChanged)
    Q_PROPERTY(QStringList loadingParts READ loadingParts NOTIFY catalogChanged)
    Q_PROPERTY(QStringList failedParts READ failedParts NOTIFY catalogChanged)

    Q_PROPERTY(int featuredMovies READ featuredMovies NOTIFY featuredChanged)
    Q_PROPERTY(int featuredSeries READ featuredSeries NOTIFY featuredChanged)

    Q_PROPERTY(SessionUpdateOffer updateOffer READ updateOffer NOTIFY updateOfferChanged)

    Q_PROPERTY(QString lang READ lang NOTIFY prefsChanged)
    Q_PROPERTY(bool adultUnlocked READ adultUnlocked NOTIFY prefsChanged)
    Q_PROPERTY(bool liveGrouping READ liveGrouping NOTIFY prefsChanged)
    Q_PROPERTY(QString streamFormat READ streamFormat NOTIFY prefsChanged)
    Q_PROPERTY(QString videoFit READ videoFit NOTIFY prefsChanged)
    Q_PROPERTY(QString videoMode READ videoMode NOTIFY prefsChanged)

public:
    // In the session's order.
    enum class Phase { Boot, Network, Entry, ListIssue, Home };
    // Detached, the stored number is 0, which reads as Boot here, None for the reason and Mac for
    // the entry mode. Reordering values would change what a detached face shows.
    Q_ENUM(Phase)
    enum class IssueReason { None, Invalid, Refused, Expired, Down };
    Q_ENUM(IssueReason)
    enum class EntryMode { Mac, Partner };
    Q_ENUM(EntryMode)

    static SessionFace *instance();
    // Called by the QML engine to obtain the singleton; it hands back the same object as
    // instance(), so C++ and QML share one face.
    static SessionFace *create(QQmlEngine *, QJSEngine *);
    // The session the face shows (start-up sets it once; null detaches). Not owned.
    static void setSession(AppSession *session);
    // Null when nothing is attached and also once the session has been destroyed, so callers must
    // check it.
    AppSession *session() const { return _session; }

    // Asks the pointer itself, so it turns false as soon as the session dies, without waiting for
    // a refresh.
    bool attached() const { return _session != nullptr; }
    Phase phase() const { return Phase(_shown.phase.phase); }
    IssueReason issueReason() const { return IssueReason(_shown.phase.reason); }
    EntryMode entryMode() const { return EntryMode(_shown.entry); }
    SessionSteps steps() const { return _shown.steps; }
    bool loginMac() const { return _shown.panel.mac; }
    bool loginPartner() const { return _shown.panel.partner; }
    bool canDemo() const { return _shown.panel.canDemo; }
    QString loginSource() const { return _shown.panel.source; }
    QString partnerName() const { return _shown.panel.partnerName; }
    QString webAddress() const { return _shown.panel.webAddress; }
    QString deviceAddress() const { return _shown.panel.device; }
    QList<SessionListEntry> lists() const { return _shown.panel.lists; }
    QString currentListId() const { return _shown.panel.current; }
    bool isDemo() const { return _shown.panel.demo; }
    bool canRemoveList() const { return _shown.panel.canRemove; }
    SessionMessage nextMessage() const { return _shown.message; }
    bool hasCatalog() const { return _shown.catalog.has; }
    SessionCounts catalogCounts() const { return _shown.catalog.counts; }
    QStringList loadingParts() const { return _shown.catalog.loading; }
    QStringList failedParts() const { return _shown.catalog.failed; }
    int featuredMovies() const { return _shown.featured.movies; }
    int featuredSeries() const { return _shown.featured.series; }
    SessionUpdateOffer updateOffer() const { return _shown.update; }
    // Not a plain read like its neighbours: an empty stored language is replaced by a default.
    QString lang() const;
    bool adultUnlocked() const { return _shown.prefs.adult; }
    bool liveGrouping() const { return _shown.prefs.grouping; }
    QString streamFormat() const { return _shown.prefs.format; }
    QString videoFit() const { return _shown.prefs.fit; }
    QString videoMode() const { return _shown.prefs.mode; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void startDemo();
    Q_INVOKABLE void setEntryMode(SessionFace::EntryMode mode);
    // Returns the session's answer, or false when no session is attached.
    Q_INVOKABLE bool entryGoBack();
    Q_INVOKABLE void closeMessage(const QString &id);
    Q_INVOKABLE void onForeground();
    Q_INVOKABLE void onBackground();

    // Compares every concern with the session now and emits the signals of those that changed.
    void refresh();

signals:
    // Emitted before the refresh that follows an attach or detach, so a slot connected to it still
    // reads the previous values from the other getters.
    void attachedChanged();
    // Also covers issueReason: a new reason within the same phase emits it too.
    void phaseChanged();
    void entryChanged();
    void stepsChanged();
    void panelChanged();
    void messagesChanged();
    void catalogChanged();
    void featuredChanged();
    void updateOfferChanged();
    void prefsChanged();

private:
    // What each concern showed last; a detached face shows the defaults.
    struct _Phase
    {
        // Held as integers so that the session's enums and the face's can both be cast to and from
        // them.
        int phase = 0, reason = 0;
        bool operator==(const _Phase &) const = default;
    };
    struct _Panel
    {
        bool mac = false, partner = false, canDemo = false;
        // deviceKey has no getter here, but it takes part in the comparison, so a new key alone
        // still emits panelChanged.
        QString source, partnerName, webAddress, device, deviceKey;
        QList<SessionListEntry> lists;
        QString current;
        bool demo = false, canRemove = false;
        // The defaulted comparison covers every member, so a field added to the struct is compared
        // without further work, provided its type has an equality operator.
        bool operator==(const _Panel &) const = default;
    };
    struct _Catalog
    {
        bool has = false;
        SessionCounts counts;
        QStringList loading, failed;
        // A part's list is replaced when it arrives: a refresh with the same counts is a change too.
        QList<quintptr> lists;
        // Addresses kept as numbers, for comparing only. They don't keep the catalog or its lists
        // alive and must not be turned back into pointers.
        quintptr catalog = 0;
        bool operator==(const _Catalog &) const = default;
    };
    struct _Featured
    {
        int movies = 0, series = 0;
        // Tells apart two featured sets of the same size, which the counts alone cannot.
        QByteArray json;
        bool operator==(const _Featured &) const = default;
    };
    struct _Prefs
    {
        QString lang;
        bool adult = false, grouping = false;
        // Names of the format, fit and mode, not their enum values, as QML receives them as text.
        QString format, fit, mode;
        bool operator==(const _Prefs &) const = default;
    };
    // In the order the signals go out.
    struct _Shown
    {
        _Phase phase;
        // The entry mode as a number; a single value needs no struct of its own to be compared.
        int entry = 0;
        SessionSteps steps;
        _Panel panel;
        SessionMessage message;
        _Catalog catalog;
        _Featured featured;
        SessionUpdateOffer update;
        _Prefs prefs;
    };

    explicit SessionFace(QObject *parent = nullptr);
    void _attach(AppSession *session);
    void _watchCatalog();
    _Shown _read() const;

    // Not owned. It clears itself when the session is destroyed, which makes the next reading fall
    // back to the defaults.
    QPointer<AppSession> _session;
    // The catalog that _catalogConnection listens to, kept to notice when the session opens
    // another one.
    QPointer<Catalog> _catalog;
    // Holding the connection lets exactly this one be dropped when the catalog changes; an empty
    // handle, as before the first catalog, is harmless to disconnect.
    QMetaObject::Connection _catalogConnection;
    // Written only by refresh, one concern at a time.
    _Shown _shown;
};
