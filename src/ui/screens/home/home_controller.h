// The home screen's rules: the rows rebuilt at every session notification (and language change) into
// keyed models, the hero with its 250 ms debounce and the movie-details cache, the remembered card of each
// row, Up and Down between rows and from the top bar, the activation of a card as a navigation intent, the
// layout numbers, and the operator's messages shown one after the other once the screen is on screen.
// Every delay runs on an injected clock; every continuation checks that the screen is still open.
#pragma once

#include "core/panel/panel_data.h"
#include "core/time/clock.h"
#include "ui/content/title_ref.h"
#include "ui/screens/home/home_models.h"
#include "ui/screens/home/home_rows.h"
#include "ui/session/session_watch.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class AppSession;

// The page's numbers for a canvas of W x H units.
struct HomeLayout
{
    Q_GADGET
    QML_VALUE_TYPE(homeLayout)
    Q_PROPERTY(bool compact MEMBER compact)
    Q_PROPERTY(qreal scale MEMBER scale)
    Q_PROPERTY(qreal inset MEMBER inset)
    Q_PROPERTY(qreal backdropWidth MEMBER backdropWidth)
    Q_PROPERTY(qreal backdropHeight MEMBER backdropHeight)
    Q_PROPERTY(qreal heroTop MEMBER heroTop)
    Q_PROPERTY(qreal heroWidth MEMBER heroWidth)
    Q_PROPERTY(bool heroSmall MEMBER heroSmall)
    Q_PROPERTY(qreal rowsTop MEMBER rowsTop)
    Q_PROPERTY(qreal barTop MEMBER barTop)
    Q_PROPERTY(qreal barHeight MEMBER barHeight)
public:
    bool compact = false;  // below 1200 wide: two-line top bar, no clock, hero across the width
    qreal scale = 1;  // H / 1080 within 0.62 .. 1
    qreal inset = 72;
    qreal backdropWidth = 0, backdropHeight = 0;
    qreal heroTop = 0, heroWidth = 0;
    bool heroSmall = false;
    qreal rowsTop = 0;
    qreal barTop = 0, barHeight = 0;
    bool operator==(const HomeLayout &) const = default;
};
HomeLayout homeLayout(qreal width, qreal height);

// What the hero area shows; has is false when there is nothing to describe.
struct HomeHeroView
{
    Q_GADGET
    QML_VALUE_TYPE(homeHero)
    Q_PROPERTY(bool has MEMBER has)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QStringList meta MEMBER meta)
    Q_PROPERTY(QString rating MEMBER rating)
    Q_PROPERTY(QString plot MEMBER plot)
    Q_PROPERTY(QString backdrop MEMBER backdrop)
    Q_PROPERTY(bool hasProgress MEMBER hasProgress)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString progressText MEMBER progressText)
public:
    bool has = false;
    QString title;
    QStringList meta;
    QString rating, plot, backdrop;
    bool hasProgress = false;
    double progress = 0;
    QString progressText;
    static HomeHeroView of(const std::optional<HomeHero> &hero);
    bool operator==(const HomeHeroView &) const = default;
};

// An operator message as the dialog shows it, in the language shown.
struct HomeMessageView
{
    Q_GADGET
    QML_VALUE_TYPE(homeMessage)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(bool warning MEMBER warning)
public:
    QString title, body;
    bool warning = false;
};

// What the home screen's controller works with. Every member may be left empty.
struct HomeDeps
{
    AppSession *session = nullptr;  // the session face's session when null
    Clock *clock = nullptr;  // the system clock when null
};

// The controller's delays in ms; tests keep them, the clock is what they move.
struct HomeDelays
{
    qint64 hero = 250;  // the focus rests this long before the hero follows it
    qint64 firstMessage = 400, nextMessage = 250;
};

class HomeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HomeRowsModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(HomeHeroView hero READ hero NOTIFY heroChanged)
    // No row has cards: the Home tab takes the first focus and Down from the top bar does nothing.
    Q_PROPERTY(bool noCards READ noCards NOTIFY rowsChanged)

public:
    explicit HomeController(QObject *parent = nullptr);
    ~HomeController() override;

    // Before the first frame (tests); rebuilds the rows from the session given.
    void setDeps(HomeDeps deps);
    HomeDelays delays;

    HomeRowsModel *rowsModel() const { return _model; }
    HomeHeroView hero() const { return HomeHeroView::of(_effectiveHero()); }
    bool noCards() const { return _firstWithCards() < 0; }
    const QList<HomeRow> &rowList() const { return _rows; }
    const HomeRows &builder() const { return _builder; }
    // The hero set by the debounce and the details, none until the first debounce.
    const std::optional<HomeHero> &shownHero() const { return _shown; }
    // The details kept for the hero, by movie id: (backdrop, plot).
    const QHash<QString, std::pair<QString, QString>> &detailsCache() const { return _details; }
    int detailRequests() const { return _requests; }
    // Answers that came back, also after the page closed (tests wait on it).
    int detailAnswers() const { return _answers; }

    Q_INVOKABLE HomeLayout layout(qreal width, qreal height) const { return homeLayout(width, height); }

    // Rebuilds the rows from the session (every notification and language change does).
    Q_INVOKABLE void refresh();

    // --- Focus and keys -------------------------------------------------------------------------------
    // A card took the focus: remembered as its row's card, the row holds the focus, the hero follows.
    Q_INVOKABLE void cardFocused(const QString &rowId, const QString &key);
    // The focus left the rows (the top bar has it).
    Q_INVOKABLE void rowsBlurred();
    // The row whose card has the focus (its remembered card is that card), or -1.
    Q_INVOKABLE int focusedRow() const;
    // The card of a row to focus when the row is entered: the remembered one, clamped to the row.
    Q_INVOKABLE int remembered(const QString &rowId) const;
    // Up or Down from the row at index from: the index of the next row with cards; -1 when the walk
    // leaves the list upwards (not handled: the top bar takes the focus), -2 downwards (handled: nothing).
    Q_INVOKABLE int rowStep(int from, bool down) const;
    // Down from the top bar: the first row with cards, or -1 (not handled).
    Q_INVOKABLE int downFromTopBar() const { return _firstWithCards(); }
    // OK on a card: the page it opens, as an intent signal.
    Q_INVOKABLE void activate(const QString &rowId, const QString &key);

    // --- Messages --------------------------------------------------------------------------------------
    // After the first frame: the pending operator messages, one at a time.
    Q_INVOKABLE void startMessages();
    // The message dialog closed (its button or Back).
    Q_INVOKABLE void messageClosed();

    // The page goes: timers stop, late answers do nothing.
    Q_INVOKABLE void close();

    void _setHero(const QString &key, const HomeHero &hero);
    // The shown hero's item as the rows now have it: its new hero when the item changed, none when it left.
    void _followShownItem();
    QCoro::Task<void> _loadVodInfo(QString movieId);

signals:
    void rowsChanged();
    void heroChanged();
    void openLiveRequested(const QString &groupKey);
    void openMovieRequested(const TitleRef &movie);
    void openSeriesRequested(const TitleRef &series);
    void openPlayerRequested(const PlayRequest &request);
    // The view focuses the card at index of that row (after its list shows it).
    void focusCardRequested(int row, int index);
    // The focused row went away: the view moves the focus to the top bar.
    void focusTopBarRequested();
    void messageRequested(const HomeMessageView &message);

private:
    std::optional<HomeHero> _effectiveHero() const;
    int _firstWithCards() const;
    int _rowIndex(const QString &rowId) const;
    const HomeItem *_item(const QString &rowId, const QString &key) const;
    void _setSession(AppSession *session);
    void _nextMessage();

    QPointer<AppSession> _session;
    SessionWatch _watch;
    Clock *_clock;
    ClockTimer _heroTimer;
    ClockTimer _messageTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _open = true;

    HomeRows _builder;
    // The catalog-wide lists the rows on show were made from, kept until newer ones land.
    HomeListsPtr _shownLists;
    HomeLivePtr _shownLive;
    QList<HomeRow> _rows;
    HomeRowsModel *_model;

    std::optional<HomeHero> _shown;
    QString _shownKey;  // the item whose hero is shown
    QHash<QString, std::pair<QString, QString>> _details;
    QSet<QString> _inFlight;
    int _requests = 0;
    int _answers = 0;

    QHash<QString, int> _remembered;  // row id -> card index
    QString _focusRow;  // the row holding the focus, "" when none does

    bool _messagesStarted = false;
    bool _messageFlag = false;
    std::optional<PanelMessage> _message;
};
