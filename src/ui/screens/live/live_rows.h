// What the live screen shows, as typed values, and the pure rules that make them: the described channel
// and its running and coming programmes, the overlay's quality row, the breakpoints of the page, the
// scroll arithmetic of the columns and the channel number match. No QObject, no session: tables test them.
#pragma once

#include "core/epg/epg_item.h"
#include "core/live/live_groups.h"

#include <QDateTime>
#include <QObject>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One coming programme.
struct LiveNextView
{
    Q_GADGET
    QML_VALUE_TYPE(liveNext)
    Q_PROPERTY(QString time MEMBER time)
    Q_PROPERTY(QString title MEMBER title)
public:
    QString time;  // its start, "21:30"
    QString title;
    bool operator==(const LiveNextView &) const = default;
};

// A channel as the info panel and the overlay name it.
struct LiveChannelView
{
    Q_GADGET
    QML_VALUE_TYPE(liveChannel)
    Q_PROPERTY(bool has MEMBER has)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString number MEMBER number)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString initials MEMBER initials)
    Q_PROPERTY(bool favorite MEMBER favorite)
    // The favourite pill's label and icon.
    Q_PROPERTY(QString favoriteLabel MEMBER favoriteLabel)
    Q_PROPERTY(QString favoriteIcon MEMBER favoriteIcon)
public:
    bool has = false;
    QString key, title, number, icon, initials;
    bool favorite = false;
    QString favoriteLabel, favoriteIcon;
    bool operator==(const LiveChannelView &) const = default;
};
LiveChannelView liveChannelView(const LiveGroupPtr &group, bool favorite);

// The guide's word on a channel now: the running programme, or why there is none, and what follows.
struct LiveGuideView
{
    Q_GADGET
    QML_VALUE_TYPE(liveGuide)
    Q_PROPERTY(bool hasNow MEMBER hasNow)
    Q_PROPERTY(bool busy MEMBER busy)
    // Without a running programme and not busy: "Guide unavailable right now" or "No guide data".
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString times MEMBER times)  // "20:00 – 21:00"
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString left MEMBER left)  // "34 min left"
    Q_PROPERTY(QVariantList next MEMBER next)  // LiveNextView, in order
public:
    bool hasNow = false;
    bool busy = false;
    QString status, title, times;
    double progress = 0;
    QString left;
    QVariantList next;
    bool operator==(const LiveGuideView &) const = default;
};
// busy: the channel's programmes are being fetched; failed: their fetch failed. Up to nextCount coming
// programmes; texts in the current language.
LiveGuideView liveGuideView(const QList<EpgItem> &items, const QDateTime &at, bool busy, bool failed, int nextCount);

// One quality family of the overlay's row: its label and a dot per source, the playing one lit.
struct LiveQualityTile
{
    Q_GADGET
    QML_VALUE_TYPE(liveQualityTile)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QVariantList dots MEMBER dots)  // bool per source
public:
    QString label;
    QVariantList dots;
    bool operator==(const LiveQualityTile &) const = default;
};

// The overlay's quality row: the tiles, the playing family, and the caption and hint under them.
struct LiveQualityRow
{
    Q_GADGET
    QML_VALUE_TYPE(liveQuality)
    Q_PROPERTY(QVariantList tiles MEMBER tiles)  // LiveQualityTile
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(int current MEMBER current)
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(QString hint MEMBER hint)
public:
    QVariantList tiles;
    int current = -1;
    QString caption, hint;
    int count() const { return int(tiles.size()); }
    bool operator==(const LiveQualityRow &) const = default;
};
// focus: the focused bar index (-1: none, the playing family is described); streamId: the playing source.
LiveQualityRow liveQualityRow(const QList<LiveFamily> &families, const QString &streamId, qint64 focus);

// What the page's size changes in behaviour: below 1200 wide the video spans the page and the info panel,
// with its two pills, does not exist; the up-next list only from 1000 high.
struct LiveBreakpoints
{
    Q_GADGET
    QML_VALUE_TYPE(liveBreakpoints)
    Q_PROPERTY(bool compact MEMBER compact)
    Q_PROPERTY(bool infoPanel MEMBER infoPanel)
    Q_PROPERTY(bool upNext MEMBER upNext)
public:
    bool compact = false;
    bool infoPanel = true;
    bool upNext = true;
    bool operator==(const LiveBreakpoints &) const = default;
};
LiveBreakpoints liveBreakpoints(QSizeF page);

// Where a list at a fixed pitch jumps to bring row index near the top: clamp(index x pitch - 200).
qreal liveScrollTarget(int index, qreal pitch, qreal start, qreal end);

// Whether a typed channel number names the group (its first stream or any of its variants).
bool liveNumberMatches(const LiveGroup &group, const QString &typed);
