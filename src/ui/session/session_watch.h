// What a screen redraws on: its session's notification, the open catalog's own (the loader tells the
// catalog of a part that arrived, and the session may not notify for it), what is made from them off the
// GUI thread landing (the live grouping, the catalog's memos), and the writes to the user's library and
// the device settings the screen shows (each named in setSession). The catalog followed is the one the session holds when the
// screen last redrew: call followCatalog() at every redraw.
//
//   connect(&_watch, &SessionWatch::changed, this, &HomeController::refresh);
//   _watch.setSession(session, SessionWatch::History | SessionWatch::Unlock);     // in setDeps
//   _watch.followCatalog();         // at the start of refresh
//   _watch.stop();                  // when the screen closes
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class AppSession;

class SessionWatch : public QObject
{
    Q_OBJECT

public:
    // The library's writes and the device settings a screen shows.
    enum Part {
        History = 1,
        Recents = 2,
        Favourites = 4,
        Hidden = 8,
        Unlock = 16,
        Language = 32,
        StreamFormat = 64,
        Grouping = 128,
        Order = 256  // of movies or series, either
    };
    Q_DECLARE_FLAGS(Parts, Part)

    explicit SessionWatch(QObject *parent = nullptr) : QObject(parent) {}

    void setSession(AppSession *session, Parts parts = {});
    void followCatalog();
    // Nothing is told after this, until the next setSession.
    void stop();

signals:
    void changed();

private:
    QPointer<AppSession> _session;
    QPointer<QObject> _catalog;
    QMetaObject::Connection _catalogConnection, _memoConnection;
    QList<QMetaObject::Connection> _sessionConnections;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SessionWatch::Parts)
