// The live TV screen's controller: what the browser (LiveBrowser) and the full-screen overlay
// (LiveFullScreen) share, and the wiring to playback. It holds the session, the clock and the delays, what
// plays as playback tells it, the page's breakpoints, and plays a channel through the supervisor.
// attachPlayback wires a supervisor and the EPG fetcher in both directions, open() makes the screen's own
// pair. Every delay runs on an injected clock.
#pragma once

#include "core/live/live_groups.h"
#include "core/epg/epg_item.h"
#include "core/time/clock.h"
#include "ui/pin/pin_pad.h"
#include "ui/screens/live/live_browser.h"
#include "ui/screens/live/live_epg_fetcher.h"
#include "ui/screens/live/live_full_screen.h"
#include "ui/screens/live/live_rows.h"
#include "ui/screens/live/live_supervisor.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class AppSession;
class Frames;

// What the live screen's controller works with. Every member may be left empty.
struct LiveDeps
{
    AppSession *session = nullptr;  // the session face's session when null
    Clock *clock = nullptr;  // the system clock when null
    ShowPinDialog showPin;  // the PIN dialog over the screen's navigator when empty
    std::function<bool()> remoteMode;  // whether the remote is in use; the key layer's mode when empty
    Frames *frames = nullptr;  // the canvas's when null
    // Without a supervisor, where a channel goes to play (tests); when empty it counts as playing at once.
    std::function<void(const LiveGroupPtr &, const LiveVariantPtr &)> play;
};

// The screen's delays in ms; tests keep them, the clock is what they move.
struct LiveDelays
{
    qint64 searchDebounce = 400, focusInfo = 220, dwell = 350, focusRest = 450;
    qint64 zap = 400, osd = 5000, digits = 1500;
};

class LiveController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LiveBrowser *browser READ browser CONSTANT)
    Q_PROPERTY(LiveFullScreen *overlay READ overlay CONSTANT)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY catalogChanged)
    Q_PROPERTY(QString groupKey READ groupKey WRITE setGroupKey NOTIFY groupKeyChanged)
    Q_PROPERTY(QString playingKey READ playingKey NOTIFY playingChanged)
    Q_PROPERTY(QString variantLabel READ variantLabel NOTIFY playingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    // The supervisor that plays (null until open() or attachPlayback, and after close()).
    Q_PROPERTY(LiveSupervisor *supervisor READ supervisor NOTIFY supervisorChanged)
    // The video view's fit (VideoSurface.Original, Zoom, Stretch): the stored fit in full screen, cover inline.
    Q_PROPERTY(int videoFit READ videoFit NOTIFY videoFitChanged)
    // Another page lies on top of the screen.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    // The page's size in units (the view sets it); breakpoints follow it and change only at a breakpoint.
    Q_PROPERTY(QSizeF pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(LiveBreakpoints breakpoints READ breakpoints NOTIFY breakpointsChanged)

public:
    // Made by QML, the controller works with the session face's session and the system clock.
    explicit LiveController(QObject *parent = nullptr);
    ~LiveController() override;

    // Replaces what the controller works with (the session is read again at once).
    void setDeps(LiveDeps deps);
    LiveDelays delays;

    LiveBrowser *browser() const { return _browser; }
    LiveFullScreen *overlay() const { return _overlay; }

    // --- Playback -----------------------------------------------------------------------------------
    // Wires a supervisor and an EPG fetcher (either may be null): channels go to the supervisor, which
    // tells back through its signals what plays, its failure and its tracks; the lists read the fetcher's
    // cache. The caller keeps ownership; the supervisor is closed by close().
    void attachPlayback(LiveSupervisor *supervisor, LiveEpgFetcher *epg);
    // The screen opened: without attached playback, makes the screen's own fetcher and supervisor (on the
    // controller's session and clock) and opens the supervisor, which plays the opening channel after the
    // first frame. Nothing without a session.
    Q_INVOKABLE void open();
    // The screen's first frame: without a supervisor, plays the opening channel.
    Q_INVOKABLE void openInitial();
    // The screen is going away: every timer stops, late continuations do nothing.
    Q_INVOKABLE void close();
    bool isOpen() const { return _open; }

    LiveSupervisor *supervisor() const { return _sup; }
    LiveEpgFetcher *epgFetcher() const { return _epg; }
    int videoFit();
    bool covered() const { return _covered; }
    void setCovered(bool covered);
    QString groupKey() const { return _groupKey; }
    void setGroupKey(const QString &key);
    QSizeF pageSize() const { return _pageSize; }
    void setPageSize(QSizeF size);
    LiveBreakpoints breakpoints() const { return _breakpoints; }

    // Plays a channel (v: the variant to start with, null for the usual order).
    void _play(const LiveGroupPtr &group, const LiveVariantPtr &variant = nullptr);

    // --- What plays (told by playback) --------------------------------------------------------------
    void setPlaying(const LiveGroupPtr &group, const LiveVariantPtr &variant);
    void setFailed(bool failed);
    LiveGroupPtr playing() const { return _playing; }
    LiveVariantPtr variant() const { return _variant; }
    QString playingKey() const { return _playing ? _playing->key : QString(); }
    QString variantLabel() const { return _variant ? _variant->label : QString(); }
    bool failed() const { return _failed; }

    // --- What the browser and the overlay share -----------------------------------------------------
    AppSession *session() const { return _session; }
    Clock *clock() const { return _clock; }
    const LiveDeps &deps() const { return _deps; }
    bool hasCatalog() const;
    bool remote() const;
    bool isFavorite(const LiveGroup &group) const;
    QList<EpgItem> guide(const LiveGroup &group) const;
    LiveGuideView guideView(const LiveGroup &group, int nextCount) const;
    void wantEpg(const LiveGroup &group);
    void setEpgPriority(const LiveGroupPtr &group);
    // Runs an action after the next frame while the screen is open.
    void afterFrame(std::function<void()> action);

signals:
    void catalogChanged();
    void groupKeyChanged();
    void playingChanged();
    void failedChanged();
    void supervisorChanged();
    void videoFitChanged();
    void coveredChanged();
    void pageSizeChanged();
    void breakpointsChanged();
    // The guide cache got new programmes, or the language changed: programme lines redraw.
    void guideChanged();

private:
    void _setSession(AppSession *session);
    void _setClock(Clock *clock);
    void _syncPlayback();

    QPointer<AppSession> _session;
    Clock *_clock;
    LiveDeps _deps;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _open = true;
    LiveBrowser *_browser;
    LiveFullScreen *_overlay;
    QString _groupKey;
    QSizeF _pageSize{1920, 1080};
    LiveBreakpoints _breakpoints;

    LiveGroupPtr _playing;
    LiveVariantPtr _variant;
    bool _failed = false;
    bool _covered = false;

    QPointer<LiveSupervisor> _sup;
    QPointer<LiveEpgFetcher> _epg;
};
