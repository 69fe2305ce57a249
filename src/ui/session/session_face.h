// The screens' typed view of the session: one QML singleton over the one AppSession, with one change
// signal per concern. Each concern's values are compared with what the face last showed, and its signal
// is emitted only when they differ, so a catalog part arriving re-evaluates only the bindings that read
// the catalog. notified() is the session's own notification, for views that rebuild on every change.
#pragma once

#include "app/session/app_session.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QJSEngine;
class QQmlEngine;

class SessionFace : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Session)
    QML_SINGLETON

    Q_PROPERTY(bool attached READ attached NOTIFY attachedChanged)

    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(IssueReason issueReason READ issueReason NOTIFY phaseChanged)

    Q_PROPERTY(EntryMode entryMode READ entryMode NOTIFY entryChanged)

    Q_PROPERTY(QVariantMap steps READ steps NOTIFY stepsChanged)

    Q_PROPERTY(bool loginMac READ loginMac NOTIFY panelChanged)
    Q_PROPERTY(bool loginPartner READ loginPartner NOTIFY panelChanged)
    Q_PROPERTY(bool canDemo READ canDemo NOTIFY panelChanged)
    Q_PROPERTY(QString loginSource READ loginSource NOTIFY panelChanged)
    Q_PROPERTY(QString partnerName READ partnerName NOTIFY panelChanged)
    Q_PROPERTY(QString webAddress READ webAddress NOTIFY panelChanged)
    Q_PROPERTY(QString deviceAddress READ deviceAddress NOTIFY panelChanged)
    // [{id, name}] of the last panel answer, in its order.
    Q_PROPERTY(QVariantList lists READ lists NOTIFY panelChanged)
    Q_PROPERTY(QString currentListId READ currentListId NOTIFY panelChanged)
    Q_PROPERTY(bool isDemo READ isDemo NOTIFY panelChanged)
    Q_PROPERTY(bool canRemoveList READ canRemoveList NOTIFY panelChanged)

    // {id, title, body, warning, once} of the message to show, in the language shown; empty when none.
    Q_PROPERTY(QVariantMap nextMessage READ nextMessage NOTIFY messagesChanged)

    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY catalogChanged)
    // {live, movies, series, liveCats, vodCats, seriesCats}
    Q_PROPERTY(QVariantMap catalogCounts READ catalogCounts NOTIFY catalogChanged)
    Q_PROPERTY(QStringList loadingParts READ loadingParts NOTIFY catalogChanged)
    Q_PROPERTY(QStringList failedParts READ failedParts NOTIFY catalogChanged)

    Q_PROPERTY(int featuredMovies READ featuredMovies NOTIFY featuredChanged)
    Q_PROPERTY(int featuredSeries READ featuredSeries NOTIFY featuredChanged)

    // {version, required, notes}; empty without an offer.
    Q_PROPERTY(QVariantMap updateOffer READ updateOffer NOTIFY updateOfferChanged)

    Q_PROPERTY(QString lang READ lang NOTIFY prefsChanged)
    Q_PROPERTY(bool adultUnlocked READ adultUnlocked NOTIFY prefsChanged)
    Q_PROPERTY(bool liveGrouping READ liveGrouping NOTIFY prefsChanged)
    Q_PROPERTY(QString streamFormat READ streamFormat NOTIFY prefsChanged)
    Q_PROPERTY(QString videoFit READ videoFit NOTIFY prefsChanged)
    Q_PROPERTY(QString videoMode READ videoMode NOTIFY prefsChanged)

public:
    // In the session's order.
    enum class Phase { Boot, Network, Entry, ListIssue, Home };
    Q_ENUM(Phase)
    enum class IssueReason { None, Invalid, Refused, Expired, Down };
    Q_ENUM(IssueReason)
    enum class EntryMode { Mac, Partner };
    Q_ENUM(EntryMode)

    // The concerns, for counting and tests.
    enum Concern {
        PhaseConcern,
        EntryConcern,
        StepsConcern,
        PanelConcern,
        MessagesConcern,
        CatalogConcern,
        FeaturedConcern,
        UpdateConcern,
        PrefsConcern,
        ConcernCount
    };

    static SessionFace *instance();
    static SessionFace *create(QQmlEngine *, QJSEngine *);
    // The session the face shows (start-up sets it once; null detaches). Not owned.
    static void setSession(AppSession *session);
    AppSession *session() const { return _session; }

    bool attached() const { return _session != nullptr; }
    Phase phase() const;
    IssueReason issueReason() const;
    EntryMode entryMode() const;
    QVariantMap steps() const { return _state[StepsConcern].value(QStringLiteral("steps")).toMap(); }
    bool loginMac() const { return _b(PanelConcern, "mac"); }
    bool loginPartner() const { return _b(PanelConcern, "partner"); }
    bool canDemo() const { return _b(PanelConcern, "canDemo"); }
    QString loginSource() const { return _s(PanelConcern, "source"); }
    QString partnerName() const { return _s(PanelConcern, "partnerName"); }
    QString webAddress() const { return _s(PanelConcern, "webAddress"); }
    QString deviceAddress() const { return _s(PanelConcern, "device"); }
    QVariantList lists() const { return _state[PanelConcern].value(QStringLiteral("lists")).toList(); }
    QString currentListId() const { return _s(PanelConcern, "current"); }
    bool isDemo() const { return _b(PanelConcern, "demo"); }
    bool canRemoveList() const { return _b(PanelConcern, "canRemove"); }
    QVariantMap nextMessage() const { return _state[MessagesConcern].value(QStringLiteral("next")).toMap(); }
    bool hasCatalog() const { return _b(CatalogConcern, "has"); }
    QVariantMap catalogCounts() const { return _state[CatalogConcern].value(QStringLiteral("counts")).toMap(); }
    QStringList loadingParts() const { return _state[CatalogConcern].value(QStringLiteral("loading")).toStringList(); }
    QStringList failedParts() const { return _state[CatalogConcern].value(QStringLiteral("failed")).toStringList(); }
    int featuredMovies() const { return _state[FeaturedConcern].value(QStringLiteral("movies")).toInt(); }
    int featuredSeries() const { return _state[FeaturedConcern].value(QStringLiteral("series")).toInt(); }
    QVariantMap updateOffer() const { return _state[UpdateConcern].value(QStringLiteral("offer")).toMap(); }
    QString lang() const;
    bool adultUnlocked() const { return _b(PrefsConcern, "adult"); }
    bool liveGrouping() const { return _b(PrefsConcern, "grouping"); }
    QString streamFormat() const { return _s(PrefsConcern, "format"); }
    QString videoFit() const { return _s(PrefsConcern, "fit"); }
    QString videoMode() const { return _s(PrefsConcern, "mode"); }

    // The session's change notification (screens call it after changing user data in the preferences).
    Q_INVOKABLE void notify();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void startDemo();
    Q_INVOKABLE void setEntryMode(SessionFace::EntryMode mode);
    Q_INVOKABLE bool entryGoBack();
    Q_INVOKABLE void closeMessage(const QString &id);
    Q_INVOKABLE void onForeground();
    Q_INVOKABLE void onBackground();

    // Compares every concern with the session now and emits the signals of those that changed.
    void refresh();

signals:
    void attachedChanged();
    void notified();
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
    explicit SessionFace(QObject *parent = nullptr);
    void _attach(AppSession *session);
    void _watchCatalog();
    QVariantMap _read(Concern concern) const;
    void _emit(Concern concern);
    bool _b(Concern c, const char *key) const { return _state[c].value(QLatin1String(key)).toBool(); }
    QString _s(Concern c, const char *key) const { return _state[c].value(QLatin1String(key)).toString(); }

    QPointer<AppSession> _session;
    QPointer<Catalog> _catalog;
    QMetaObject::Connection _catalogConnection;
    QVariantMap _state[ConcernCount];
};
