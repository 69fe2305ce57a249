// The programme guide of one channel: its full EPG fetched once when the page opens, grouped into local
// days, the programmes of the selected day with their live, coming and replayable marks, the described
// programme, and what OK on a programme does (back to live, a toast, or a catch-up request for the
// player). "Now" is read from the injected clock at every redraw; days are cut in an injected time zone
// (the system's by default) so the day rules are tested in any zone.
#pragma once

#include "core/epg/epg_item.h"
#include "core/live/live_groups.h"
#include "core/time/clock.h"
#include "ui/screens/epg/epg_models.h"
#include "ui/screens/player/play_request.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class AppSession;

// One local day of the guide: a run of consecutive programmes starting on the same local date.
struct EpgDay
{
    QDateTime date;  // the start of its first programme
    QList<EpgItem> items;
    QString key;  // "Y-M-D" of that start's local date, no leading zeros
};

// Below this width the detail panel does not exist: the programme list takes its place.
constexpr qreal kEpgCompactBelow = 1200;
inline bool epgCompact(qreal width) { return width < kEpgCompactBelow; }

// Row pitch of the programme list; the list opens so that the running programme is the third row.
constexpr qreal kEpgPitch = 92;
qreal epgInitialOffset(int liveIndex);

class EpgController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString groupKey READ groupKey WRITE setGroupKey NOTIFY groupChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY pageWidthChanged)
    // Too narrow for the detail panel.
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(QString channelTitle READ channelTitle NOTIFY groupChanged)
    Q_PROPERTY(QString channelIcon READ channelIcon NOTIFY groupChanged)
    Q_PROPERTY(QString channelInitials READ channelInitials NOTIFY groupChanged)
    Q_PROPERTY(bool hasArchive READ hasArchive NOTIFY groupChanged)
    Q_PROPERTY(int archiveDays READ _archiveDays NOTIFY groupChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadedChanged)
    // The first fetch failed (the page says the guide could not load, not that there is none).
    Q_PROPERTY(bool failed READ failed NOTIFY loadedChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY loadedChanged)
    Q_PROPERTY(EpgDaysModel *days READ daysModel CONSTANT)
    Q_PROPERTY(EpgRowsModel *programmes READ rowsModel CONSTANT)
    Q_PROPERTY(int selectedDay READ selectedDay NOTIFY redrawn)
    Q_PROPERTY(int liveIndex READ liveIndex NOTIFY redrawn)
    // {title, line, description, replay, until}; empty without a described programme.
    Q_PROPERTY(QVariantMap described READ described NOTIFY redrawn)

public:
    explicit EpgController(QObject *parent = nullptr);
    ~EpgController() override;

    // Before the page's first frame (tests): the session (the face's by default), the clock, the zone.
    void setSession(AppSession *session);
    void setClock(Clock *clock);
    void setZone(const QTimeZone &zone);
    void setGroup(LiveGroupPtr group);

    QString groupKey() const { return _group ? _group->key : _groupKey; }
    // Looks the channel up in the session's live grouping.
    void setGroupKey(const QString &key);
    const LiveGroupPtr &group() const { return _group; }
    QString channelTitle() const { return _group ? _group->title : QString(); }
    QString channelIcon() const { return _group ? _group->icon : QString(); }
    QString channelInitials() const { return _group ? ::channelInitials(_group->title) : QString(); }
    bool hasArchive() const { return _group && _group->hasArchive; }

    bool loading() const { return !_programmes.has_value(); }
    bool failed() const { return _failed; }
    bool empty() const { return _programmes && _programmes->isEmpty(); }
    EpgDaysModel *daysModel() const { return _daysModel; }
    EpgRowsModel *rowsModel() const { return _rowsModel; }
    int selectedDay() const { return _selected; }
    int liveIndex() const { return _liveIndex; }
    QVariantMap described() const { return _described; }
    const QList<EpgDay> &dayList() const { return _dayList; }
    const std::optional<QList<EpgItem>> &programmes() const { return _programmes; }

    // --- The guide's rules --------------------------------------------------------------------------
    // Fetches and parses the guide (once more when every programme has ended), selects today; a failed
    // fetch leaves what was parsed last. Does nothing further once the page closed.
    QCoro::Task<void> _load();
    QList<EpgDay> _days(const QList<EpgItem> &items) const;
    QString _dayKey(const QDateTime &at) const;
    // "Today", "Yesterday", else the weekday name, counted in calendar days to now's local date.
    QString _dayLabel(const QDateTime &at) const;
    QString _ddmm(const QDateTime &at) const;
    int _archiveDays() const;
    bool _canReplay(const EpgItem &item, const QDateTime &now) const;
    void _open(const EpgItem &item);
    // The catch-up request of a past programme; none without a client or a usable URL.
    std::optional<PlayRequest> _catchUp(const EpgItem &item) const;

    // --- The view's calls ---------------------------------------------------------------------------
    Q_INVOKABLE void load();
    // The page's width in units (the view sets it); compact follows it.
    qreal pageWidth() const { return _pageWidth; }
    void setPageWidth(qreal width);
    bool compact() const { return epgCompact(_pageWidth); }
    // Re-reads now and recomputes the marks, the live index and the described programme.
    Q_INVOKABLE void redraw();
    Q_INVOKABLE void selectDay(int index);
    Q_INVOKABLE void focusProgramme(int row);
    // Left on a programme row: the selected day takes the focus, wherever it stands in its column.
    Q_INVOKABLE bool leftFromProgramme();
    Q_INVOKABLE void activate(int row);
    // The scroll position of a day's list: made the first time the day is shown (the initial offset of
    // that redraw's live index), then what the list last reported.
    Q_INVOKABLE qreal scrollFor(int day);
    Q_INVOKABLE void keepScroll(int day, qreal offset);
    // The page closes: the holders go, a late load does nothing.
    Q_INVOKABLE void close();

signals:
    void groupChanged();
    // The view focuses the day item at that row.
    void focusDayRequested(int row);
    void pageWidthChanged();
    void compactChanged();
    void loadedChanged();
    void redrawn();
    void toastRequested(const QString &title, const QString &detail);
    void closeRequested();
    void playRequested(const PlayRequest &request);

private:
    QDateTime _now() const;
    QDateTime _local(const QDateTime &at) const { return at.toTimeZone(_zone); }
    const EpgDay *_selectedDay() const;
    std::optional<EpgItem> _itemAt(int row) const;

    QPointer<AppSession> _session;
    Clock *_clock;
    QTimeZone _zone;
    QString _groupKey;
    qreal _pageWidth = 1920;
    LiveGroupPtr _group;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _isOpen = true;
    bool _started = false;

    std::optional<QList<EpgItem>> _programmes;  // none while loading
    bool _failed = false;
    QList<EpgDay> _dayList;
    int _selected = 0;
    std::optional<EpgItem> _focused;
    int _liveIndex = -1;
    QVariantMap _described;
    QHash<int, qreal> _scroll;  // day index -> offset

    EpgDaysModel *_daysModel;
    EpgRowsModel *_rowsModel;
};
