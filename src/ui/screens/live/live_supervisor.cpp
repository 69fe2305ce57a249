/*
 * Plays one live channel at a time and keeps it playing: play() turns a group into an ordered list
 * of candidate URLs, and openCandidate() tries the one at _index. Player signals then decide what
 * follows: a moving position means started, an error or timeout moves to the next candidate, and a
 * long stall reopens or moves on. When candidates or the time budget run out, the failure is
 * announced after an online check. Each open, stop or failure raises _attempt, and delayed
 * callbacks compare their saved number with it, so late answers for an old attempt do nothing.
 * open() comes before playback and works once; close() is final. Being covered or in the
 * background stops the player, and leaving that state resumes the channel.
 */
#include "ui/screens/live/live_supervisor.h"

#include "ui/content/browse_rules.h"

#include "app/session/app_session.h"
#include "core/device/online_check.h"
#include "core/log/app_log.h"
#include "ui/canvas/frames.h"
#include "ui/canvas/tav_env.h"
#include "ui/screens/live/live_epg_fetcher.h"
#include "ui/playback/playback_glue.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace {
// The platform's answer on the next turn of the clock, so that a failure is never said from inside the
// player's own callback.
class NextTurnOnline final : public OnlineCheck
{
public:
    NextTurnOnline(Clock *clock, QObject *context, OnlineCheck *base) : _clock(clock), _context(context), _base(base) {}
    void check(std::function<void(std::optional<bool>)> then) override
    {
        // The closure holds base and the callback, not this object, so the queued check does not
        // depend on the wrapper still being there.
        _clock->start(0, _context, [base = _base, then = std::move(then)]() mutable { base->check(std::move(then)); });
    }

private:
    Clock *_clock;
    QObject *_context;
    OnlineCheck *_base;
};
}  // namespace

// A null clock means the system clock. All the timers share the chosen clock, so a substitute
// clock drives every delay here.
LiveSupervisor::LiveSupervisor(AppSession *session, Clock *clock, QObject *parent)
    : QObject(parent), _session(session), _clock(clock ? clock : Clock::system()), _openTimer(_clock), _stallTimer(_clock),
      _graceTimer(_clock), _slowTimer(_clock), _stableTimer(_clock), _budgetTimer(_clock), _networkTimer(_clock)
{
    setDeps({});
}

// Each dependency left null gets a default, which is why the other methods use them without null
// checks.
void LiveSupervisor::setDeps(LiveSupervisorDeps deps)
{
    _deps = std::move(deps);
    if (!_deps.online) {
        // The wrapper is made once and kept as a member, because _deps.online holds only a plain
        // pointer to it.
        if (!_nextTurnOnline)
            _nextTurnOnline = std::make_unique<NextTurnOnline>(_clock, this, OnlineCheck::platform());
        _deps.online = _nextTurnOnline.get();
    }
    if (!_deps.frames)
        _deps.frames = Frames::canvas();
    if (!_deps.env)
        _deps.env = TavEnv::instance();
}

void LiveSupervisor::_afterFrame(QObject *context, std::function<void()> action)
{
    _deps.frames->afterFrame(context, std::move(action));
}

LiveSupervisor::~LiveSupervisor() { close(); }

QString LiveSupervisor::playingKey() const { return _group ? _group->key : QString(); }

QString LiveSupervisor::variantLabel() const { return _variant ? _variant->label : QString(); }

bool LiveSupervisor::videoVisible() const { return _group && !_covered; }

// The spinner covers the wait for the start and any buffering after smooth play. A picture that
// starts while still buffering shows none until that first buffering has ended once.
bool LiveSupervisor::spinnerVisible() const { return _group && !_failed && (!_started || (_buffering && _smooth)); }

// _recoveries is above zero only while the stalled candidate itself is being retried; moving to
// another candidate resets it and hides the notice.
bool LiveSupervisor::reconnectVisible() const { return _group && !_failed && _recovering && !_started && _recoveries > 0; }

QString LiveSupervisor::failureTitleKey() const
{
    if (!_failed)
        return {};
    // An unset _online means the check gave no answer, so the title blames neither the channel nor
    // the network.
    if (!_online)
        return QStringLiteral("play_error");
    return *_online ? QStringLiteral("fl_err_channel_off") : QStringLiteral("fl_err_offline");
}

// --- life ---

void LiveSupervisor::open(std::optional<QString> groupKey)
{
    // _closed is never reset, so a closed supervisor cannot be opened again.
    if (_open || _closed)
        return;
    _open = true;
    _deps.env->addVideoScreen();

    if (watchApplication && qGuiApp) {
        // On the desktop "in the background" is the main window hidden or minimised; losing the focus
        // changes nothing.
        if (QQuickWindow *w = _deps.env->window()) {
            _appState = connect(w, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
                setInBackground(v == QWindow::Hidden || v == QWindow::Minimized);
            });
        } else {
            // An inactive application matches neither branch, so the background state stays as it
            // was.
            _appState = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                if (s == Qt::ApplicationActive)
                    setInBackground(false);
                else if (s == Qt::ApplicationHidden || s == Qt::ApplicationSuspended)
                    setInBackground(true);
            });
        }
    }

    const VideoMode mode = _session->prefs.videoMode();
    _p = newLivePlayer(mode);
    _tune = tuningFor(mode, true);
    _vc = tunedController(*_p, _tune);
    Player *p = _p.get();
    _subscriptions << connect(p, &Player::tracksChanged, this, &LiveSupervisor::tracksChanged)
                   << connect(p, &Player::currentTracksChanged, this, &LiveSupervisor::tracksChanged)
                   << connect(p, &Player::positionChanged, this, &LiveSupervisor::_onPosition)
                   << connect(p, &Player::errorOccurred, this, &LiveSupervisor::_onError)
                   << connect(p, &Player::completedChanged, this, &LiveSupervisor::_onCompleted)
                   << connect(p, &Player::bufferingChanged, this, &LiveSupervisor::_onBuffering);
    emit playerChanged();

    // The first channel is started after a frame, and _openInitial checks _open again because the
    // screen may have closed by then.
    _afterFrame(this, [this, groupKey] { _openInitial(groupKey); });
}

// _initialPending is an optional within an optional: the outer one says that an opening is
// waiting, the inner one holds the requested key or none. An opening that finds no data is parked
// there, and _shownChanged() runs it again.
void LiveSupervisor::_openInitial(std::optional<QString> groupKey)
{
    if (!_open)
        return;
    if (!groupKey) {
        if (_group)
            return;
        if (LiveGroupPtr first = _firstShown)
            play(first);
        else
            _initialPending.emplace(groupKey);  // nothing shown yet: the live list has not arrived
        return;
    }
    const LiveBuildPtr build = _session->liveBuild();
    if (!build || build->byCategory.isEmpty()) {
        _initialPending.emplace(groupKey);
        return;
    }
    for (qsizetype c = 0; c < build->byCategory.size(); ++c) {
        for (const LiveGroupPtr &g : build->byCategory.valueAt(c)) {
            if (!g || g->key != *groupKey)
                continue;
            if (!_groupAllowed(*g)) {
                _openInitial(std::nullopt);  // locked: the screen opens as without a channel
                return;
            }
            emit categoryOpened(build->byCategory.keyAt(c));
            play(g);
            _afterFrame(this, [this, g] {
                if (_open)
                    emit rowFocusWanted(g);
            });
            return;
        }
    }
}

// Without a catalog or a first stream there is no category to judge, so the group counts as
// allowed.
bool LiveSupervisor::_groupAllowed(const LiveGroup &group) const
{
    if (!_session || !group.first || !_session->list().catalog())
        return true;
    const auto cats = _session->list().catalog()->liveCats();
    return browseAllowed(browseRules(cats ? *cats : QList<Category>(), {}, _session->library().adultUnlocked()),
                         group.first->categoryId);
}

void LiveSupervisor::setFirstShown(LiveGroupPtr group)
{
    _firstShown = std::move(group);
    if (_firstShown)
        _shownChanged();
}

void LiveSupervisor::_shownChanged()
{
    if (!_initialPending || !_open)
        return;
    // The pending value is taken out before the retry, since _openInitial may park the request
    // again if the data is still missing.
    const std::optional<QString> groupKey = *std::exchange(_initialPending, std::nullopt);
    // A channel the viewer chose meanwhile stands.
    if (!_group)
        _openInitial(groupKey);
}

void LiveSupervisor::close()
{
    if (!_open)
        return;
    _open = false;
    // Set before anything is torn down, so a play() triggered from here on returns at once.
    _closed = true;
    _deps.env->removeVideoScreen();
    disconnect(_appState);
    for (const auto &c : std::as_const(_subscriptions))
        disconnect(c);
    _subscriptions.clear();
    _openTimer.stop();
    _stallTimer.stop();
    _graceTimer.stop();
    _slowTimer.stop();
    _stableTimer.stop();
    _budgetTimer.stop();
    _networkTimer.stop();
    // Online checks and other answers still under way now carry an old attempt number and are
    // ignored.
    ++_attempt;
    if (_epg)
        _epg->close();
    // The player leaves the member before the signal, so listeners that ask for it find none, and
    // it is destroyed only after they have been told.
    std::unique_ptr<Player> p = std::move(_p);
    _vc = nullptr;
    emit playerChanged();
    if (p)
        p->destroy();
}

// --- playing ---

void LiveSupervisor::play(const LiveGroupPtr &group, const LiveVariantPtr &v)
{
    // Playing before open() prepares the candidates but opens none, as openCandidate() returns
    // while _open is false.
    if (!group || _closed)
        return;
    emit playStarting();
    if (!_session || !_session->list().client())
        return;
    const XtreamClient &client = *_session->list().client();
    AppPrefs &prefs = _session->prefs;

    QList<LiveVariantPtr> order;
    const LiveBuildPtr build = _session->liveBuild();
    // The build's set for the group replaces the group's own variants when a build exists.
    const LiveVariantList set = build ? build->setOf(*group).variants
                                      : group->variants;  // views kept alive by build and group
    // A quality set spans categories by the channel's name: while locked, a source of an adult category is
    // neither chosen nor fallen back to.
    const auto cats = _session->list().catalog() ? _session->list().catalog()->liveCats() : nullptr;
    const BrowseRules rules = browseRules(cats ? *cats : QList<Category>(), {}, _session->library().adultUnlocked());
    const auto allowed = [&rules](const LiveVariantPtr &x) {
        return x && (!x->stream || browseAllowed(rules, x->stream->categoryId));
    };
    QList<LiveVariantPtr> variants;
    for (const LiveVariantPtr &x : set)
        if (allowed(x))
            variants.append(x);
    // A requested source that is not allowed is dropped rather than refused, and the order is then
    // made as if none had been asked for.
    const LiveVariantPtr chosen = allowed(v) ? v : LiveVariantPtr();
    if (!variants.isEmpty()) {
        const QString remembered = prefs.qualityChoices().value(LiveGroups::rememberKey(group->base));
        order = LiveGroups::playOrder(variants, chosen, remembered);
    } else if (chosen) {
        order = {chosen};
    } else if (group->first) {
        // A group with no usable variants still plays through its first stream, wrapped as a
        // single variant with an empty label.
        order = {std::make_shared<const LiveVariant>(group->first, QString(), 0)};
    }
    // Leaving here keeps the previous channel's group, candidates and state untouched, and nothing
    // is added to the recent channels.
    if (order.isEmpty())
        return;

    if (group->first) {
        _session->library().addRecentLive(group->first->id);
        emit channelPlayed(group->first->id);
    }

    _group = group;
    _variant = order.first();
    _failed = _failing = _recovering = false;
    _recoveries = 0;
    _lastError.clear();
    QStringList ids;
    // A variant without a stream gets an empty id instead of being skipped, so that positions in
    // ids and order stay equal and e.variant can index order.
    for (const LiveVariantPtr &o : std::as_const(order))
        ids << (o->stream ? o->stream->id : QString());
    const XtreamLogin &login = client.login();
    const QList<LivePlanEntry> plan = LiveUrl::plan(prefs.liveForm(), ids, login.server, login.password, client.baseUrl(),
                                                    login.username);
    _candidates.clear();
    // Both lists are filled in step and share _index. Plan entries with variants 0, 0, 1 over
    // sources A and B give the variants A, A, B.
    _candidateVariants.clear();
    for (const LivePlanEntry &e : plan) {
        _candidates << e.c;
        _candidateVariants << order.value(e.variant);
    }
    _index = 0;
    _redraw();

    // The budget covers all the candidates of this channel together, not each of them.
    _armCap();
    if (_epg)
        _epg->wantEpg(group);
    openCandidate();
}

void LiveSupervisor::openCandidate()
{
    // While covered or in the background nothing is opened; _resumeChannel() comes back here once
    // that ends.
    if (!_open || _candidates.isEmpty() || _covered || _background)
        return;
    if (_index < 0 || _index >= _candidates.size())
        _index = 0;
    _networkTimer.stop();
    _smooth = _started = false;
    _stallTimer.stop();
    _graceTimer.stop();
    _openTimer.stop();
    _slowTimer.stop();
    _stableTimer.stop();
    const LiveCandidate c = _candidates.at(_index);
    // Taken after the old timers are stopped; from here on, callbacks of the previous attempt no
    // longer match.
    const quint64 attempt = ++_attempt;
    // An attempt that has not started within openMs counts as failed, even if the player reported
    // no error.
    _openTimer.start(delays.openMs, this, [this, attempt] {
        if (attempt == _attempt)
            _nextCandidate();
    });

    if (!_tuned) {
        // The tuning goes in once, before the first open; it is synchronous here.
        applyMpv(*_p, _tune);
        _tuned = true;
    }
    // The player tells HLS apart by itself; the candidate's hls flag needs no passing on.
    if (attempt == _attempt && _open && !_covered && !_background)
        _p->open(c.url, std::nullopt, true);
    _redraw();
}

void LiveSupervisor::_onPosition(qint64 ms)
{
    // The first non-zero position is the proof that the stream plays. Zero is ignored, and so are
    // reports that arrive after a failure or a stop.
    if (ms != 0 && !_started && !_failed && !_failing && !_covered && !_background && _group)
        _onStarted();
}

void LiveSupervisor::_onError(const QString &text)
{
    _lastError = text;
    if (_started || _covered || _graceTimer.isActive())
        return;
    // After the start an error is only remembered: the stall watchdog handles what follows.
    const quint64 attempt = _attempt;
    // The grace time lets a stream that starts despite an error go on. Further errors while the
    // timer runs change only the remembered text, so several errors in a row lead to one step, not
    // several.
    _graceTimer.start(delays.graceMs, this, [this, attempt] {
        if (attempt == _attempt && _open && !_started && !_covered)
            _nextCandidate();
    });
}

void LiveSupervisor::_onCompleted(bool completed)
{
    // A live stream that ends is a stall (a cut transport stream ends so while it buffers).
    if (completed && _started && _group && !_covered && !_background)
        _recover();
}

void LiveSupervisor::_onStarted()
{
    _started = true;
    if (!_buffering)
        _smooth = true;
    _openTimer.stop();
    _slowTimer.stop();
    if (!_open)
        return;
    // After a fallback the playing source differs from the first choice, so the variant is taken
    // from the candidate that really started.
    if (_index >= 0 && _index < _candidateVariants.size() && _candidateVariants.at(_index))
        _variant = _candidateVariants.at(_index);
    const quint64 attempt = _attempt;
    _slowTimer.start(delays.slowCheckMs, this, [this, attempt] {
        if (attempt != _attempt || _covered || !_p)
            return;
        const std::optional<QString> report = slowCheck(*_p);
        if (report && _open && attempt == _attempt)
            _session->log.add(QStringLiteral("player_error"), *report, QStringLiteral("live"));
    });
    // If it is still buffering, _onBuffering(false) arms the stable timer later.
    if (!_buffering)
        _armStable();
    _redraw();
}

void LiveSupervisor::_nextCandidate()
{
    _openTimer.stop();
    _slowTimer.stop();
    if (!_open || _started || _failed || _failing || _covered || _background)
        return;
    if (_index + 1 < _candidates.size() && !_budgetSpent) {
        const quint64 attempt = _attempt;
        // The network is asked before moving on, so a device that is offline fails at once instead
        // of running through every candidate. An unknown answer counts as online, since an empty
        // optional differs from false.
        _askOnline([this, attempt](std::optional<bool> online) {
            // The answer comes later, and meanwhile the stream may have started, failed or been
            // stopped, so every condition is tested again.
            if (attempt != _attempt || !_open || _started || _covered || _background || _failed || _failing)
                return;
            if (online != false && !_budgetSpent) {
                ++_index;
                _recoveries = 0;
                openCandidate();
            } else {
                _fail(QStringLiteral("open"));
            }
        });
        return;
    }
    // Reached at the last candidate or with the budget spent: with 3 candidates and _index 2, 2 +
    // 1 < 3 is false.
    _fail(QStringLiteral("open"));
}

void LiveSupervisor::_onBuffering(bool buffering)
{
    if (!_open)
        return;
    _buffering = buffering;
    if (!buffering && _started)
        _smooth = true;
    if (buffering) {
        _stableTimer.stop();
        // A running stall timer is not restarted, so repeated buffering reports cannot push the
        // deadline away.
        if (_started && !_covered && !_background && !_stallTimer.isActive()) {
            const quint64 attempt = _attempt;
            _stallTimer.start(delays.stallMs, this, [this, attempt] {
                if (attempt == _attempt && _open && _buffering && !_covered)
                    _recover();
            });
        }
    } else {
        _stallTimer.stop();
        if (_started)
            _armStable();
    }
    _redraw();
}

void LiveSupervisor::_recover()
{
    if (!_open || _failed || _failing || _covered || _background || !_started)
        return;
    _stableTimer.stop();
    // Only the first stall of a series gets a fresh budget. Further stalls before the stream is
    // stable share it, so a channel that keeps breaking off ends in a failure.
    if (!_recovering) {
        _recovering = true;
        _armCap();
    }
    // Must come before _nextCandidate(), which returns at once while _started is true.
    _smooth = _started = false;
    if (_budgetSpent) {
        _fail(QStringLiteral("stall"));
        return;
    }
    // The first stall reopens the same candidate and raises _recoveries to 1; a second stall
    // before stable play moves to the next candidate, which starts again at 0.
    if (_recoveries++ == 0)
        openCandidate();
    else
        _nextCandidate();
    _redraw();
}

void LiveSupervisor::_armCap()
{
    _budgetSpent = false;
    // Running out only sets the flag. The attempt under way goes on, and _nextCandidate() and
    // _recover() look at the flag when they next have to decide.
    _budgetTimer.start(delays.budgetMs, this, [this] { _budgetSpent = true; });
}

void LiveSupervisor::_armStable()
{
    if (_stableTimer.isActive())
        return;
    const quint64 attempt = _attempt;
    // Only playback without buffering for stableMs ends a recovery. Until then a new stall
    // continues the same series.
    _stableTimer.start(delays.stableMs, this, [this, attempt] {
        if (attempt != _attempt || !_started || _buffering || _covered || _background)
            return;
        _recovering = false;
        _recoveries = 0;
        if (_session->list().client() && _index >= 0 && _index < _candidates.size()) {
            // Remembered under the key the plan looks it up by (the server, else the base URL).
            const XtreamClient &client = *_session->list().client();
            LiveUrlMemory memory = _session->prefs.liveForm();
            // Preferences are written only when remember() returns true.
            if (memory.remember(client.login().server, client.baseUrl(), _candidates.at(_index).form))
                _session->prefs.saveLiveForm(memory);
        }
        _redraw();
    });
}

void LiveSupervisor::_fail(const QString &reason)
{
    if (_failing || _failed)
        return;
    // _failing covers the time until the online check answers and blocks further steps; _failed,
    // which the failure title depends on, is set only with the answer.
    _failing = true;
    _smooth = _started = false;
    // Raised before the player stops, so that pending callbacks are already stale when it reports
    // the stop.
    const quint64 attempt = ++_attempt;
    if (_p)
        _p->stop();
    _openTimer.stop();
    _slowTimer.stop();
    _stableTimer.stop();
    _stallTimer.stop();
    _graceTimer.stop();
    _askOnline([this, attempt, reason](std::optional<bool> online) {
        if (!_open || attempt != _attempt || _failed)
            return;
        _session->log.add(QStringLiteral("player_error"), playErrorLog(_lastError, online, reason), QStringLiteral("live"));
        _failed = true;
        _online = online;
        // The variant goes back to the first candidate's, which is where a retry begins.
        if (!_candidateVariants.isEmpty() && _candidateVariants.first())
            _variant = _candidateVariants.first();
        _redraw();
        // Only a definite offline answer starts the wait; after an unknown one the failure stays
        // until something else restarts the channel.
        if (online == false)
            _waitForNetwork();
    });
    _redraw();
}

// Asks again every networkMs until the device is online, each round arming the next. The condition
// is tested before the delay, after it and after the answer, so a new attempt, a cover or the
// background ends the chain.
void LiveSupervisor::_waitForNetwork()
{
    _networkTimer.stop();
    const quint64 attempt = _attempt;
    auto waiting = [this, attempt] { return _open && attempt == _attempt && _failed && !_covered && !_background; };
    if (!waiting())
        return;
    _networkTimer.start(delays.networkMs, this, [this, waiting] {
        if (!waiting())
            return;
        _askOnline([this, waiting](std::optional<bool> online) {
            if (!waiting())
                return;
            if (online == true)
                _resumeChannel();
            else
                _waitForNetwork();
        });
    });
}

void LiveSupervisor::_resumeChannel()
{
    if (!_group || !_open)
        return;
    // A failed channel starts over from its first candidate, while one that was merely stopped
    // goes on with the candidate it was using.
    if (_failed)
        restartTries();
    _failed = _failing = _recovering = false;
    _recoveries = 0;
    _redraw();
    _reopen();
}

// Leaves _failed as it is, so a caller that wants to play again must clear that as well.
void LiveSupervisor::restartTries()
{
    _index = 0;
    _failing = _recovering = false;
    _recoveries = 0;
    _armCap();
}

void LiveSupervisor::clearFailed()
{
    if (!_failed)
        return;
    _failed = false;
    _redraw();
}

// The failure is cleared before opening because _onPosition() ignores positions while _failed is
// set, and the new attempt would never count as started.
void LiveSupervisor::retry()
{
    restartTries();
    clearFailed();
    openCandidate();
}

void LiveSupervisor::_reopen()
{
    // The time spent stopped does not count: a resumed channel gets a full budget.
    _armCap();
    openCandidate();
}

void LiveSupervisor::_stopAttemptTimers()
{
    _networkTimer.stop();
    _openTimer.stop();
    _slowTimer.stop();
    _stableTimer.stop();
    _stallTimer.stop();
}

void LiveSupervisor::setInBackground(bool background)
{
    // A repeated value is ignored, as is any change before open() or after close().
    if (background == _background || !_open)
        return;
    _background = background;
    if (background) {
        _smooth = _started = false;
        ++_attempt;
        _stopAttemptTimers();
        if (_p)
            _p->stop();  // its reports (buffering off) find the attempt already stopped
        _redraw();
    } else {
        _redraw();
        // A screen that is still covered stays stopped; setCovered(false) resumes it later.
        if (!_covered)
            _resumeChannel();
    }
}

void LiveSupervisor::setCovered(bool covered)
{
    if (covered == _covered || !_open)
        return;
    _covered = covered;
    if (covered) {
        emit coveredByPage();
        // As in setInBackground(), the attempt is made stale before the player is stopped.
        ++_attempt;
        _stopAttemptTimers();
        _smooth = _started = false;
        if (_p)
            _p->stop();
        _redraw();
    } else {
        _redraw();
        // If the screen is still in the background this only resets the state, as openCandidate()
        // refuses to open; the return to the foreground then starts the stream.
        _resumeChannel();
    }
}

void LiveSupervisor::_askOnline(std::function<void(std::optional<bool>)> done)
{
    // The answer may arrive after this object is gone. The QPointer is then null and done, which
    // uses the raw this, is not called.
    QPointer<LiveSupervisor> self(this);
    _deps.online->check([self, done = std::move(done)](std::optional<bool> online) {
        if (self)
            done(online);
    });
}
