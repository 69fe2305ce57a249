#include "ui/session/session_face.h"

#include "ui/content/catalog_warm.h"

#include "app/session/app_session.h"
#include "core/catalog/catalog_parts.h"
#include "core/device/device_identity.h"
#include "core/live/stream_format.h"
#include "core/playback/video_modes.h"

#include <QQmlEngine>
#include <algorithm>

static_assert(int(SessionFace::Phase::Boot) == int(AppSession::Phase::boot));
static_assert(int(SessionFace::Phase::Network) == int(AppSession::Phase::network));
static_assert(int(SessionFace::Phase::Entry) == int(AppSession::Phase::entry));
static_assert(int(SessionFace::Phase::ListIssue) == int(AppSession::Phase::listIssue));
static_assert(int(SessionFace::Phase::Home) == int(AppSession::Phase::home));
static_assert(int(SessionFace::IssueReason::Down) == int(IssueReason::down));
static_assert(int(SessionFace::EntryMode::Partner) == int(EntryMode::partner));

namespace {

QString lit(const char *s) { return QString::fromLatin1(s); }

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
    QQmlEngine::setObjectOwnership(face, QQmlEngine::CppOwnership);
    return face;
}

void SessionFace::setSession(AppSession *session) { instance()->_attach(session); }

void SessionFace::_attach(AppSession *session)
{
    if (_session == session)
        return;
    if (_session) {
        disconnect(_session, nullptr, this, nullptr);
        disconnect(_session->updateOffer, nullptr, this, nullptr);
        disconnect(&_session->library(), nullptr, this, nullptr);
        disconnect(&_session->list(), nullptr, this, nullptr);
        disconnect(&_session->settings(), nullptr, this, nullptr);
    }
    _session = session;
    if (session) {
        connect(session, &AppSession::changed, this, [this] {
            refresh();
            emit notified();
        });
        connect(session->updateOffer, &UpdateOfferHolder::changed, this, &SessionFace::refresh);
        connect(&session->library(), &UserLibrary::unlockChanged, this, &SessionFace::refresh);
        // The settings shown, and the catalog order the warm-up follows.
        DeviceSettings *settings = &session->settings();
        for (const auto signal :
             {&DeviceSettings::languageChanged, &DeviceSettings::streamFormatChanged, &DeviceSettings::groupingChanged})
            connect(settings, signal, this, &SessionFace::refresh);
        connect(settings, &DeviceSettings::orderChanged, this, &SessionFace::refresh);
        // The open list's changes show without waiting for the session's notification.
        OpenList *list = &session->list();
        for (const auto signal : {&OpenList::listChanged, &OpenList::catalogChanged, &OpenList::stepsChanged})
            connect(list, signal, this, &SessionFace::refresh);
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

QVariantMap SessionFace::_read(Concern concern) const
{
    QVariantMap m;
    AppSession *s = _session;
    if (!s)
        return m;
    switch (concern) {
    case PhaseConcern:
        m.insert(lit("phase"), int(s->phase()));
        m.insert(lit("reason"), int(s->issueReason()));
        break;
    case EntryConcern: m.insert(lit("mode"), int(s->entryMode())); break;
    case StepsConcern: m.insert(lit("steps"), s->stepsMap()); break;
    case PanelConcern: {
        m.insert(lit("mac"), s->loginOptions.mac);
        m.insert(lit("partner"), s->loginOptions.partner);
        m.insert(lit("canDemo"), s->canDemo());
        m.insert(lit("source"), s->loginSource == LoginSource::partner ? lit("partner")
                                : s->loginSource == LoginSource::demo  ? lit("demo")
                                                                       : lit("mac"));
        m.insert(lit("partnerName"), s->partnerName);
        m.insert(lit("webAddress"), s->webAddress);
        m.insert(lit("device"), DeviceIdentity::display(s->mac));
        QVariantList lists;
        if (s->panelData)
            for (const PanelList &l : s->panelData->lists)
                lists.append(QVariantMap{{lit("id"), l.id}, {lit("name"), l.name}});
        m.insert(lit("lists"), lists);
        m.insert(lit("current"), s->list().current() ? s->list().current()->id : QString());
        m.insert(lit("demo"), s->list().isDemo());
        m.insert(lit("canRemove"), s->canRemoveList());
        break;
    }
    case MessagesConcern:
        if (const auto msg = s->nextMessage()) {
            const QString lang = s->lang();
            m.insert(lit("next"), QVariantMap{{lit("id"), msg->id},
                                              {lit("title"), msg->titleFor(lang)},
                                              {lit("body"), msg->bodyFor(lang)},
                                              {lit("warning"), msg->warning},
                                              {lit("once"), msg->once}});
        }
        break;
    case CatalogConcern:
        if (const auto &cat = s->list().catalog()) {
            m.insert(lit("has"), true);
            m.insert(lit("counts"), s->catalogCounts());
            m.insert(lit("loading"), sortedParts(cat->pending));
            m.insert(lit("failed"), sortedParts(cat->failed));
            // A part's list is replaced when it arrives: a refresh with the same counts is a change too.
            QVariantList ids;
            for (const PartKind kind : allPartKinds) {
                const CatalogPart p = partOf(*cat, kind);
                const void *list = p.live     ? static_cast<const void *>(p.live.get())
                                   : p.vod    ? static_cast<const void *>(p.vod.get())
                                   : p.series ? static_cast<const void *>(p.series.get())
                                              : static_cast<const void *>(p.cats.get());
                ids.append(quintptr(list));
            }
            m.insert(lit("lists"), ids);
            m.insert(lit("catalog"), quintptr(cat.get()));
        }
        break;
    case FeaturedConcern: {
        const TmdbFeatured f = s->featured();
        m.insert(lit("movies"), int(f.movies.size()));
        m.insert(lit("series"), int(f.series.size()));
        m.insert(lit("json"), JsonValue(f.toJson()).toJson());
        break;
    }
    case UpdateConcern:
        if (const auto &offer = s->updateOffer->value())
            m.insert(lit("offer"), QVariantMap{{lit("version"), offer->version},
                                               {lit("required"), offer->required},
                                               {lit("notes"), offer->notes}});
        break;
    case PrefsConcern:
        m.insert(lit("lang"), s->lang());
        m.insert(lit("adult"), s->library().adultUnlocked());
        m.insert(lit("grouping"), s->prefs.grouping());
        m.insert(lit("format"), StreamFormatX::name(s->prefs.streamFormat()));
        m.insert(lit("fit"), VideoFitX::name(s->prefs.videoFit()));
        m.insert(lit("mode"), VideoModeX::name(s->prefs.videoMode()));
        break;
    case ConcernCount: break;
    }
    return m;
}

void SessionFace::refresh()
{
    _watchCatalog();
    warmCatalog(_session);
    for (int c = 0; c < ConcernCount; ++c) {
        QVariantMap now = _read(Concern(c));
        if (now == _state[c])
            continue;
        _state[c] = std::move(now);
        _emit(Concern(c));
    }
}

void SessionFace::_emit(Concern concern)
{
    switch (concern) {
    case PhaseConcern: emit phaseChanged(); break;
    case EntryConcern: emit entryChanged(); break;
    case StepsConcern: emit stepsChanged(); break;
    case PanelConcern: emit panelChanged(); break;
    case MessagesConcern: emit messagesChanged(); break;
    case CatalogConcern: emit catalogChanged(); break;
    case FeaturedConcern: emit featuredChanged(); break;
    case UpdateConcern: emit updateOfferChanged(); break;
    case PrefsConcern: emit prefsChanged(); break;
    case ConcernCount: break;
    }
}

SessionFace::Phase SessionFace::phase() const
{
    return Phase(_state[PhaseConcern].value(lit("phase"), int(Phase::Boot)).toInt());
}

SessionFace::IssueReason SessionFace::issueReason() const
{
    return IssueReason(_state[PhaseConcern].value(lit("reason"), 0).toInt());
}

SessionFace::EntryMode SessionFace::entryMode() const
{
    return EntryMode(_state[EntryConcern].value(lit("mode"), 0).toInt());
}

QString SessionFace::lang() const
{
    const QString l = _s(PrefsConcern, "lang");
    return l.isEmpty() ? lit("pt") : l;
}

void SessionFace::notify()
{
    if (_session)
        _session->notify();
}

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
    if (_session)
        _session->setEntryMode(::EntryMode(int(mode)));
}

bool SessionFace::entryGoBack() { return _session && _session->entryGoBack(); }

void SessionFace::closeMessage(const QString &id)
{
    if (!_session)
        return;
    for (const PanelMessage &m : std::as_const(_session->messages)) {
        if (m.id == id) {
            _session->closeMessage(m);
            break;
        }
    }
    refresh();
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
