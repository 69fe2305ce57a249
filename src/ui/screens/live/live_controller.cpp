#include "ui/screens/live/live_controller.h"

#include "app/session/app_session.h"
#include "core/catalog/titles.h"
#include "core/playback/playback_helpers.h"
#include "ui/playback/video_tracks.h"
#include "ui/canvas/tav_env.h"
#include "ui/content/content_rules.h"
#include "ui/keys/tv_keys.h"
#include "ui/screens/live/live_epg_fetcher.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/pin/pin_dialogs.h"
#include "ui/playback/video_surface.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QCoroTask>
#include <algorithm>

namespace {

const QString &kRecent = CategoryColumnModel::recentKey;
const QString &kFav = CategoryColumnModel::favouritesKey;
const QString &kSearch = CategoryColumnModel::searchKey;
const QString kLive = QStringLiteral("live");
constexpr int kSearchCap = 300;

const char *fitKey(VideoFit f)
{
    switch (f) {
    case VideoFit::zoom:
        return "zoom";
    case VideoFit::stretch:
        return "stretch";
    default:
        return "original";
    }
}

}  // namespace

LiveLayout liveLayout(qreal W, qreal H)
{
    LiveLayout l;
    l.compact = W < 1200;
    if (l.compact) {
        l.videoW = W - 72;
        l.videoH = 9 * l.videoW / 16;
        l.videoX = 36;
        l.videoY = 112;
        l.margin = 36;
        l.headerTop = 28;
        l.catW = 250;
        l.columnsTop = l.videoY + l.videoH + 24;
        l.chanX = l.margin + l.catW + 20;
        l.chanW = W - l.margin - l.chanX;
    } else {
        l.videoW = std::clamp(0.3375 * W, 480.0, 648.0);
        l.videoH = 364 * l.videoW / 648;
        l.videoX = W - 72 - l.videoW;
        l.videoY = H < 1000 ? 120 : 140;
        l.margin = 72;
        l.headerTop = 44;
        l.catW = std::clamp(0.208 * W, 300.0, 400.0);
        l.columnsTop = l.videoY;
        l.chanX = l.margin + l.catW + 32;
        l.chanW = l.videoX - 32 - l.chanX;
        l.infoPanel = true;
    }
    l.upNext = l.infoPanel && H >= 1000;
    return l;
}

qreal liveScrollTarget(int index, qreal pitch, qreal start, qreal end)
{
    return std::clamp(index * pitch - 200, start, std::max(start, end));
}

LiveController::LiveController(QObject *parent)
    : QObject(parent),
      _clock(Clock::system()),
      _channelsModel(new LiveChannelsModel(this)),
      _catsModel(new CategoryColumnModel(this))
{
    _channelsModel->setNow([this](const LiveGroup &g) -> std::pair<QString, double> {
        if (!_epg)
            return {};
        const QDateTime at = _clock->now();
        const EpgNowNext nn = nowAndNext(_guide(g), at);
        if (!nn.now)
            return {};
        return {nn.now->title, nn.now->progress(at)};
    });
    connect(Strings::changes(), &StringsCore::langChanged, this, &LiveController::listChanged);
    if (AppSession *s = SessionFace::instance()->session())
        _setSession(s);
}

LiveController::~LiveController() { close(); }

void LiveController::setDeps(LiveDeps deps)
{
    _deps = std::move(deps);
    _setClock(_deps.clock);
    _setSession(_deps.session ? _deps.session : SessionFace::instance()->session());
}

QList<EpgItem> LiveController::_guide(const LiveGroup &group) const
{
    return _epg ? _epg->guide(group) : QList<EpgItem>();
}

void LiveController::_wantEpg(const LiveGroup &group)
{
    if (_epg)
        _epg->wantEpg(group);
}

void LiveController::_setSession(AppSession *session)
{
    if (_session)
        disconnect(_session, nullptr, this, nullptr);
    _session = session;
    if (session)
        connect(session, &AppSession::changed, this, [this] { _refresh(); });
    _refresh();
}

void LiveController::_setClock(Clock *clock)
{
    _clock = clock ? clock : Clock::system();
    for (ClockTimer *t : {&_debounce, &_focusInfo, &_dwell, &_rest, &_zapTimer, &_osdTimer, &_digitTimer})
        t->setClock(_clock);
}

bool LiveController::hasCatalog() const { return _session && _session->catalog; }

// --- Lists -------------------------------------------------------------------------------------------

const BrowseRules &LiveController::_rules()
{
    // The adult rule asks for one category per channel; a search walks thousands of channels. The live
    // lists never drop a recent or favourite channel of a hidden category, so these rules hide nothing.
    const auto cats = _session && _session->catalog ? _session->catalog->liveCats() : nullptr;
    if (cats.get() != _rulesFor) {
        _rulesFor = cats.get();
        _browse = browseRules(cats ? *cats : QList<Category>(), {}, false);
    }
    _browse.unlocked = _session && _session->adultUnlocked;
    return _browse;
}

bool LiveController::_allowed(const LiveGroup &group)
{
    if (!_session || !group.first)
        return true;
    return browseAllowed(_rules(), group.first->categoryId);
}

QList<LiveGroupPtr> LiveController::_byIds(const QStringList &ids, const LiveBuild &build)
{
    return entriesByIds(
        ids, [&](const QString &id) { return build.byId.value(id); },
        [this](const LiveGroupPtr &g) { return _allowed(*g); },
        [](const LiveGroupPtr &g) { return static_cast<const void *>(g.get()); });
}

QList<LiveGroupPtr> LiveController::_channels(const QString &key)
{
    if (!hasCatalog())
        return {};
    const LiveBuildPtr build = _session->liveBuild();
    if (!build)
        return {};
    if (key == kRecent) {
        if (!_recentIds)
            _recentIds = _session->prefs.recentsLive();
        return _byIds(*_recentIds + _played, *build);
    }
    if (key == kFav)
        return _byIds(_session->prefs.favorites(kLive), *build);
    if (key == kSearch) {
        const QString q = foldText(_query);
        QList<LiveGroupPtr> out;
        if (q.isEmpty())
            return out;
        const QStringList hidden = _session->prefs.hiddenCategories(kLive);
        const QSet<QString> hiddenSet(hidden.begin(), hidden.end());
        for (qsizetype c = 0; c < build->byCategory.size(); ++c) {
            if (hiddenSet.contains(build->byCategory.keyAt(c)))
                continue;
            if (appendFoldedMatches(
                    out, q, build->byCategory.valueAt(c), [](const LiveGroupPtr &g) { return g->title; },
                    [this](const LiveGroupPtr &g) { return g && _allowed(*g); }, kSearchCap))
                break;
        }
        return out;
    }
    return build->byCategory.value(key);
}

QList<Category> LiveController::_cats() const
{
    QList<Category> out;
    if (!hasCatalog() || !_session->catalog->liveCats())
        return out;
    return visibleCategories(*_session->catalog->liveCats(), _session->prefs.hiddenCategories(kLive));
}

QString LiveController::_initialCat()
{
    if (!_channels(kRecent).isEmpty())
        return kRecent;
    const LiveBuildPtr build = hasCatalog() ? _session->liveBuild() : nullptr;
    if (build)
        for (const Category &c : _cats())
            if (!isAdultName(c.name) && !build->byCategory.value(c.id).isEmpty())
                return c.id;
    return kRecent;
}

QString LiveController::categoryName() const
{
    if (_selected.startsWith(QLatin1Char('#')))
        return {};
    for (const Category &c : _cats())
        if (c.id == _selected)
            return c.name;
    return {};
}

void LiveController::setCatFilter(const QString &text)
{
    if (text == _catFilter)
        return;
    _catFilter = text;
    _refresh();
}

void LiveController::setGroupKey(const QString &key)
{
    if (key == _groupKey)
        return;
    _groupKey = key;
    emit listChanged();
}

QString LiveController::listTitle() const
{
    if (_selected == kSearch)
        return Strings::tr(QStringLiteral("results_for"), {{QStringLiteral("q"), _query}});
    if (CategoryColumnModel::isFixed(_selected))
        return CategoryColumnModel::fixedLabel(_selected);
    return categoryName();
}

QString LiveController::emptyText() const
{
    return _selected == kSearch ? Strings::tr(QStringLiteral("no_results"), {{QStringLiteral("q"), _query}})
                                : Strings::tr(QStringLiteral("empty_category"));
}

bool LiveController::categoryTakesFocus() const
{
    return _groupKey.isEmpty() && !_categoryChosen && _selected != kFav;
}

void LiveController::refresh() { _refresh(); }

void LiveController::_refresh(bool announce)
{
    if (!hasCatalog()) {
        _shown.clear();
        _channelsModel->setGroups({}, true);
        if (_sup)
            _sup->setFirstShown(nullptr);
        _catsModel->setEntries({});
        if (announce) {
            emit listChanged();
            emit describedChanged();
        }
        return;
    }
    const QList<Category> cats = _cats();
    if (_selected.isEmpty())
        _selected = _initialCat();
    _shown = _channels(_selected);

    _refreshCats(cats);

    _channelsModel->setFavorites(_favoriteIds());
    _channelsModel->setPlayingKey(playingKey());
    _channelsModel->setGroups(_shown, _selected != _shownKey);
    _shownKey = _selected;
    if (_sup)
        _sup->setFirstShown(_shown.value(0));

    _wantDescribed();
    if (announce) {
        emit listChanged();
        emit describedChanged();
    }
}

void LiveController::_refreshCats(const QList<Category> &cats)
{
    const LiveBuildPtr build = _session->liveBuild();
    QList<CategoryColumnEntry> items;
    const QString filter = foldText(_catFilter);
    if (_catFilter.isEmpty()) {
        items.append(CategoryColumnModel::recent(int(_channels(kRecent).size())));
        items.append(CategoryColumnModel::favourites(int(_channels(kFav).size())));
    }
    for (const Category &c : cats)
        if (filter.isEmpty() || foldText(c.name).contains(filter))
            items.append({c.id, c.name, build ? int(build->byCategory.value(c.id).size()) : 0, isAdultName(c.name)});
    _catsModel->setEntries(std::move(items));
    _catsModel->setSelected(_selected);
}

LiveGroupPtr LiveController::_describedGroup() const
{
    return _playing ? _playing : _focused ? _focused : _shown.isEmpty() ? nullptr : _shown.first();
}

void LiveController::_wantDescribed()
{
    const LiveGroupPtr g = _describedGroup();
    if (_epg)
        _epg->setPriorityId(g && g->best ? g->best->id : QString());
    if (g)
        _wantEpg(*g);
}

QSet<QString> LiveController::_favoriteIds() const
{
    if (!_session)
        return {};
    const QStringList f = _session->prefs.favorites(kLive);
    return QSet<QString>(f.begin(), f.end());
}

QVariantMap LiveController::_nowNext(const LiveGroup &group, bool upNext) const
{
    QVariantMap m;
    const QList<EpgItem> items = _guide(group);
    const QDateTime at = _clock->now();
    const EpgNowNext nn = nowAndNext(items, at);
    if (nn.now) {
        m[QStringLiteral("nowTitle")] = nn.now->title;
        m[QStringLiteral("nowStart")] = nn.now->start;
        m[QStringLiteral("nowEnd")] = nn.now->end;
        m[QStringLiteral("progress")] = nn.now->progress(at);
        m[QStringLiteral("leftText")] = formatLeft(std::max<qint64>(0, at.msecsTo(nn.now->end)));
        m[QStringLiteral("epg")] = QStringLiteral("now");
    } else if (_epg && _epg->epgBusy(group)) {
        m[QStringLiteral("epg")] = QStringLiteral("busy");
    } else if (_epg && _epg->epgFailed(group)) {
        m[QStringLiteral("epg")] = QStringLiteral("failed");
    } else {
        m[QStringLiteral("epg")] = QStringLiteral("none");
    }
    QVariantList next;
    for (const EpgItem &e : nn.next) {
        if (next.size() >= (upNext ? 3 : 1))
            break;
        next.append(QVariantMap{{QStringLiteral("start"), e.start}, {QStringLiteral("title"), e.title}});
    }
    m[QStringLiteral("next")] = next;
    return m;
}

QVariantMap LiveController::described() const
{
    const LiveGroupPtr g = _describedGroup();
    if (!g)
        return {};
    QVariantMap m = _nowNext(*g, true);
    m[QStringLiteral("key")] = g->key;
    m[QStringLiteral("title")] = g->title;
    m[QStringLiteral("number")] = g->first ? g->first->number : QString();
    m[QStringLiteral("favorite")] = g->first && _session && _session->prefs.isFavorite(kLive, g->first->id);
    return m;
}

QVariantMap LiveController::layout(qreal width, qreal height) const
{
    const LiveLayout l = liveLayout(width, height);
    return {{QStringLiteral("compact"), l.compact},   {QStringLiteral("videoW"), l.videoW},
            {QStringLiteral("videoH"), l.videoH},     {QStringLiteral("videoX"), l.videoX},
            {QStringLiteral("videoY"), l.videoY},     {QStringLiteral("margin"), l.margin},
            {QStringLiteral("headerTop"), l.headerTop}, {QStringLiteral("catW"), l.catW},
            {QStringLiteral("columnsTop"), l.columnsTop}, {QStringLiteral("chanX"), l.chanX},
            {QStringLiteral("chanW"), l.chanW},       {QStringLiteral("infoPanel"), l.infoPanel},
            {QStringLiteral("upNext"), l.upNext}};
}

// --- Browser focus and keys --------------------------------------------------------------------------

void LiveController::focusCat(const QString &key, bool adult)
{
    _dwell.stop();
    if (adult)
        return;  // an adult category is never selected by focus alone
    _pendingCat = key;
    _dwell.start(delays.dwell, this, [this, key] { selectCat(key, false); });
}

void LiveController::selectCat(const QString &key, bool adult) { _selectCat(key, adult); }

QCoro::Task<void> LiveController::_selectCat(QString key, bool adult)
{
    _dwell.stop();
    if (key == _selected)
        co_return;
    if (adult) {
        if (!_session)
            co_return;
        const std::weak_ptr<bool> alive = _alive;
        // The PIN dialog over the screen's navigator unless one was given (tests).
        ShowPinDialog show = _deps.showPin ? _deps.showPin : PinDialogs::showOver(parent());
        auto asking = askParentalPin(_session, std::move(show));
        const bool ok = co_await std::move(asking);
        if (alive.expired() || !ok || !_open)
            co_return;
    }
    if (!_open)
        co_return;
    _selected = key;
    _categoryChosen = true;
    _refresh();
}

bool LiveController::catsRight()
{
    if (_dwell.isActive() && !_pendingCat.isEmpty()) {
        const QString key = _pendingCat;
        selectCat(key, false);
        const std::weak_ptr<bool> alive = _alive;
        TavEnv::instance()->afterFrame(this, [this, alive] {
            if (!alive.expired() && _open && !_shown.isEmpty())
                _focusRow(_shown.first());
        });
        return true;
    }
    if (_shown.isEmpty())
        return false;
    const bool playingShown = _playing && _channelsModel->rowOf(_playing->key) >= 0;
    _focusRow(playingShown ? _playing : _shown.first());
    return true;
}

int LiveController::channelsLeft() const { return _catsModel->rowOf(_selected); }

bool LiveController::leftFromRow()
{
    const int row = channelsLeft();
    if (row < 0)
        return false;
    emit focusCatRequested(row);
    return true;
}

void LiveController::channelEdited(const QString &text)
{
    _searchText = text;
    _debounce.start(delays.searchDebounce, this, [this] { runSearch(_searchText); });
}

void LiveController::runSearch(const QString &text)
{
    _debounce.stop();
    _searchText = text;
    _query = text.trimmed();
    if (!_query.isEmpty())
        _selected = kSearch;
    else if (_selected == kSearch)
        _selected = kRecent;
    _refresh();
}

void LiveController::rowFocused(int row)
{
    const LiveGroupPtr g = _channelsModel->at(row);
    if (!g)
        return;
    _focusedRowKey = g->key;
    _previewOnStop(g);
    _focusInfo.start(delays.focusInfo, this, [this, g] {
        if (!_open || _playing)
            return;
        _focused = g;
        _wantDescribed();
        emit describedChanged();
    });
}

void LiveController::rowBlurred(int row)
{
    if (_channelsModel->keyAt(row) == _focusedRowKey)
        _focusedRowKey.clear();
}

bool LiveController::_remote() const
{
    return _deps.remoteMode ? _deps.remoteMode() : TvKeys::instance()->modoControle();
}

void LiveController::_previewOnStop(const LiveGroupPtr &group)
{
    _rest.stop();
    if (!_remote() || _full)
        return;
    _rest.start(delays.focusRest, this, [this, group] {
        if (!_open || _full || _covered || (_playing && _playing->key == group->key))
            return;
        if (_focusedRowKey == group->key)
            _play(group);
    });
}

void LiveController::activateChannel(int row)
{
    if (const LiveGroupPtr g = _channelsModel->at(row))
        _activateChannel(g);
}

void LiveController::_activateChannel(const LiveGroupPtr &group)
{
    if (!_playing || _playing->key != group->key || _failed)
        _play(group);
    else
        enterFull();
}

void LiveController::_focusRow(const LiveGroupPtr &group)
{
    if (!_open)
        return;
    const int row = group ? _channelsModel->rowOf(group->key) : -1;
    if (row >= 0)
        emit focusRowRequested(row);
    else
        emit focusSomethingRequested();
}

void LiveController::toggleFavorite()
{
    const LiveGroupPtr g = _describedGroup();
    if (!g || !g->first || !_session)
        return;
    _session->prefs.toggleFavorite(kLive, g->first->id);
    _session->notify();
}

void LiveController::openInitial()
{
    // With playback attached the supervisor plays the opening channel itself.
    if (!_open || !hasCatalog() || _sup)
        return;
    if (_groupKey.isEmpty()) {
        if (!_shown.isEmpty() && !_playing)
            _play(_shown.first());
        return;
    }
    const LiveBuildPtr build = _session->liveBuild();
    if (!build)
        return;
    for (qsizetype c = 0; c < build->byCategory.size(); ++c)
        for (const LiveGroupPtr &g : build->byCategory.valueAt(c))
            if (g && g->key == _groupKey) {
                _selected = build->byCategory.keyAt(c);
                _categoryChosen = true;
                _refresh();
                _play(g);
                const std::weak_ptr<bool> alive = _alive;
                TavEnv::instance()->afterFrame(this, [this, alive, g] {
                    if (!alive.expired())
                        _focusRow(g);
                });
                return;
            }
}

void LiveController::close()
{
    _open = false;
    for (ClockTimer *t : {&_debounce, &_focusInfo, &_dwell, &_rest, &_zapTimer, &_osdTimer, &_digitTimer})
        t->stop();
    if (_sup)
        _sup->close();
    if (_epg)
        _epg->close();
}

void LiveController::_play(const LiveGroupPtr &group, const LiveVariantPtr &variant)
{
    if (!group)
        return;
    _rest.stop();
    _zapTimer.stop();
    _zapTarget.reset();
    _osdIndex = -1;
    if (group->first)
        _channelPlayed(group->first->id);
    if (_sup) {
        _sup->play(group, variant);
    } else if (_deps.play) {
        _deps.play(group, variant);
    } else {
        // No playback side: the channel counts as playing its best variant.
        if (_session && group->first)
            _session->prefs.addRecentLive(group->first->id);
        setPlaying(group, variant ? variant : (group->variants.isEmpty() ? nullptr : group->variants.first()));
        setFailed(false);
    }
    emit overlayChanged();
}

void LiveController::_channelPlayed(const QString &id)
{
    if ((_recentIds && _recentIds->contains(id)) || _played.contains(id))
        return;
    _played.append(id);
    // The recent list grew: its count in the category column, and its rows when it is shown.
    if (!hasCatalog())
        return;
    if (_selected == kRecent)
        _refresh();
    else
        _refreshCats(_cats());
}

void LiveController::setPlaying(const LiveGroupPtr &group, const LiveVariantPtr &variant)
{
    _playing = group;
    _variant = variant;
    _wantDescribed();
    _channelsModel->setPlayingKey(playingKey());
    emit playingChanged();
    emit describedChanged();
    emit overlayChanged();
}

void LiveController::setFailed(bool failed)
{
    if (failed == _failed)
        return;
    _failed = failed;
    emit playingChanged();
}

void LiveController::setHasResolutions(bool on)
{
    if (on == _hasResolutions)
        return;
    _hasResolutions = on;
    emit overlayChanged();
}

// --- Playback ----------------------------------------------------------------------------------------

void LiveController::attachPlayback(LiveSupervisor *sup, LiveEpgFetcher *epg)
{
    if (_sup)
        disconnect(_sup, nullptr, this, nullptr);
    if (_epg)
        disconnect(_epg, nullptr, this, nullptr);
    _sup = sup;
    _epg = epg;
    if (epg) {
        connect(epg, &LiveEpgFetcher::changed, this, [this] {
            _channelsModel->refreshNow();
            emit describedChanged();
            emit overlayChanged();
        });
    }
    if (sup) {
        sup->setEpg(epg);
        sup->setFirstShown(_shown.value(0));
        connect(sup, &LiveSupervisor::playStarting, this, [this] {
            _rest.stop();
            _zapTimer.stop();
            _zapTarget.reset();
        });
        connect(sup, &LiveSupervisor::coveredByPage, this, &LiveController::_cancelZap);
        connect(sup, &LiveSupervisor::channelPlayed, this, &LiveController::_channelPlayed);
        connect(sup, &LiveSupervisor::categoryOpened, this, [this](const QString &id) {
            _selected = id;
            _categoryChosen = true;
            _refresh();
        });
        connect(sup, &LiveSupervisor::rowFocusWanted, this, &LiveController::_focusRow);
        connect(sup, &LiveSupervisor::stateChanged, this, &LiveController::_syncPlayback);
        connect(sup, &LiveSupervisor::tracksChanged, this, &LiveController::_syncTracks);
        connect(sup, &LiveSupervisor::playerChanged, this, &LiveController::_syncTracks);
        _syncPlayback();
        _syncTracks();
    }
    emit supervisorChanged();
}

void LiveController::open()
{
    if (!_open || _sup || !_session)
        return;
    auto *epg = new LiveEpgFetcher(_session, _clock, this);
    auto *sup = new LiveSupervisor(_session, _clock, this);
    attachPlayback(sup, epg);
    sup->open(_groupKey.isEmpty() ? std::nullopt : std::optional<QString>(_groupKey));
}

void LiveController::_syncPlayback()
{
    if (!_sup)
        return;
    if (_sup->playingGroup() != _playing || _sup->currentVariant() != _variant)
        setPlaying(_sup->playingGroup(), _sup->currentVariant());
    setFailed(_sup->failed());
}

void LiveController::_syncTracks()
{
    Player *p = _sup ? _sup->player() : nullptr;
    QList<VideoTrack> resolutions;
    std::optional<VideoTrack> fixed;
    if (p) {
        resolutions = resolutionsOf(videoTracksOf(p->tracks()));
        fixed = fixedResolution(selectedVideo(p->tracks(), p->currentTracks()), resolutions);
    }
    QVariantList tracks;
    for (const VideoTrack &r : resolutions)
        tracks.append(QVariantMap{{QStringLiteral("id"), r.id}, {QStringLiteral("label"), ::resolutionLabel(r)}});
    const QString fixedId = fixed ? fixed->id : QString();
    const QString label = fixed ? ::resolutionLabel(*fixed) : QString();
    if (tracks == _resolutionTracks && fixedId == _fixedTrackId && label == _resolutionLabel
        && _hasResolutions == !resolutions.isEmpty())
        return;
    _resolutionTracks = tracks;
    _fixedTrackId = fixedId;
    _resolutionLabel = label;
    _hasResolutions = !resolutions.isEmpty();
    emit overlayChanged();
}

void LiveController::chooseResolution(const QString &trackId)
{
    Player *p = _sup ? _sup->player() : nullptr;
    if (!p || trackId.isEmpty())
        return;
    p->selectTrack(TrackKind::video, trackId);
}

int LiveController::videoFit()
{
    if (!_full)
        return VideoSurface::Zoom;  // inline the picture covers its box
    switch (fit()) {
    case VideoFit::zoom:
        return VideoSurface::Zoom;
    case VideoFit::stretch:
        return VideoSurface::Stretch;
    default:
        return VideoSurface::Original;
    }
}

void LiveController::setCovered(bool covered)
{
    if (covered == _covered)
        return;
    _covered = covered;
    if (covered)
        _rest.stop();
    if (_sup)
        _sup->setCovered(covered);
    emit playingChanged();
}

void LiveController::rowShown(int row)
{
    if (const LiveGroupPtr g = _channelsModel->at(row); g && _open)
        _wantEpg(*g);
}

// --- Full screen -------------------------------------------------------------------------------------

VideoFit LiveController::fit()
{
    if (!_fit)
        _fit = _session ? _session->prefs.videoFit() : VideoFit::original;
    return *_fit;
}

QString LiveController::fitName() { return QString::fromLatin1(fitKey(fit())); }

QStringList LiveController::barActions() const
{
    QStringList out{QStringLiteral("fit")};
    if (_hasResolutions)
        out.append(QStringLiteral("res"));
    return out;
}

void LiveController::enterFull()
{
    _full = true;
    _osdIndex = -1;
    _rest.stop();
    emit overlayChanged();
    emit focusScreenRequested();
    showOsd();
}

void LiveController::exitFull()
{
    _osdTimer.stop();
    _cancelZap();
    _full = false;
    _osdShown = false;
    _osdIndex = -1;
    emit overlayChanged();
    const std::weak_ptr<bool> alive = _alive;
    TavEnv::instance()->afterFrame(this, [this, alive] {
        if (alive.expired() || !_open)
            return;
        if (_playing)
            _focusRow(_playing);
        else
            emit focusSomethingRequested();
    });
}

void LiveController::showOsd()
{
    _osdShown = true;
    emit overlayChanged();
    _armOsd();
}

void LiveController::hideOsd()
{
    _osdShown = false;
    emit overlayChanged();
}

void LiveController::_armOsd()
{
    _osdTimer.start(delays.osd, this, [this] {
        if (!_open)
            return;
        _osdShown = false;
        _osdIndex = -1;
        emit overlayChanged();
    });
}

void LiveController::back()
{
    if (!_full)
        return;
    if (_osdIndex >= 0) {
        _osdIndex = -1;
        emit overlayChanged();
        _armOsd();
    } else {
        exitFull();
    }
}

void LiveController::tapVideo()
{
    if (_full) {
        if (_osdShown)
            hideOsd();
        else
            showOsd();
    } else if (_playing) {
        enterFull();
    }
}

bool LiveController::onKey(int key, bool release)
{
    if (!_full || release)
        return false;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        typeDigit(key - Qt::Key_0);
        return true;
    }
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_ChannelUp:
        zap(+1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_ChannelDown:
        zap(-1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const QList<LiveFamily> fams = _families();
        const qint64 last = qint64(fams.size() + barActions().size()) - 1;
        if (_osdIndex < 0) {
            const int f = _variant && _variant->stream ? LiveGroups::familyOf(fams, _variant->stream->id) : -1;
            _osdIndex = std::max(0, f);
        } else {
            _osdIndex = std::clamp<qint64>(_osdIndex + (key == Qt::Key_Left ? -1 : 1), 0, last);
        }
        showOsd();
        return true;
    }
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        const QList<LiveFamily> fams = _families();
        const QStringList actions = barActions();
        const qint64 f = fams.size();
        if (_osdIndex >= f && _osdIndex < f + actions.size()) {
            runBarAction(actions[int(_osdIndex - f)]);
        } else if (_osdIndex >= 0) {
            pickFamily(int(_osdIndex));
        } else if (_failed) {
            if (_sup)
                _sup->retry();
            setFailed(false);
            showOsd();
        } else if (_osdShown) {
            const int c = _variant && _variant->stream ? LiveGroups::familyOf(fams, _variant->stream->id) : -1;
            _osdIndex = std::max(0, c);
            emit overlayChanged();
            _armOsd();
        } else {
            showOsd();
        }
        return true;
    }
    default:
        return false;
    }
}

void LiveController::zap(int step)
{
    const LiveGroupPtr base = _zapTarget ? _zapTarget : _playing;
    if (_shown.isEmpty() || !base)
        return;
    int p = -1;
    for (int i = 0; i < int(_shown.size()); ++i)
        if (_shown[i]->key == base->key) {
            p = i;
            break;
        }
    const int n = int(_shown.size());
    const int at = p < 0 ? 0 : ((p + step) % n + n) % n;
    _zapTimer.stop();
    const LiveGroupPtr target = _shown[at];
    _zapTarget = target;
    _osdIndex = -1;
    emit overlayChanged();
    _wantEpg(*target);
    _zapTimer.start(delays.zap, this, [this, target] {
        if (!_open || _zapTarget != target)
            return;
        _play(target);
        showOsd();
    });
    showOsd();
}

void LiveController::_cancelZap()
{
    _zapTimer.stop();
    if (_zapTarget) {
        _zapTarget.reset();
        emit overlayChanged();
    }
}

void LiveController::typeDigit(int digit)
{
    if (_digits.isEmpty() && digit == 0)
        return;  // no leading zero
    _digits += QString::number(digit);
    emit overlayChanged();
    _digitTimer.start(delays.digits, this, [this] {
        const QString typed = _digits;
        _digits.clear();
        emit overlayChanged();
        for (const LiveGroupPtr &g : _shown) {
            bool match = g->first && g->first->number == typed;
            for (const LiveVariantPtr &v : g->variants)
                match = match || (v && v->stream && v->stream->number == typed);
            if (match) {
                _play(g);
                showOsd();
                return;
            }
        }
        emit toastRequested(QStringLiteral("channel_not_found"));
    });
}

QList<LiveFamily> LiveController::_families() const
{
    if (!_playing || !_session)
        return {};
    const LiveBuildPtr build = _session->liveBuild();
    const LiveSet set = build ? build->setOf(*_playing) : LiveSet{_playing->variants};
    if (set.variants.size() <= 1)
        return {};
    return LiveGroups::families(set.variants);
}

void LiveController::pickFamily(int index)
{
    const QList<LiveFamily> fams = _families();
    if (index < 0 || index >= fams.size() || !_playing || !_variant || !_variant->stream || !_session)
        return;
    const LiveFamily &family = fams[index];
    const QString key = LiveGroups::rememberKey(_playing->base);
    LiveVariantPtr choice;
    if (LiveGroups::sourceIndex(family, _variant->stream->id) < 0)
        choice = LiveGroups::familyPick(family, _session->prefs.qualityChoices().value(key));
    else
        choice = LiveGroups::nextSource(family, _variant->stream->id);
    if (!choice)
        return;
    _session->prefs.rememberQuality(key, choice->label);
    _play(_playing, choice);
    _osdIndex = index;  // the focus stays on the family
    emit overlayChanged();
    _armOsd();
}

void LiveController::runBarAction(const QString &action)
{
    if (action == QLatin1String("fit"))
        _cycleFit();
    else if (action == QLatin1String("res") && _hasResolutions) {
        _osdTimer.stop();  // the OSD stays up while the dialog is open
        emit resolutionRequested();
    }
}

void LiveController::tapBar(int index)
{
    const QStringList actions = barActions();
    const int f = int(_families().size());
    if (index < f || index >= f + actions.size())
        return;
    _osdIndex = index;
    emit overlayChanged();
    runBarAction(actions[index - f]);
}

void LiveController::_cycleFit()
{
    const VideoFit next = fit() == VideoFit::original ? VideoFit::zoom
                          : fit() == VideoFit::zoom   ? VideoFit::stretch
                                                      : VideoFit::original;
    _fit = next;
    if (_session)
        _session->prefs.setVideoFit(next);
    emit overlayChanged();
    emit toastRequested(QStringLiteral("fl_fit_%1_hint").arg(QLatin1String(fitKey(next))));
    showOsd();
}

QVariantMap LiveController::osdView()
{
    const LiveGroupPtr g = _zapTarget ? _zapTarget : _playing;
    if (!g)
        return {};
    QVariantMap m = _nowNext(*g, false);
    m[QStringLiteral("key")] = g->key;
    m[QStringLiteral("title")] = g->title;
    m[QStringLiteral("icon")] = g->icon;
    m[QStringLiteral("initials")] = channelInitials(g->title);
    m[QStringLiteral("number")] = g->first ? g->first->number : QString();
    m[QStringLiteral("favorite")] = g->first && _session && _session->prefs.isFavorite(kLive, g->first->id);
    m[QStringLiteral("variantLabel")] = variantLabel();
    int pos = -1;
    for (int i = 0; i < int(_shown.size()); ++i)
        if (_shown[i]->key == g->key) {
            pos = i;
            break;
        }
    m[QStringLiteral("position")] = pos;
    m[QStringLiteral("total")] = int(_shown.size());

    // The quality row: none while a zap target is pending.
    const QList<LiveFamily> fams = _zapTarget ? QList<LiveFamily>() : _families();
    const QString sid = _variant && _variant->stream ? _variant->stream->id : QString();
    const int c = LiveGroups::familyOf(fams, sid);
    QVariantList tiles;
    for (const LiveFamily &f : fams) {
        QVariantList dots;
        for (const LiveVariantPtr &v : f.variants)
            dots.append(v && v->stream && v->stream->id == sid);
        tiles.append(QVariantMap{{QStringLiteral("label"), f.label}, {QStringLiteral("dots"), dots}});
    }
    m[QStringLiteral("families")] = tiles;
    m[QStringLiteral("currentFamily")] = c;
    const qint64 a = _osdIndex;
    const qint64 shownIdx = a >= 0 ? a : c;
    QString caption, hint;
    if (shownIdx >= 0 && shownIdx < fams.size()) {
        const LiveFamily &f = fams[int(shownIdx)];
        const int n = int(f.variants.size());
        if (shownIdx == c) {
            if (n == 1) {
                caption = f.label + QStringLiteral(" · ") + Strings::tr(QStringLiteral("qf_watching"));
            } else {
                caption = Strings::tr(QStringLiteral("qf_source_of"),
                                      {{QStringLiteral("f"), f.label},
                                       {QStringLiteral("i"), LiveGroups::sourceIndex(f, sid) + 1},
                                       {QStringLiteral("n"), n}});
                if (a >= 0)
                    hint = Strings::tr(QStringLiteral("qf_next_source"));
            }
        } else {
            caption = n == 1 ? f.label
                             : Strings::tr(QStringLiteral("qf_sources"), {{QStringLiteral("f"), f.label}, {QStringLiteral("n"), n}});
            hint = Strings::tr(QStringLiteral("qf_watch_in"), {{QStringLiteral("f"), f.label}});
        }
    }
    m[QStringLiteral("caption")] = caption;
    m[QStringLiteral("hint")] = hint;
    return m;
}
