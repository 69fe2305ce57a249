/*
 * Holds the state of the open list behind setters that stay silent when nothing changes, and makes
 * the grouping of its live channels, either at once in liveBuild() or ahead of time on the thread
 * pool in _warm(). A key of catalog, live list, tags and grouping setting decides whether a
 * finished build still fits. _warm() parks its result in a slot of its own, from which liveBuild()
 * moves it to the cache. A generation number discards a pool build when a newer one has been
 * started.
 */
#include "app/session/open_list.h"

#include "core/threads/handoff.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

namespace {

QString lit(const char *s) { return QString::fromLatin1(s); }

}  // namespace

OpenList::OpenList(AppPrefs &prefs, QObject *parent) : QObject(parent), _prefs(prefs) {}

OpenList::~OpenList() { ++_warmGeneration; }

void OpenList::begin(std::optional<PanelList> list, bool demo)
{
    // Compared before the fields are overwritten, so that entry and flag together give one signal.
    // The steps are cleared even when the same list is opened again.
    const bool listDiffers = _current != list || _demo != demo;
    _current = std::move(list);
    _demo = demo;
    if (listDiffers)
        emit listChanged();
    setSteps({});
}

void OpenList::setDemo(bool demo)
{
    if (_demo == demo)
        return;
    _demo = demo;
    emit listChanged();
}

void OpenList::setLogin(std::optional<XtreamLogin> login)
{
    if (_login == login)
        return;
    _login = std::move(login);
    emit listChanged();
}

void OpenList::setAccount(std::optional<XtreamClient> client, std::optional<XtreamAuth> auth)
{
    // A client is a new connection even to the same account: every set is a change but "none to none".
    if (!client && !_client && !auth && !_auth)
        return;
    // Both are replaced before the signal, so no listener sees the new client with the old answer.
    _client = std::move(client);
    _auth = std::move(auth);
    emit listChanged();
}

void OpenList::setClient(std::optional<XtreamClient> client)
{
    if (!client && !_client)
        return;
    // The sign-in answer is left as it was; setAccount() is the one that replaces both.
    _client = std::move(client);
    emit listChanged();
}

void OpenList::setCatalog(std::shared_ptr<Catalog> catalog)
{
    // Compares the pointer, not the content: a catalog changed in place gives no signal here.
    if (_catalog == catalog)
        return;
    _catalog = std::move(catalog);
    emit catalogChanged();
}

void OpenList::partLanded(const QString &part) { emit partArrived(part); }

void OpenList::setStep(const QString &key, const QString &value)
{
    const auto it = _steps.constFind(key);
    // A missing key is not the same as an empty value: storing an empty string under a new key
    // still emits.
    if (it != _steps.cend() && *it == value)
        return;
    _steps.insert(key, value);
    emit stepsChanged();
}

void OpenList::setSteps(QHash<QString, QString> steps)
{
    if (_steps == steps)
        return;
    _steps = std::move(steps);
    emit stepsChanged();
}

// --- The live grouping ----------------------------------------------------------------------------------

QStringList OpenList::qualityTags() const
{
    // Tags from the preferences replace the built-in ones entirely; the two are not merged.
    QStringList tags = _prefs.qualityTags();
    if (tags.isEmpty()) {
        tags = QStringList{lit("FHD"),
                           lit("HD"),
                           lit("SD"),
                           lit("4K"),
                           lit("UHD"),
                           lit("FHD ALT"),
                           lit("HD ALT"),
                           lit("UHD ALT"),
                           lit("SD ALT"),
                           lit("HD ALT 01"),
                           lit("HD ALT 02"),
                           lit("FHD H265"),
                           QStringLiteral("FHD²"),
                           QStringLiteral("HD²"),
                           QStringLiteral("SD²"),
                           QStringLiteral("4K²"),
                           QStringLiteral("FHD³"),
                           QStringLiteral("HD³"),
                           QStringLiteral("SD³"),
                           QStringLiteral("FHD H265²"),
                           lit("FULL HD"),
                           lit("FHD2"),
                           lit("HD2"),
                           lit("SD2")};
    }
    // Length matters because tags contain one another: "FHD ALT" contains "FHD", which contains
    // "HD".
    LiveGroups::sortByLength(tags);
    return tags;
}

OpenList::_LiveKey OpenList::_liveKeyFor(const std::shared_ptr<Catalog> &cat) const
{
    // Tags and setting are read anew for every key, so a changed preference shows as a mismatch at
    // the next call, without a signal. No catalog gives a null live list and a count of 0.
    _LiveKey key;
    key.catalog = cat;
    key.live = cat ? cat->live() : SharedList<LiveStream>();
    key.count = key.live ? key.live->size() : 0;
    key.tags = qualityTags().join(QLatin1Char('|'));
    key.grouping = _prefs.grouping();
    return key;
}

bool OpenList::_LiveKey::same(const _LiveKey &o) const
{
    // Neither ordered before the other means the same owner, and this works without locking, even
    // for a catalog that has died. The weak pointer keeps the control block, so a later catalog
    // cannot pass for the old one.
    const bool sameCatalog = !catalog.owner_before(o.catalog) && !o.catalog.owner_before(catalog);
    return sameCatalog && catalog.expired() == o.catalog.expired() && live == o.live && count == o.count && tags == o.tags &&
           grouping == o.grouping;
}

LiveBuildPtr OpenList::liveBuild()
{
    const _LiveKey key = _liveKeyFor(_catalog);
    if (_liveCache && _liveCacheKey && _liveCacheKey->same(key))
        return _liveCache;
    // Taking the warmed build empties its slot, so warmedLiveBuild() is null from then on. When
    // neither build fits, the grouping is made right here and the caller waits for it.
    if (_warmBuild && _warmKey && _warmKey->same(key)) {
        _liveCache = std::move(_warmBuild);
        _liveCacheKey = std::move(_warmKey);
        _warmBuild.reset();
        _warmKey.reset();
        return _liveCache;
    }
    // The live list is kept alive by the build itself (LiveBuild::streams), so its identity in the key
    // cannot be taken over by a later list while the build is cached.
    _liveCache = LiveGroups::build(key.live, QStringList(qualityTags()), key.grouping);
    _liveCacheKey = key;
    return _liveCache;
}

LiveBuildPtr OpenList::liveBuildIfMade()
{
    const _LiveKey key = _liveKeyFor(_catalog);
    // With one of the two fitting, liveBuild() only hands over a finished build and never starts
    // one on this thread.
    if ((_liveCache && _liveCacheKey && _liveCacheKey->same(key)) || (_warmBuild && _warmKey && _warmKey->same(key)))
        return liveBuild();
    if (key.live)
        _warm(key);  // not awaited: liveBuildLanded() tells when it lands
    return {};
}

void OpenList::warmLiveBuild(const std::shared_ptr<Catalog> &cat)
{
    if (cat && cat->live())
        _warm(_liveKeyFor(cat));  // not awaited: liveBuild() takes the result when it lands
}

QCoro::Task<void> OpenList::warmLiveBuild(const std::shared_ptr<Catalog> &cat, SharedList<LiveStream> live)
{
    _LiveKey key = _liveKeyFor(cat);
    // Counted before live is moved away. The key fits once the catalog itself returns this list.
    key.count = live ? live->size() : 0;
    key.live = std::move(live);
    return _warm(std::move(key));
}

QCoro::Task<void> OpenList::_warm(_LiveKey key)
{
    // Nothing is started when the same build is cached, warmed or already running, so repeated
    // calls are cheap.
    if (!key.live || (_liveCacheKey && _liveCacheKey->same(key)) || (_warmKey && _warmKey->same(key)) ||
        (_warmPending && _warmPending->same(key)))
        co_return;
    // Raising the number makes an older build still running drop its result when it lands.
    const quint64 generation = ++_warmGeneration;
    _warmBuild.reset();
    _warmKey.reset();
    _warmPending = key;
    const SharedList<LiveStream> streams = key.live;
    // Read here, on the GUI thread, and copied into the job, which never touches the preferences.
    const QStringList tags = qualityTags();
    const bool grouping = key.grouping;
    // The future only says when: the build comes back beside it, so the hand-off can be marked.
    auto promise = std::make_shared<QPromise<void>>();
    auto result = std::make_shared<LiveBuildPtr>();
    QFuture<void> future = promise->future();
    promise->start();
    handoff::start(*QThreadPool::globalInstance(), [promise, result, streams, tags, grouping] {
        // Inputs and result are immutable: nothing here is shared with the GUI thread but by value.
        *result = LiveGroups::build(streams, tags, grouping);
        handoff::sent(result.get());
        promise->finish();
    });
    // The list may be destroyed while the pool works, so self is checked before any member is
    // used.
    QPointer<OpenList> self(this);
    co_await future;
    handoff::received(result.get());
    LiveBuildPtr build = std::move(*result);
    // Still wanted only when nothing newer asked for a build meanwhile.
    if (!self || generation != _warmGeneration)
        co_return;
    // Reached only by the newest build; an overtaken one leaves _warmPending alone, as it then
    // describes its successor. Cleared even when the build is null, so that the same key can be
    // tried again.
    _warmPending.reset();
    if (!build)
        co_return;
    // Stored before the signal, so a listener that calls liveBuild() finds it. If the key no
    // longer fits by then, liveBuild() passes it over.
    _warmBuild = std::move(build);
    _warmKey = std::move(key);
    emit liveBuildLanded();
}
