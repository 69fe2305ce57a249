/*
 * Keeps a snapshot of the session's state for the screens and announces what changed in it.
 * _attach wires the signals of the session and its parts to refresh, which follows the current
 * catalog, starts the warm-up, reads a whole new snapshot with _read and compares it with _shown
 * concern by concern. The getters mostly answer from _shown, so a change is visible only once
 * refresh has taken it. Actions from the screens go the other way, straight to the session, and do
 * nothing while none is attached.
 */
#include "ui/session/session_face.h"

#include "ui/content/catalog_warm.h"

#include "app/session/app_session.h"
#include "core/catalog/catalog_parts.h"
#include "core/device/device_identity.h"
#include "core/live/stream_format.h"
#include "core/playback/video_modes.h"

#include <QQmlEngine>
#include <algorithm>

// Phases, reasons and entry modes cross between the two sets of enums as plain integers, so their
// numbers must agree. For the last two enums only the final value is checked, which catches a
// value added or removed before it on one side.
static_assert(int(SessionFace::Phase::Boot) == int(AppSession::Phase::boot));
static_assert(int(SessionFace::Phase::Network) == int(AppSession::Phase::network));
static_assert(int(SessionFace::Phase::Entry) == int(AppSession::Phase::entry));
static_assert(int(SessionFace::Phase::ListIssue) == int(AppSession::Phase::listIssue));
static_assert(int(SessionFace::Phase::Home) == int(AppSession::Phase::home));
static_assert(int(SessionFace::IssueReason::Down) == int(IssueReason::down));
static_assert(int(SessionFace::EntryMode::Partner) == int(EntryMode::partner));

namespace {

QString lit(const char *s) { return QString::fromLatin1(s); }

// A QSet has no dependable order, so the names are listed in the order of allPartKinds. Equal sets
// then give equal lists, and the comparison in refresh doesn't report a change that is only a
// reordering.
QStringList sortedParts(const QSet<QString> &parts)
{
    QStringList out;
    for (const PartKind kind : allPartKinds)
        if (parts.contains(partName(kind)))
            out.append(partName(kind));
    return out;
}

}  // namespace

SessionFace::SessionFace(QObject *parent) : QObject(parent) {}

SessionFace *SessionFace::instance()
{
    static SessionFace *face = new SessionFace;  // lives as long as the process, like the session's screens
    return face;
}

SessionFace *SessionFace::create(QQmlEngine *, QJSEngine *)
{
    SessionFace *face = instance();
    // The engine would otherwise own what a singleton factory returns and delete it on shutdown,
    // while instance() would go on handing out the same pointer.
    QQmlEngine::setObjectOwnership(face, QQmlEngine::CppOwnership);
    return face;
}

void SessionFace::setSession(AppSession *session) { instance()->_attach(session); }

void SessionFace::_attach(AppSession *session)
{
    if (_session == session)
        return;
    // The session's parts are senders of their own, so disconnecting the session alone would leave
    // their signals reaching refresh after a switch. The catalog's connection is kept apart and is
    // replaced by _watchCatalog in the refresh below.
    if (_session) {
        disconnect(_session, nullptr, this, nullptr);
        disconnect(_session->updateOffer, nullptr, this, nullptr);
        disconnect(&_session->library(), nullptr, this, nullptr);
        disconnect(&_session->list(), nullptr, this, nullptr);
        disconnect(&_session->settings(), nullptr, this, nullptr);
        disconnect(&_session->account(), nullptr, this, nullptr);
    }
    _session = session;
    if (session) {
        connect(session, &AppSession::changed, this, &SessionFace::refresh);
        connect(session->updateOffer, &UpdateOfferHolder::changed, this, &SessionFace::refresh);
        connect(&session->library(), &UserLibrary::unlockChanged, this, &SessionFace::refresh);
        // The settings shown, and the catalog order the warm-up follows.
        DeviceSettings *settings = &session->settings();
        for (const auto signal :
             {&DeviceSettings::languageChanged, &DeviceSettings::streamFormatChanged, &DeviceSettings::groupingChanged})
            connect(settings, signal, this, &SessionFace::refresh);
        connect(settings, &DeviceSettings::orderChanged, this, &SessionFace::refresh);
        // The device, the panel's answer and the messages.
        const PanelAccount *account = &session->account();
        for (const auto signal :
             {&PanelAccount::macChanged, &PanelAccount::deviceKeyChanged, &PanelAccount::answerChanged,
              &PanelAccount::loginOptionsChanged, &PanelAccount::webAddressChanged, &PanelAccount::loginSourceChanged,
              &PanelAccount::partnerNameChanged, &PanelAccount::messagesChanged})
            connect(account, signal, this, &SessionFace::refresh);
        // The open list's changes show without waiting for the session's notification.
        OpenList *list = &session->list();
        for (const auto signal : {&OpenList::listChanged, &OpenList::catalogChanged, &OpenList::stepsChanged})
            connect(list, signal, this, &SessionFace::refresh);
        // Reads _session when the signal arrives, and only warms the catalog: no snapshot is
        // compared here.
        connect(session, &AppSession::liveBuildLanded, this, [this] { warmCatalog(_session); });
        connect(session, &QObject::destroyed, this, [this] {
            // The pointer is already null here: show the detached state directly.
            emit attachedChanged();
            refresh();
        });
    }
    emit attachedChanged();
    refresh();
}

// Moves the change connection to the catalog now open, dropping the old one first so that a
// replaced catalog no longer triggers refresh. _catalog is a QPointer and turns null when its
// catalog dies, so a new catalog at the same address still counts as different and gets connected.
void SessionFace::_watchCatalog()
{
    Catalog *current = _session && _session->list().catalog() ? _session->list().catalog().get() : nullptr;
    if (_catalog == current)
        return;
    disconnect(_catalogConnection);
    _catalog = current;
    if (current)
        _catalogConnection = connect(current, &Catalog::changed, this, &SessionFace::refresh);
}

SessionFace::_Shown SessionFace::_read() const
{
    _Shown v;
    AppSession *s = _session;
    // The untouched defaults are the detached state; refresh compares them like any other reading,
    // so detaching emits signals only for the concerns that weren't at their defaults.
    if (!s)
        return v;
    v.phase = {int(s->phase()), int(s->issueReason())};
    v.entry = int(s->entryMode());
    v.steps = SessionSteps::fromHash(s->list().steps());

    _Panel &p = v.panel;
    const PanelAccount &account = s->account();
    p.mac = account.loginOptions().mac;
    p.partner = account.loginOptions().partner;
    p.canDemo = s->canDemo();
    p.source = account.loginSource() == LoginSource::partner ? lit("partner")
               : account.loginSource() == LoginSource::demo  ? lit("demo")
                                                             : lit("mac");
    p.partnerName = account.partnerName();
    p.webAddress = account.webAddress();
    p.device = DeviceIdentity::display(account.mac());
    p.deviceKey = account.deviceKey();
    for (const PanelList &l : account.lists())
        p.lists.append({l.id, l.name});
    p.current = s->list().current() ? s->list().current()->id : QString();
    p.demo = s->list().isDemo();
    p.canRemove = s->canRemoveList();

    // The texts are resolved here for the current language, so switching language can change the
    // message shown even when its id stays the same.
    if (const auto msg = s->nextMessage()) {
        const QString lang = s->lang();
        v.message = {true, msg->id, msg->titleFor(lang), msg->bodyFor(lang), msg->warning, msg->once};
    }

    if (const auto &cat = s->list().catalog()) {
        _Catalog &c = v.catalog;
        c.has = true;
        // A list that hasn't arrived counts as 0, the same as an empty one. The addresses gathered
        // below tell the two apart.
        const auto size = [](const auto &list) { return list ? int(list->size()) : 0; };
        c.counts = {size(cat->live()),     size(cat->vod()),     size(cat->series()),
                    size(cat->liveCats()), size(cat->vodCats()), size(cat->seriesCats())};
        c.loading = sortedParts(cat->pending);
        c.failed = sortedParts(cat->failed);
        // Takes the address of each part's list as its identity, with 0 for a part that has none.
        // If 500 movies are replaced by 500 others while the old list is still held, the counts
        // match but the address differs, so catalogChanged goes out.
        for (const PartKind kind : allPartKinds) {
            const CatalogPart part = partOf(*cat, kind);
            const void *list = part.live     ? static_cast<const void *>(part.live.get())
                               : part.vod    ? static_cast<const void *>(part.vod.get())
                               : part.series ? static_cast<const void *>(part.series.get())
                                             : static_cast<const void *>(part.cats.get());
            c.lists.append(quintptr(list));
        }
        c.catalog = quintptr(cat.get());
    }

    const TmdbFeatured f = s->featured();
    // The JSON text is kept for comparison: three featured movies swapped for three others leave
    // the counts equal but not the text.
    v.featured = {int(f.movies.size()), int(f.series.size()), JsonValue(f.toJson()).toJson()};

    if (const auto &offer = s->updateOffer->value())
        v.update = {true, offer->version, offer->required, offer->notes};

    v.prefs = {s->lang(),
               s->library().adultUnlocked(),
               s->settings().grouping(),
               StreamFormatX::name(s->settings().streamFormat()),
               VideoFitX::name(s->prefs.videoFit()),
               VideoModeX::name(s->prefs.videoMode())};
    return v;
}

void SessionFace::refresh()
{
    // Comes before the reading so that the catalog being read is also the one whose later changes
    // are heard.
    _watchCatalog();
    warmCatalog(_session);
    const _Shown now = _read();
    // Each concern is taken, then announced, in turn: a slot of one sees the others as they were.
    const auto take = [this](auto &shown, const auto &read, void (SessionFace::*announce)()) {
        // An equal value stays silent. Otherwise it is stored before the signal goes out, because
        // bindings call the getter from within the emit and would read the old value if the order
        // were reversed.
        if (shown == read)
            return;
        shown = read;
        emit(this->*announce)();
    };
    take(_shown.phase, now.phase, &SessionFace::phaseChanged);
    take(_shown.entry, now.entry, &SessionFace::entryChanged);
    take(_shown.steps, now.steps, &SessionFace::stepsChanged);
    take(_shown.panel, now.panel, &SessionFace::panelChanged);
    take(_shown.message, now.message, &SessionFace::messagesChanged);
    take(_shown.catalog, now.catalog, &SessionFace::catalogChanged);
    take(_shown.featured, now.featured, &SessionFace::featuredChanged);
    take(_shown.update, now.update, &SessionFace::updateOfferChanged);
    take(_shown.prefs, now.prefs, &SessionFace::prefsChanged);
}

// Detached, or before a language is known, the stored value is empty and "pt" is answered instead.
QString SessionFace::lang() const { return _shown.prefs.lang.isEmpty() ? lit("pt") : _shown.prefs.lang; }

void SessionFace::retry()
{
    if (_session)
        _session->retry();
}

void SessionFace::startDemo()
{
    if (_session)
        _session->startDemo();
}

void SessionFace::setEntryMode(SessionFace::EntryMode mode)
{
    // The leading :: picks the session's own enum over the nested one of the same name; the cast
    // relies on the assertion at the top.
    if (_session)
        _session->setEntryMode(::EntryMode(int(mode)));
}

bool SessionFace::entryGoBack() { return _session && _session->entryGoBack(); }

void SessionFace::closeMessage(const QString &id)
{
    if (!_session)
        return;
    // The screens know a message only by its id, so the full record is looked up here, and an
    // unknown id does nothing. The loop ends right after the close, so it never steps on through
    // messages which that call may have changed.
    for (const PanelMessage &m : _session->account().messages()) {
        if (m.id == id) {
            _session->closeMessage(m);
            break;
        }
    }
}

void SessionFace::onForeground()
{
    if (_session)
        _session->onForeground();
}

void SessionFace::onBackground()
{
    if (_session)
        _session->onBackground();
}
