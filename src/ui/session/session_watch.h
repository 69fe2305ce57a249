// What a screen redraws on: its session's notification, the open catalog's own (the loader tells the
// catalog of a part that arrived, and the session may not notify for it), and what is made from them off
// the GUI thread landing (the live grouping, the catalog's memos). The catalog followed is the one
// the session holds when the screen last redrew: call followCatalog() at every redraw.
//
//   connect(&_watch, &SessionWatch::changed, this, &HomeController::refresh);
//   _watch.setSession(session);     // in setDeps
//   _watch.followCatalog();         // at the start of refresh
//   _watch.stop();                  // when the screen closes
#pragma once

#include <QObject>
#include <QPointer>

class AppSession;

class SessionWatch : public QObject
{
    Q_OBJECT

public:
    explicit SessionWatch(QObject *parent = nullptr) : QObject(parent) {}

    void setSession(AppSession *session);
    void followCatalog();
    // Nothing is told after this, until the next setSession.
    void stop();

signals:
    void changed();

private:
    QPointer<AppSession> _session;
    QPointer<QObject> _catalog;
    QMetaObject::Connection _sessionConnection, _liveConnection, _catalogConnection, _memoConnection;
};
