// The live TV screen's rules: the lists of the browser (recent, favourites, search, a category) with their
// adult and hidden rules, category selection with its dwell and the parental PIN, the channel search, the
// focus rest that previews a channel, the column key rules with their scroll arithmetic, the layout, and the
// full-screen keys (zapping, channel numbers, the OSD row of quality families and bar actions).
// Playback itself is the supervisor's: the controller hands it channels through playHook and is told back
// what plays; attachPlayback wires a supervisor and the EPG fetcher in both directions, open() makes the
// screen's own pair. Every delay runs on an injected clock.
#pragma once

#include "core/live/live_groups.h"
#include "core/epg/epg_item.h"
#include "core/playback/video_modes.h"
#include "core/time/clock.h"
#include "ui/screens/live/live_epg_fetcher.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/content/browse_rules.h"
#include "ui/models/category_column_model.h"
#include "ui/pin/pin_pad.h"
#include "ui/screens/live/live_models.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class AppSession;

// The numbers of the page for a page of W x H units.
struct LiveLayout
{
    bool compact = false;
    qreal videoW = 0, videoH = 0, videoX = 0, videoY = 0;
    qreal margin = 0, headerTop = 0;
    qreal catW = 0, columnsTop = 0, chanX = 0, chanW = 0;
    bool infoPanel = false;
    bool upNext = false;  // the info panel's up-next list
    bool operator==(const LiveLayout &) const = default;
};
LiveLayout liveLayout(qreal width, qreal height);

// What the live screen's controller works with. Every member may be left empty.
struct LiveDeps
{
    AppSession *session = nullptr;  // the session face's session when null
    Clock *clock = nullptr;  // the system clock when null
    ShowPinDialog showPin;  // the PIN dialog over the screen's navigator when empty
    std::function<bool()> remoteMode;  // whether the remote is in use; the key layer's mode when empty
    // Without a supervisor, where a channel goes to play (tests); when empty it counts as playing at once.
    std::function<void(const LiveGroupPtr &, const LiveVariantPtr &)> play;
};

// The controller's delays in ms; tests keep them, the clock is what they move.
struct LiveDelays
{
    qint64 searchDebounce = 400, focusInfo = 220, dwell = 350, focusRest = 450;
    qint64 zap = 400, osd = 5000, digits = 1500;
};

// Where a list at a fixed pitch jumps to bring row index near the top: clamp(index x pitch - 200).
qreal liveScrollTarget(int index, qreal pitch, qreal start, qreal end);

class LiveController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LiveChannelsModel *channels READ channels CONSTANT)
    Q_PROPERTY(CategoryColumnModel *categories READ categories CONSTANT)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY listChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY listChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY listChanged)
    Q_PROPERTY(QString channelQuery READ channelQuery NOTIFY listChanged)
    // The title over the channel list and in the overlay, and the line of an empty list, in the language.
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    // The selected category item takes the first focus (no channel was asked for, nothing chosen yet,
    // and the selection is not the favourites).
    Q_PROPERTY(bool categoryTakesFocus READ categoryTakesFocus NOTIFY listChanged)
    Q_PROPERTY(QString catFilter READ catFilter WRITE setCatFilter NOTIFY listChanged)
    Q_PROPERTY(bool categoryChosen READ categoryChosen NOTIFY listChanged)
    Q_PROPERTY(QString groupKey READ groupKey WRITE setGroupKey NOTIFY listChanged)
    Q_PROPERTY(QVariantMap described READ described NOTIFY describedChanged)
    Q_PROPERTY(QString playingKey READ playingKey NOTIFY playingChanged)
    Q_PROPERTY(QString variantLabel READ variantLabel NOTIFY playingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY playingChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY overlayChanged)
    Q_PROPERTY(bool osdShown READ osdShown NOTIFY overlayChanged)
    Q_PROPERTY(int osdIndex READ osdIndex NOTIFY overlayChanged)
    Q_PROPERTY(QString typedDigits READ typedDigits NOTIFY overlayChanged)
    Q_PROPERTY(QString fit READ fitName NOTIFY overlayChanged)
    Q_PROPERTY(QVariantMap osd READ osdView NOTIFY overlayChanged)
    Q_PROPERTY(QStringList barActions READ barActions NOTIFY overlayChanged)
    // The fixed resolution's label ("720p"), "" when automatic; told by playback.
    Q_PROPERTY(QString resolutionLabel READ resolutionLabel WRITE setResolutionLabel NOTIFY overlayChanged)
    // The stream's resolutions for the dialog, highest first ({ id, label }), and the fixed one's id ("" for
    // automatic); told by playback.
    Q_PROPERTY(QVariantList resolutionTracks READ resolutionTracks NOTIFY overlayChanged)
    Q_PROPERTY(QString fixedTrackId READ fixedTrackId NOTIFY overlayChanged)
    // The supervisor that plays (null until open() or attachPlayback, and after close()).
    Q_PROPERTY(LiveSupervisor *supervisor READ supervisor NOTIFY supervisorChanged)
    // The video view's fit (VideoSurface.Original, Zoom, Stretch): the stored fit in full screen, cover inline.
    Q_PROPERTY(int videoFit READ videoFit NOTIFY overlayChanged)
    // Another page lies on top of the screen.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY playingChanged)

public:
    // Made by QML, the controller works with the session face's session and the system clock.
    explicit LiveController(QObject *parent = nullptr);
    ~LiveController() override;

    // Replaces what the controller works with (the session is read again at once).
    void setDeps(LiveDeps deps);
    LiveDelays delays;

    // --- Playback -----------------------------------------------------------------------------------
    // Wires a supervisor and an EPG fetcher (either may be null): channels go to the supervisor, which
    // tells back through its signals what plays, its failure and its tracks; the lists read the fetcher's
    // cache. The caller keeps ownership; the supervisor is closed by close().
    void attachPlayback(LiveSupervisor *supervisor, LiveEpgFetcher *epg);
    // The screen opened: without attached playback, makes the screen's own fetcher and supervisor (on the
    // controller's session and clock) and opens the supervisor, which plays the opening channel after the
    // first frame. Nothing without a session.
    Q_INVOKABLE void open();
    LiveSupervisor *supervisor() const { return _sup; }
    LiveEpgFetcher *epgFetcher() const { return _epg; }
    int videoFit();
    bool covered() const { return _covered; }
    void setCovered(bool covered);
    // The resolution dialog's answer: a track id, "auto" for automatic.
    Q_INVOKABLE void chooseResolution(const QString &trackId);
    QVariantList resolutionTracks() const { return _resolutionTracks; }
    QString fixedTrackId() const { return _fixedTrackId; }
    // A channel row was made: its programmes are wanted.
    Q_INVOKABLE void rowShown(int row);

    LiveChannelsModel *channels() const { return _channelsModel; }
    CategoryColumnModel *categories() const { return _catsModel; }

    // --- The lists ----------------------------------------------------------------------------------
    // The channels of a list key ("#recent", "#fav", "#search" or a category id).
    QList<LiveGroupPtr> _channels(const QString &key);
    // The channels shown now (the selected list at the last refresh).
    const QList<LiveGroupPtr> &shown() const { return _shown; }

    bool hasCatalog() const;
    QString selectedKey() const { return _selected; }
    QString categoryName() const;
    QString channelQuery() const { return _query; }
    QString listTitle() const;
    QString emptyText() const;
    bool categoryTakesFocus() const;
    QString catFilter() const { return _catFilter; }
    void setCatFilter(const QString &text);
    bool categoryChosen() const { return _categoryChosen; }
    QString groupKey() const { return _groupKey; }
    void setGroupKey(const QString &key);
    QVariantMap described() const;

    // Recomputes the lists from the session (the page's redraw).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE QVariantMap layout(qreal width, qreal height) const;
    Q_INVOKABLE qreal scrollTarget(int index, qreal pitch, qreal start, qreal end) const
    {
        return liveScrollTarget(index, pitch, start, end);
    }

    // --- Browser focus and keys ---------------------------------------------------------------------
    Q_INVOKABLE void focusCat(const QString &key, bool adult);
    Q_INVOKABLE void selectCat(const QString &key, bool adult = false);
    QCoro::Task<void> _selectCat(QString key, bool adult);
    // Right on a category item: handled or not.
    Q_INVOKABLE bool catsRight();
    // Left on a channel row: the category item to focus, or -1 (not handled).
    Q_INVOKABLE int channelsLeft() const;
    // Left on a channel row: asks the view to focus the selected category; false when not handled.
    Q_INVOKABLE bool leftFromRow();
    Q_INVOKABLE void channelEdited(const QString &text);
    Q_INVOKABLE void runSearch(const QString &text);
    Q_INVOKABLE void rowFocused(int row);
    Q_INVOKABLE void rowBlurred(int row);
    Q_INVOKABLE void activateChannel(int row);
    Q_INVOKABLE void toggleFavorite();
    // The screen's first frame: plays the opening channel.
    Q_INVOKABLE void openInitial();
    // The screen is going away: every timer stops, late continuations do nothing.
    Q_INVOKABLE void close();

    void _previewOnStop(const LiveGroupPtr &group);
    void _activateChannel(const LiveGroupPtr &group);
    void _play(const LiveGroupPtr &group, const LiveVariantPtr &variant = nullptr);

    // --- What plays (told by playback) --------------------------------------------------------------
    void setPlaying(const LiveGroupPtr &group, const LiveVariantPtr &variant);
    void setFailed(bool failed);
    LiveGroupPtr playing() const { return _playing; }
    QString playingKey() const { return _playing ? _playing->key : QString(); }
    QString variantLabel() const { return _variant ? _variant->label : QString(); }
    bool failed() const { return _failed; }
    Q_INVOKABLE void setHasResolutions(bool on);
    QString resolutionLabel() const { return _resolutionLabel; }
    void setResolutionLabel(const QString &label)
    {
        if (label != _resolutionLabel) {
            _resolutionLabel = label;
            emit overlayChanged();
        }
    }

    // --- Full screen --------------------------------------------------------------------------------
    bool fullScreen() const { return _full; }
    bool osdShown() const { return _osdShown; }
    int osdIndex() const { return int(_osdIndex); }
    QString typedDigits() const { return _digits; }
    VideoFit fit();
    QString fitName();
    QStringList barActions() const;
    QVariantMap osdView();
    LiveGroupPtr zapTarget() const { return _zapTarget; }

    Q_INVOKABLE void enterFull();
    Q_INVOKABLE void exitFull();
    Q_INVOKABLE void showOsd();
    Q_INVOKABLE void hideOsd();
    void _armOsd();
    Q_INVOKABLE void armOsd()
    {
        if (_open)
            _armOsd();
    }
    // A back request in full screen: clears the OSD focus, else leaves full screen.
    Q_INVOKABLE void back();
    // The screen's key handler; only full screen takes keys.
    Q_INVOKABLE bool onKey(int key, bool release = false);
    Q_INVOKABLE void tapVideo();
    Q_INVOKABLE void zap(int step);
    void _cancelZap();
    Q_INVOKABLE void typeDigit(int digit);
    QList<LiveFamily> _families() const;
    Q_INVOKABLE void pickFamily(int index);
    Q_INVOKABLE void runBarAction(const QString &action);
    Q_INVOKABLE void tapBar(int index);
    void _cycleFit();

signals:
    void listChanged();
    void describedChanged();
    void playingChanged();
    void overlayChanged();
    // The view scrolls the channel list to the row, then after the frame focuses it (or something).
    void focusRowRequested(int row);
    void focusCatRequested(int row);
    void focusSomethingRequested();
    void focusScreenRequested();
    void toastRequested(const QString &titleKey);
    void resolutionRequested();
    void supervisorChanged();

private:
    void _refresh(bool announce = true);
    void _refreshCats(const QList<Category> &cats);
    QList<LiveGroupPtr> _byIds(const QStringList &ids, const LiveBuild &build);
    bool _allowed(const LiveGroup &group);
    QList<Category> _cats() const;
    QString _initialCat();
    void _focusRow(const LiveGroupPtr &group);
    const BrowseRules &_rules();
    QSet<QString> _favoriteIds() const;
    bool _remote() const;
    QVariantMap _nowNext(const LiveGroup &group, bool upNext) const;
    LiveGroupPtr _describedGroup() const;
    void _wantDescribed();
    void _syncPlayback();
    void _syncTracks();
    void _channelPlayed(const QString &firstStreamId);

    void _setSession(AppSession *session);
    void _setClock(Clock *clock);
    QList<EpgItem> _guide(const LiveGroup &group) const;
    void _wantEpg(const LiveGroup &group);

    QPointer<AppSession> _session;
    Clock *_clock;
    LiveDeps _deps;
    LiveChannelsModel *_channelsModel;
    CategoryColumnModel *_catsModel;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _open = true;

    // browser
    QString _selected;  // "" until the first refresh with a catalog
    QString _shownKey;  // the key the channel model holds
    bool _categoryChosen = false;
    QString _catFilter;
    QString _query;
    QString _groupKey;
    QString _pendingCat;
    LiveGroupPtr _focused;  // kept the focus 220 ms while nothing played
    QString _focusedRowKey;  // the row holding the focus now
    QList<LiveGroupPtr> _shown;
    std::optional<QStringList> _recentIds;
    QStringList _played;
    ClockTimer _debounce, _focusInfo, _dwell, _rest;
    QString _searchText;
    // the adult rule over the catalog's current category list
    const void *_rulesFor = nullptr;
    BrowseRules _browse;

    // playback as told
    LiveGroupPtr _playing;
    LiveVariantPtr _variant;
    bool _failed = false;
    bool _hasResolutions = false;
    QString _resolutionLabel;

    // full screen
    bool _full = false;
    bool _osdShown = false;
    qint64 _osdIndex = -1;
    std::optional<VideoFit> _fit;
    QString _digits;
    LiveGroupPtr _zapTarget;
    ClockTimer _zapTimer, _osdTimer, _digitTimer;

    // playback
    QPointer<LiveSupervisor> _sup;
    QPointer<LiveEpgFetcher> _epg;
    bool _covered = false;
    QVariantList _resolutionTracks;
    QString _fixedTrackId;
};
