#include "ui/session/session_watch.h"

#include "app/session/app_session.h"
#include "ui/content/catalog_memo.h"

void SessionWatch::setSession(AppSession *session)
{
    stop();
    _session = session;
    if (session) {
        _sessionConnection = connect(session, &AppSession::changed, this, &SessionWatch::changed);
        _liveConnection = connect(session, &AppSession::liveBuildLanded, this, &SessionWatch::changed);
    }
}

void SessionWatch::followCatalog()
{
    Catalog *cat = _session ? _session->catalog.get() : nullptr;
    if (_catalog == cat)
        return;
    disconnect(_catalogConnection);
    disconnect(_memoConnection);
    _catalog = cat;
    if (cat) {
        _catalogConnection = connect(cat, &Catalog::changed, this, &SessionWatch::changed);
        // What the screens derive from the catalog off the GUI thread lands later.
        _memoConnection = connect(CatalogMemoHub::of(cat), &CatalogMemoHub::landed, this, &SessionWatch::changed);
    }
}

void SessionWatch::stop()
{
    disconnect(_sessionConnection);
    disconnect(_liveConnection);
    disconnect(_catalogConnection);
    disconnect(_memoConnection);
    _catalog = nullptr;
}
