/*
 * Turns live groups, programme lists and quality families into view values with their texts
 * already translated, and answers small layout and number-matching questions. The functions keep
 * no state: the caller passes the data, the moment or the focus and gets a fresh value back.
 * Missing data is normal input and leaves fields at their defaults. Texts are fixed in the
 * language current at the call, so a language change needs new values.
 */
#include "ui/screens/live/live_rows.h"

#include "ui/content/content_rules.h"
#include "ui/kit/date_text.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

using tavlo::ui::DateText;

LiveChannelView liveChannelView(const LiveGroupPtr &group, bool favorite)
{
    LiveChannelView v;
    if (!group)
        return v;
    v.has = true;
    v.key = group->key;
    v.title = group->title;
    v.number = group->first ? group->first->number : QString();
    v.icon = group->icon;
    v.initials = channelInitials(group->title);
    v.favorite = favorite;
    v.favoriteLabel = Strings::tr(favorite ? QStringLiteral("in_favourites") : QStringLiteral("add_favourite"));
    v.favoriteIcon = favorite ? QStringLiteral("heart-fill") : QStringLiteral("heart");
    return v;
}

// A known running programme wins over busy, and busy over failed, so a refetch does not hide what
// is already known. The coming programmes are filled in all three cases.
LiveGuideView liveGuideView(const QList<EpgItem> &items, const QDateTime &at, bool busy, bool failed, int nextCount)
{
    LiveGuideView v;
    const QString lang = Strings::lang();
    const EpgNowNext nn = nowAndNext(items, at);
    if (nn.now) {
        v.hasNow = true;
        v.title = nn.now->title;
        v.times = DateText::time(nn.now->start, lang) + QStringLiteral(" – ") + DateText::time(nn.now->end, lang);
        v.progress = nn.now->progress(at);
        // The time left is held at zero, so an end that lies before the given moment never reads
        // as negative.
        v.left = Strings::tr(QStringLiteral("left_short"),
                             {{QStringLiteral("t"), formatLeft(std::max<qint64>(0, at.msecsTo(nn.now->end)))}});
    } else if (busy) {
        v.busy = true;
    } else {
        v.status = Strings::tr(failed ? QStringLiteral("fl_epg_failed") : QStringLiteral("no_programme_info"));
    }
    for (const EpgItem &e : nn.next) {
        if (v.next.size() >= nextCount)
            break;
        v.next.append(QVariant::fromValue(LiveNextView{DateText::time(e.start, lang), e.title}));
    }
    return v;
}

LiveQualityRow liveQualityRow(const QList<LiveFamily> &families, const QString &streamId, qint64 focus)
{
    LiveQualityRow row;
    row.current = LiveGroups::familyOf(families, streamId);
    for (const LiveFamily &f : families) {
        LiveQualityTile tile{f.label, {}};
        for (const LiveVariantPtr &v : f.variants)
            tile.dots.append(bool(v && v->stream && v->stream->id == streamId));
        row.tiles.append(QVariant::fromValue(tile));
    }
    // A focused index wins over the playing family. With three families, focus 3 lies past the
    // tiles, so the row keeps its tiles and has no caption or hint; the same happens with no focus
    // and current at -1.
    const qint64 shown = focus >= 0 ? focus : row.current;
    if (shown < 0 || shown >= families.size())
        return row;
    const LiveFamily &f = families[int(shown)];
    const int n = int(f.variants.size());
    if (shown == row.current) {
        if (n == 1) {
            row.caption = f.label + QStringLiteral(" · ") + Strings::tr(QStringLiteral("qf_watching"));
        } else {
            // The index is raised by one for display: index 0 among 3 sources reads as source 1 of
            // 3.
            row.caption = Strings::tr(QStringLiteral("qf_source_of"),
                                      {{QStringLiteral("f"), f.label},
                                       {QStringLiteral("i"), LiveGroups::sourceIndex(f, streamId) + 1},
                                       {QStringLiteral("n"), n}});
            if (focus >= 0)
                row.hint = Strings::tr(QStringLiteral("qf_next_source"));
        }
    } else {
        row.caption = n == 1 ? f.label
                             : Strings::tr(QStringLiteral("qf_sources"),
                                           {{QStringLiteral("f"), f.label}, {QStringLiteral("n"), n}});
        row.hint = Strings::tr(QStringLiteral("qf_watch_in"), {{QStringLiteral("f"), f.label}});
    }
    return row;
}

LiveBreakpoints liveBreakpoints(QSizeF page)
{
    LiveBreakpoints b;
    b.compact = page.width() < 1200;
    b.infoPanel = !b.compact;
    b.upNext = b.infoPanel && page.height() >= 1000;
    return b;
}

// Index 10 at pitch 80 gives 800 - 200 = 600, then held between start and end. If end lies below
// start, the inner max makes both bounds start, because std::clamp needs a low bound that is not
// above the high one.
qreal liveScrollTarget(int index, qreal pitch, qreal start, qreal end)
{
    return std::clamp(index * pitch - 200, start, std::max(start, end));
}

// Numbers are compared as text, so a typed "05" does not match "5".
bool liveNumberMatches(const LiveGroup &group, const QString &typed)
{
    if (group.first && group.first->number == typed)
        return true;
    return std::any_of(group.variants.cbegin(), group.variants.cend(),
                       [&](const LiveVariantPtr &v) { return v && v->stream && v->stream->number == typed; });
}
