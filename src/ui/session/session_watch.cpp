#include "ui/session/session_watch.h"

#include "app/session/app_session.h"

void SessionWatch::setSession(AppSession *session)
{
    stop();
    _session = session;
    if (session)
        _sessionConnection = connect(session, &AppSession::changed, this, &SessionWatch::changed);
}

void SessionWatch::followCatalog()
{
    Catalog *cat = _session ? _session->catalog.get() : nullptr;
    if (_catalog == cat)
        return;
    disconnect(_catalogConnection);
    _catalog = cat;
    if (cat)
        _catalogConnection = connect(cat, &Catalog::changed, this, &SessionWatch::changed);
}

void SessionWatch::stop()
{
    disconnect(_sessionConnection);
    disconnect(_catalogConnection);
    _catalog = nullptr;
}
