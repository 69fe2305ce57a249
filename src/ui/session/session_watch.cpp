/*
 * Gathers the signals of a session, its library, its device settings and the open catalog into the
 * one changed() signal. The session's connections run from setSession to stop, while followCatalog
 * swaps the catalog's pair whenever the session holds another catalog. setSession lets go of the
 * old catalog without taking up the new one, so catalog changes are heard only once followCatalog
 * has run.
 */
#include "ui/session/session_watch.h"

#include "app/session/app_session.h"
#include "ui/content/catalog_memo.h"

void SessionWatch::setSession(AppSession *session, Parts parts)
{
    // Dropping the old connections first keeps a second call, even with the same session, from
    // emitting changed() twice per signal. A null session then leaves nothing connected.
    stop();
    _session = session;
    if (!session)
        return;
    _sessionConnections.append(connect(session, &AppSession::changed, this, &SessionWatch::changed));
    _sessionConnections.append(connect(session, &AppSession::liveBuildLanded, this, &SessionWatch::changed));
    UserLibrary *lib = &session->library();
    const std::pair<Part, void (UserLibrary::*)()> libraryParts[] = {{History, &UserLibrary::historyChanged},
                                                                     {Recents, &UserLibrary::recentsChanged},
                                                                     {Favourites, &UserLibrary::favouritesChanged},
                                                                     {Hidden, &UserLibrary::hiddenChanged},
                                                                     {Unlock, &UserLibrary::unlockChanged}};
    // With History | Unlock only historyChanged and unlockChanged are connected; writes to the
    // other parts cause no redraw.
    for (const auto &[part, signal] : libraryParts)
        if (parts.testFlag(part))
            _sessionConnections.append(connect(lib, signal, this, &SessionWatch::changed));
    DeviceSettings *settings = &session->settings();
    const std::pair<Part, void (DeviceSettings::*)()> settingParts[] = {{Language, &DeviceSettings::languageChanged},
                                                                        {StreamFormat, &DeviceSettings::streamFormatChanged},
                                                                        {Grouping, &DeviceSettings::groupingChanged}};
    for (const auto &[part, signal] : settingParts)
        if (parts.testFlag(part))
            _sessionConnections.append(connect(settings, signal, this, &SessionWatch::changed));
    if (parts.testFlag(Order))
        _sessionConnections.append(connect(settings, &DeviceSettings::orderChanged, this, &SessionWatch::changed));
}

void SessionWatch::followCatalog()
{
    Catalog *cat = _session ? _session->list().catalog().get() : nullptr;
    // The same catalog returns here, so a call at every redraw adds no duplicate connections.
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
    for (const QMetaObject::Connection &c : std::as_const(_sessionConnections))
        disconnect(c);
    _sessionConnections.clear();
    disconnect(_catalogConnection);
    disconnect(_memoConnection);
    // Without this reset, followCatalog would take the same catalog for one already connected and
    // return early.
    _catalog = nullptr;
}
