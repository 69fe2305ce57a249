// The issue screens' rules: what the network and list-issue variants say and which buttons they offer
// (by the issue reason, how the device got its lists, the partner sign-in and the demo), the panel hint,
// the layout numbers, and the actions, each a session operation.
#pragma once

#include "app/session/outcome.h"
#include "ui/session/session_face.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

class AppExit;
class AppSession;

// What the issue screens' controller works with. Every member may be left empty.
struct IssueDeps
{
    AppSession *session = nullptr;  // the session face's session when null
    AppExit *exit = nullptr;  // leaving the application; the application's exit when null
    std::function<QCoro::Task<Outcome>()> logout;  // the sign-out; the session's partner sign-out when empty
};

struct IssueFacts
{
    bool listIssue = false;  // else the network phase
    QString reason;  // "invalid", "refused", "expired", "down" or ""
    QString source;  // "mac", "partner" or "demo"
    bool partnerAllowed = false;
    bool canDemo = false;
};

struct IssueContent
{
    QString title, status;  // translation keys
    bool amber = false;  // the status dot: amber (network) or red
    QString help;  // the list-issue help's key ("" for the network variant)
    QStringList steps;  // keys of the numbered steps
    int gap = 0;  // above the buttons
    QStringList buttons;  // "retry", "otherList", "logout", "partner", "demo", "exit"
};

class IssueController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SessionFace::Phase phase MEMBER _phase NOTIFY factsChanged)
    Q_PROPERTY(SessionFace::IssueReason reason MEMBER _reason NOTIFY factsChanged)
    Q_PROPERTY(QString source MEMBER _source NOTIFY factsChanged)
    Q_PROPERTY(bool partnerAllowed MEMBER _partnerAllowed NOTIFY factsChanged)
    Q_PROPERTY(bool canDemo MEMBER _canDemo NOTIFY factsChanged)
    Q_PROPERTY(QString partnerName MEMBER _partnerName NOTIFY factsChanged)
    Q_PROPERTY(QString webAddress MEMBER _webAddress NOTIFY factsChanged)
    // {title, status, amber, paragraphs [texts], steps [texts], gap, buttons [ids]}, translated.
    Q_PROPERTY(QVariantMap content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString panelHint READ panelHint NOTIFY contentChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit IssueController(QObject *parent = nullptr);

    static IssueContent decide(const IssueFacts &facts);
    static QString reasonName(SessionFace::IssueReason reason);
    // The panel hint with the configured web address replaced by the session's.
    static QString panelHintFor(const QString &webAddress);
    // {d, textWidth, cardWidth, cardMinHeight, stacked, top, textTop, cardPad, dividerGap} for W x H.
    Q_INVOKABLE static QVariantMap layout(qreal width, qreal height);

    QVariantMap content() const;
    QString panelHint() const { return panelHintFor(_webAddress); }
    bool busy() const { return _busy; }

    // A button's action by its id.
    Q_INVOKABLE void act(const QString &button);

    // Tests; kept for the controller's life.
    void setDeps(IssueDeps deps);

signals:
    void factsChanged();
    void contentChanged();
    void busyChanged();
    // A failed sign-out: the view shows a toast.
    void toastRequested(const QString &title, const QString &detail);

private:
    QCoro::Task<void> _logout();
    AppSession *_session() const;

    IssueDeps _deps;
    QPointer<AppSession> _sessionRef;
    SessionFace::Phase _phase = SessionFace::Phase::Network;
    SessionFace::IssueReason _reason = SessionFace::IssueReason::None;
    QString _source = QStringLiteral("mac");
    bool _partnerAllowed = false;
    bool _canDemo = false;
    QString _partnerName;
    QString _webAddress;
    bool _busy = false;
};
