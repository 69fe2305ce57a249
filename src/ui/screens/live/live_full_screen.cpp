/*
 * Runs the full-screen overlay of the live screen: zapping, typed channel numbers, the OSD, and
 * the choice of source, fit and resolution. A pending zap target stands in for the playing channel
 * in what is shown until playback starts or the zap is cancelled. One focus index covers the
 * quality families first and the bar actions after them, and keys and taps share that numbering.
 * Channels are played through the controller, while three timers delay the zap, the hiding of the
 * OSD and the lookup of typed digits.
 */
#include "ui/screens/live/live_full_screen.h"

#include "app/session/app_session.h"
#include "ui/playback/video_tracks.h"
#include "ui/screens/live/live_controller.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

namespace {

// These words also form string keys such as "fl_fit_zoom" and "fl_fit_zoom_hint", so changing one
// here changes which string is looked up.
const char *fitKey(VideoFit f)
{
    switch (f) {
    case VideoFit::zoom: return "zoom";
    case VideoFit::stretch: return "stretch";
    default: return "original";
    }
}

}  // namespace

LiveFullScreen::LiveFullScreen(LiveController *screen) : QObject(screen), _screen(screen)
{
    // The quality row contains the focus index and the bar contains the fit's label, so each must
    // be read again when its source changes.
    connect(this, &LiveFullScreen::osdIndexChanged, this, &LiveFullScreen::qualityChanged);
    connect(this, &LiveFullScreen::fitChanged, this, &LiveFullScreen::barChanged);
}

void LiveFullScreen::setClock(Clock *clock)
{
    for (ClockTimer *t : {&_zapTimer, &_osdTimer, &_digitTimer})
        t->setClock(clock);
}

void LiveFullScreen::stop()
{
    for (ClockTimer *t : {&_zapTimer, &_osdTimer, &_digitTimer})
        t->stop();
}

VideoFit LiveFullScreen::fit()
{
    // The preference is read on first use and then kept, so later calls do not ask the session
    // again. Without a session, original is kept the same way.
    if (!_fit)
        _fit = _screen->session() ? _screen->session()->prefs.videoFit() : VideoFit::original;
    return *_fit;
}

QString LiveFullScreen::fitName() { return QString::fromLatin1(fitKey(fit())); }

LiveGroupPtr LiveFullScreen::_shownGroup() const { return _zapTarget ? _zapTarget : _screen->playing(); }

LiveChannelView LiveFullScreen::channel() const
{
    const LiveGroupPtr g = _shownGroup();
    return liveChannelView(g, g && _screen->isFavorite(*g));
}

QString LiveFullScreen::positionLine() const
{
    const LiveGroupPtr g = _shownGroup();
    const QString title = _screen->browser()->listTitle();
    if (!g)
        return title;
    // Groups are matched by key, so the playing group need not be the same object as the listed
    // one. The third of 12 channels gives n = 3 and m = 12; a channel outside the list leaves the
    // title alone.
    const QList<LiveGroupPtr> &shown = _screen->browser()->shown();
    for (int i = 0; i < int(shown.size()); ++i)
        if (shown[i]->key == g->key)
            return title + QStringLiteral(" · ") +
                   Strings::tr(QStringLiteral("n_of_m"),
                               {{QStringLiteral("n"), i + 1}, {QStringLiteral("m"), int(shown.size())}});
    return title;
}

LiveGuideView LiveFullScreen::guide() const
{
    const LiveGroupPtr g = _shownGroup();
    return g ? _screen->guideView(*g, 1) : LiveGuideView();
}

// The families belong to the playing channel, so they would not fit the channel shown during a
// zap.
LiveQualityRow LiveFullScreen::quality() const
{
    // None while a zap target is pending.
    const QList<LiveFamily> fams = _zapTarget ? QList<LiveFamily>() : _families();
    const LiveVariantPtr v = _screen->variant();
    return liveQualityRow(fams, v && v->stream ? v->stream->id : QString(), _osdIndex);
}

// The order is part of the focus numbering: an action's index is the number of families plus its
// place here. With 3 families, "fit" is 3 and "res" is 4.
QStringList LiveFullScreen::barActions() const
{
    QStringList out{QStringLiteral("fit")};
    if (_hasResolutions)
        out.append(QStringLiteral("res"));
    return out;
}

QVariantList LiveFullScreen::bar()
{
    QVariantList out;
    for (const QString &a : barActions()) {
        if (a == QLatin1String("fit")) {
            const QString mode = Strings::tr(QStringLiteral("fl_fit_") + fitName());
            out.append(QVariant::fromValue(
                LiveBarButton{a, QStringLiteral("expand"),
                              Strings::tr(QStringLiteral("fl_fit_label"), {{QStringLiteral("mode"), mode}})}));
        } else {
            // An empty label stands for automatic resolution.
            const QString res = _resolutionLabel.isEmpty() ? Strings::tr(QStringLiteral("fl_res_auto_short"))
                                                           : _resolutionLabel;
            out.append(QVariant::fromValue(LiveBarButton{
                a, QStringLiteral("film"), Strings::tr(QStringLiteral("fl_resolution")) + QStringLiteral(": ") + res}));
        }
    }
    return out;
}

void LiveFullScreen::setHasResolutions(bool on)
{
    if (on == _hasResolutions)
        return;
    _hasResolutions = on;
    emit barChanged();
}

void LiveFullScreen::setResolutionLabel(const QString &label)
{
    if (label == _resolutionLabel)
        return;
    _resolutionLabel = label;
    emit barChanged();
}

void LiveFullScreen::_setOsdIndex(qint64 index)
{
    if (index == _osdIndex)
        return;
    _osdIndex = index;
    emit osdIndexChanged();
}

void LiveFullScreen::_setOsdShown(bool shown)
{
    if (shown == _osdShown)
        return;
    _osdShown = shown;
    emit osdShownChanged();
}

// The channel, the guide and the quality row all derive from the target, so one change signals all
// three.
void LiveFullScreen::_setZapTarget(const LiveGroupPtr &group)
{
    if (group == _zapTarget)
        return;
    _zapTarget = group;
    emit channelChanged();
    emit guideChanged();
    emit qualityChanged();
}

// A starting channel replaces a pending zap; stopping the timer keeps that zap from switching
// channels afterwards.
void LiveFullScreen::playStarting()
{
    _zapTimer.stop();
    _setZapTarget(nullptr);
    _setOsdIndex(-1);
}

// The index is set directly and signalled only after _full is set, so listeners see the new state
// as a whole.
void LiveFullScreen::enterFull()
{
    _osdIndex = -1;
    _full = true;
    _screen->browser()->playStarting();
    emit osdIndexChanged();
    emit fullScreenChanged();
    // The controller's fit differs between full screen and inline, so it changes here although the
    // stored fit does not.
    emit _screen->videoFitChanged();
    emit focusScreenRequested();
    showOsd();
}

void LiveFullScreen::exitFull()
{
    _osdTimer.stop();
    // Leaving during a zap drops the target, and the playing channel stays.
    cancelZap();
    _full = false;
    _setOsdShown(false);
    _setOsdIndex(-1);
    emit fullScreenChanged();
    emit _screen->videoFitChanged();
    // The row is focused a frame later, once the change back to the inline page has been
    // signalled.
    _screen->afterFrame([this] {
        if (const LiveGroupPtr p = _screen->playing())
            _screen->browser()->focusRow(p);
        else
            _screen->browser()->focusSomething();
    });
}

void LiveFullScreen::showOsd()
{
    _setOsdShown(true);
    _armOsd();
}

void LiveFullScreen::hideOsd() { _setOsdShown(false); }

void LiveFullScreen::armOsd()
{
    if (_screen->isOpen())
        _armOsd();
}

// When the delay ends, the focus index goes along with the OSD, so the next Left or Right starts
// at the playing family again.
void LiveFullScreen::_armOsd()
{
    _osdTimer.start(_screen->delays.osd, this, [this] {
        if (!_screen->isOpen())
            return;
        _setOsdShown(false);
        _setOsdIndex(-1);
    });
}

// Works in two steps: with a focused button the first press only clears the focus, and the next
// one leaves full screen.
void LiveFullScreen::back()
{
    if (!_full)
        return;
    if (_osdIndex >= 0) {
        _setOsdIndex(-1);
        _armOsd();
    } else {
        exitFull();
    }
}

void LiveFullScreen::tapVideo()
{
    if (_full) {
        if (_osdShown)
            hideOsd();
        else
            showOsd();
    } else if (_screen->playing()) {
        enterFull();
    }
}

// Returns whether the key was used. Releases and keys pressed outside full screen are not.
bool LiveFullScreen::onKey(int key, bool release)
{
    if (!_full || release)
        return false;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        typeDigit(key - Qt::Key_0);
        return true;
    }
    const LiveVariantPtr variant = _screen->variant();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_ChannelUp: zap(+1); return true;
    case Qt::Key_Down:
    case Qt::Key_ChannelDown: zap(-1); return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const QList<LiveFamily> fams = _families();
        // The last index across families and bar actions: 3 families and 2 actions give 4. The fit
        // action is always there, so this is never below 0.
        const qint64 last = qint64(fams.size() + barActions().size()) - 1;
        // The first press only places the focus, on the playing family or on index 0 when there is
        // none; later presses move it and stop at both ends.
        if (_osdIndex < 0) {
            const int f = variant && variant->stream ? LiveGroups::familyOf(fams, variant->stream->id) : -1;
            _setOsdIndex(std::max(0, f));
        } else {
            _setOsdIndex(std::clamp<qint64>(_osdIndex + (key == Qt::Key_Left ? -1 : 1), 0, last));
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
        // The order of these branches is the priority: a focused button comes before the retry
        // after a failure, and the retry before showing or focusing the OSD.
        if (_osdIndex >= f && _osdIndex < f + actions.size()) {
            runBarAction(actions[int(_osdIndex - f)]);
        } else if (_osdIndex >= 0) {
            pickFamily(int(_osdIndex));
        } else if (_screen->failed()) {
            if (LiveSupervisor *sup = _screen->supervisor())
                sup->retry();
            _screen->setFailed(false);
            showOsd();
        } else if (_osdShown) {
            const int c = variant && variant->stream ? LiveGroups::familyOf(fams, variant->stream->id) : -1;
            _setOsdIndex(std::max(0, c));
            _armOsd();
        } else {
            showOsd();
        }
        return true;
    }
    default: return false;
    }
}

void LiveFullScreen::zap(int step)
{
    // Counting from the pending target lets quick presses add up: three within the delay move
    // three channels, and only the last one is played.
    const LiveGroupPtr base = _zapTarget ? _zapTarget : _screen->playing();
    const QList<LiveGroupPtr> &shown = _screen->browser()->shown();
    if (shown.isEmpty() || !base)
        return;
    int p = -1;
    for (int i = 0; i < int(shown.size()); ++i)
        if (shown[i]->key == base->key) {
            p = i;
            break;
        }
    const int n = int(shown.size());
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // from 0 with step -1 and n = 5, -1 becomes 4. A channel outside the list leads to the first
    // entry.
    const int at = p < 0 ? 0 : ((p + step) % n + n) % n;
    _zapTimer.stop();
    const LiveGroupPtr target = shown[at];
    _setZapTarget(target);
    _setOsdIndex(-1);
    // The listing is asked for before the delay ends, so the guide can fill in while the zap is
    // pending.
    _screen->wantEpg(*target);
    _zapTimer.start(_screen->delays.zap, this, [this, target] {
        // Plays only if this target is still the pending one; a cancelled zap leaves it null.
        if (!_screen->isOpen() || _zapTarget != target)
            return;
        _screen->_play(target);
        showOsd();
    });
    showOsd();
}

void LiveFullScreen::cancelZap()
{
    _zapTimer.stop();
    _setZapTarget(nullptr);
}

void LiveFullScreen::typeDigit(int digit)
{
    if (_digits.isEmpty() && digit == 0)
        return;  // no leading zero
    _digits += QString::number(digit);
    emit digitsChanged();
    // The lookup waits for a pause in typing, so 1, 0, 5 is searched as "105" and not digit by
    // digit.
    _digitTimer.start(_screen->delays.digits, this, [this] {
        const QString typed = _digits;
        // Emptied before the search, so the next digit begins a new number whether or not a
        // channel is found.
        _digits.clear();
        emit digitsChanged();
        // Only the browser's current list is searched, and the first match in its order wins.
        for (const LiveGroupPtr &g : _screen->browser()->shown()) {
            if (liveNumberMatches(*g, typed)) {
                _screen->_play(g);
                showOsd();
                return;
            }
        }
        emit toastRequested(QStringLiteral("channel_not_found"));
    });
}

QList<LiveFamily> LiveFullScreen::_families() const
{
    const LiveGroupPtr playing = _screen->playing();
    AppSession *s = _screen->session();
    if (!playing || !s)
        return {};
    const LiveBuildPtr build = s->liveBuild();
    // Without a build the playing group's own variants are the whole set.
    const LiveSet set = build ? build->setOf(*playing) : LiveSet{playing->variants};
    // A channel of the same name in an adult category offers no source while locked.
    QList<LiveVariantPtr> variants;
    for (const LiveVariantPtr &v : set.variants)
        if (v && _screen->browser()->allowed(*v))
            variants.append(v);
    // With one permitted variant or none there is nothing to choose, so no families are offered.
    if (variants.size() <= 1)
        return {};
    return LiveGroups::families(variants);
}

void LiveFullScreen::pickFamily(int index)
{
    const QList<LiveFamily> fams = _families();
    const LiveGroupPtr playing = _screen->playing();
    const LiveVariantPtr variant = _screen->variant();
    AppSession *s = _screen->session();
    if (index < 0 || index >= fams.size() || !playing || !variant || !variant->stream || !s)
        return;
    const LiveFamily &family = fams[index];
    const QString key = LiveGroups::rememberKey(playing->base);
    LiveVariantPtr choice;
    // Picking another family starts from the choice remembered for this channel's base; picking
    // the family that already plays moves to its next source.
    if (LiveGroups::sourceIndex(family, variant->stream->id) < 0)
        choice = LiveGroups::familyPick(family, s->prefs.qualityChoices().value(key));
    else
        choice = LiveGroups::nextSource(family, variant->stream->id);
    // Without a choice, neither the remembered quality nor playback changes.
    if (!choice)
        return;
    s->prefs.rememberQuality(key, choice->label);
    // The index is set after this call, because playStarting() puts it back to -1.
    _screen->_play(playing, choice);
    _setOsdIndex(index);  // the focus stays on the family
    emit qualityChanged();
    _armOsd();
}

void LiveFullScreen::runBarAction(const QString &action)
{
    if (action == QLatin1String("fit"))
        _cycleFit();
    else if (action == QLatin1String("res") && _hasResolutions) {
        _osdTimer.stop();  // the OSD stays up while the dialog is open
        emit resolutionRequested();
    }
}

// The index uses the shared numbering, so with 3 families index 3 is the first action. Indexes of
// families are ignored here.
void LiveFullScreen::tapBar(int index)
{
    const QStringList actions = barActions();
    const int f = int(_families().size());
    if (index < f || index >= f + actions.size())
        return;
    _setOsdIndex(index);
    runBarAction(actions[index - f]);
}

void LiveFullScreen::_cycleFit()
{
    // Goes from original to zoom, to stretch and back to original.
    const VideoFit next = fit() == VideoFit::original ? VideoFit::zoom
                          : fit() == VideoFit::zoom   ? VideoFit::stretch
                                                      : VideoFit::original;
    // Kept here as well as in the preferences, so the fit also changes when there is no session.
    _fit = next;
    if (AppSession *s = _screen->session())
        s->prefs.setVideoFit(next);
    emit fitChanged();
    emit _screen->videoFitChanged();
    emit toastRequested(QStringLiteral("fl_fit_%1_hint").arg(QLatin1String(fitKey(next))));
    showOsd();
}

void LiveFullScreen::syncTracks()
{
    LiveSupervisor *sup = _screen->supervisor();
    Player *p = sup ? sup->player() : nullptr;
    QList<VideoTrack> resolutions;
    std::optional<VideoTrack> fixed;
    // Without a player the lists stay empty, which takes the resolution action off the bar.
    if (p) {
        resolutions = resolutionsOf(videoTracksOf(p->tracks()));
        fixed = fixedResolution(selectedVideo(p->tracks(), p->currentTracks()), resolutions);
    }
    QVariantList tracks;
    for (const VideoTrack &r : resolutions)
        tracks.append(QVariantMap{{QStringLiteral("id"), r.id}, {QStringLiteral("label"), ::resolutionLabel(r)}});
    // With no fixed resolution both id and label are empty, which the bar shows as automatic.
    const QString fixedId = fixed ? fixed->id : QString();
    const QString label = fixed ? ::resolutionLabel(*fixed) : QString();
    // All four values are compared first and then set together, so an unchanged track list causes
    // no redraw and a changed one signals once.
    if (tracks == _resolutionTracks && fixedId == _fixedTrackId && label == _resolutionLabel &&
        _hasResolutions == !resolutions.isEmpty())
        return;
    _resolutionTracks = tracks;
    _fixedTrackId = fixedId;
    _resolutionLabel = label;
    _hasResolutions = !resolutions.isEmpty();
    emit barChanged();
}

// Only passes the choice to the player. The label is not touched here; syncTracks() takes it from
// the player's current tracks.
void LiveFullScreen::chooseResolution(const QString &trackId)
{
    LiveSupervisor *sup = _screen->supervisor();
    Player *p = sup ? sup->player() : nullptr;
    if (!p || trackId.isEmpty())
        return;
    p->selectTrack(TrackKind::video, trackId);
}
