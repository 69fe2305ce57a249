/*
 * Turns catalog records, fetched info and watch history entries into the plain values the movie
 * and series details pages draw, and into the requests the player gets. No function here keeps
 * state between calls, so the same input in the same language gives the same rows. Names pass
 * through splitYear first and versionTags second, because the tags are read from the title without
 * its year. Seasons and episodes are addressed by list index throughout, while the numbers shown
 * to the user come from the records themselves.
 */
#include "ui/screens/details/details_rows.h"

#include "core/catalog/titles.h"
#include "ui/content/content_rules.h"
#include "ui/kit/date_text.h"
#include "ui/strings/tav_strings.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>

// Widened to qint64 before multiplying: 95 minutes become 5700000 ms, but a 32-bit product would
// overflow from 35792 minutes on.
QString detailsDuration(int minutes) { return minutes < 1 ? QString() : formatLeft(qint64(minutes) * 60000); }

QString detailsVersionLabel(const QString &name)
{
    const QStringList tags = versionTags(splitYear(name).first).first;
    if (tags.isEmpty())
        return Strings::tr(QStringLiteral("fl_ver_normal"));
    QStringList labels;
    for (const QString &tag : tags)
        labels.append(versionLabel(tag));
    return labels.join(QStringLiteral(" · "));
}

QList<DetailsButton> detailsCastButtons(const QString &director, const QString &cast)
{
    QList<DetailsButton> out;
    const QList<CreditName> names = creditNames(director, cast);
    for (qsizetype i = 0; i < names.size(); ++i) {
        DetailsButton b;
        b.key = QString::number(i);
        b.label = names[i].name;
        if (names[i].director)
            b.value = Strings::tr(QStringLiteral("director"));
        out.append(b);
    }
    return out;
}

std::optional<WatchEntry> detailsResume(const std::optional<WatchEntry> &entry)
{
    // An entry at position 0 counts as not started. movieButtons only tests whether an entry is
    // present, so an unfiltered one would read as Continue at zero.
    if (!entry || entry->posMs <= 0)
        return std::nullopt;
    return entry;
}

// --- Movie -------------------------------------------------------------------------------------------------

QString movieYear(const VodItem &item, const MovieInfo &info)
{
    const QString fromName = splitYear(item.name).second;
    return fromName.isEmpty() ? info.year : fromName;
}

DetailsMeta movieMeta(const VodItem &item, const MovieInfo &info)
{
    DetailsMeta m;
    // The order here is the order in the row. Unknown parts are dropped, so no blank item is left
    // between the others.
    for (const QString &part : {movieYear(item, info), detailsDuration(info.minutes)})
        if (!part.isEmpty())
            m.items.append(part);
    m.age = info.age;
    m.rating = item.rating;
    // These are the raw tags, not their labels; detailsVersionLabel shows the mapping to labels.
    m.tags = versionTags(splitYear(item.name).first).first;
    return m;
}

QList<DetailsButton> movieButtons(const std::optional<WatchEntry> &resume, bool favourite)
{
    QList<DetailsButton> out;
    DetailsButton watch;
    watch.key = QStringLiteral("watch");
    watch.icon = QStringLiteral("play");
    watch.primary = true;
    if (resume) {
        watch.label = Strings::tr(QStringLiteral("continue_at"));
        watch.value = tavlo::ui::DateText::duration(resume->posMs);
        // An entry without a known length still offers Continue with its position, just without a
        // bar.
        watch.hasProgress = resume->durMs > 0;
        watch.progress = resume->progress();
    } else {
        watch.label = Strings::tr(QStringLiteral("watch"));
    }
    out.append(watch);
    if (resume) {
        DetailsButton start;
        start.key = QStringLiteral("fromStart");
        start.label = Strings::tr(QStringLiteral("from_start"));
        start.icon = QStringLiteral("restart");
        out.append(start);
    }
    DetailsButton mine;
    mine.key = QStringLiteral("myList");
    mine.label = Strings::tr(favourite ? QStringLiteral("in_my_list") : QStringLiteral("my_list"));
    mine.icon = favourite ? QStringLiteral("check") : QStringLiteral("plus");
    out.append(mine);
    return out;
}

PlayRequest movieRequest(const XtreamClient &client, const VodItem &item, const MovieInfo &info, qint64 startMs)
{
    const auto [title, year] = splitYear(item.name);
    PlayRequest r;
    r.kind = QStringLiteral("movie");
    r.id = item.id;
    r.title = title;
    // The fetched extension wins; the catalog's one fills in when the info brings none.
    const QString extension = info.containerExtension.isEmpty() ? item.containerExtension : info.containerExtension;
    r.url = client.movieUrl(item.id, extension);
    // Unlike movieYear, this does not fall back to the year of the info.
    r.subtitle = year;
    r.image = item.icon;
    r.startMs = startMs;
    r.ask = false;
    return r;
}

// --- Series ------------------------------------------------------------------------------------------------

SeriesState seriesState(bool hasInfo, bool failed, qsizetype seasons)
{
    // Failure is tested first: a failed fetch leaves no info, so the next test would report it as
    // still loading.
    if (failed)
        return SeriesState::failed;
    if (!hasInfo)
        return SeriesState::loading;
    return seasons > 0 ? SeriesState::loaded : SeriesState::empty;
}

// Takes the numbers the records carry, not list indexes: the first season in the list may well
// read T3.
QString episodeLabel(qint64 season, qint64 episode) { return QStringLiteral("T%1:E%2").arg(season).arg(episode); }

QString seasonsText(qsizetype seasons)
{
    // While the info is still loading the count is 0, and the empty text makes seriesMeta leave
    // the part out.
    if (seasons <= 0)
        return QString();
    if (seasons == 1)
        return Strings::tr(QStringLiteral("season_count_1"));
    return Strings::tr(QStringLiteral("seasons_count"), {{QStringLiteral("n"), qint64(seasons)}});
}

DetailsMeta seriesMeta(const SeriesItem &item, qsizetype seasons)
{
    DetailsMeta m;
    for (const QString &part : {splitYear(item.name).second, seasonsText(seasons)})
        if (!part.isEmpty())
            m.items.append(part);
    m.rating = item.rating;
    m.tags = versionTags(splitYear(item.name).first).first;
    return m;
}

std::optional<EpisodePlace> seriesResume(const SeriesInfo *info, const std::optional<WatchEntry> &entry)
{
    // The place found is a pair of indexes into this very info, so it must not be used with
    // another answer.
    if (!info || !entry)
        return std::nullopt;
    return info->find(entry->id);
}

DetailsButton seriesWatch(SeriesState state, const SeriesInfo *info, const std::optional<EpisodePlace> &resume)
{
    DetailsButton b;
    b.key = QStringLiteral("watch");
    b.icon = QStringLiteral("play");
    b.primary = true;
    b.label = Strings::tr(QStringLiteral("watch"));
    // Stays off for loading, failed and empty; only a loaded series turns it on below.
    b.actionable = false;
    if (state == SeriesState::loading) {
        b.busy = true;
        return b;
    }
    if (state != SeriesState::loaded || !info)
        return b;
    b.actionable = true;
    if (resume) {
        // The indexes are used unchecked, so resume must have been found in this same info.
        const Season &s = info->seasons.at(resume->season);
        const Episode &e = s.episodes.at(resume->episode);
        b.label = Strings::tr(QStringLiteral("continue_ep"), {{QStringLiteral("ep"), episodeLabel(s.number, e.number)}});
    } else {
        const Season &s = info->seasons.first();
        b.label = Strings::tr(QStringLiteral("watch_ep"),
                              {{QStringLiteral("ep"), episodeLabel(s.number, s.episodes.first().number)}});
    }
    return b;
}

int episodeStart(const std::optional<EpisodePlace> &resume, int selectedSeason, bool moved)
{
    // With a resume at season index 1, episode index 7, season 1 starts at 7 and any other season
    // at 0; once moved is set, season 1 starts at 0 too.
    return resume && resume->season == selectedSeason && !moved ? resume->episode : 0;
}

qreal episodeOffset(int start, qsizetype count, qreal viewport, const EpisodeRowGeometry &g)
{
    if (start <= 3 || count <= 0)
        return 0;
    const qreal step = g.card + g.gap;
    const qreal content = g.leading + qreal(count) * g.card + qreal(count - 1) * g.gap + g.trailing;
    // A row narrower than the viewport would give a negative end, and std::clamp needs its upper
    // bound not below the lower one.
    const qreal end = std::max<qreal>(0, content - viewport);
    // With 10 cards and a viewport of 1920 the step is 432, the content 4432 and the end 2512.
    // Start 5 gives 864; start 9 would give 2592 and is held at 2512.
    return std::clamp((start - 3) * step, qreal(0), end);
}

DetailsEpisodeCard episodeCard(const Episode &episode, const std::optional<WatchEntry> &entry, const QString &fallbackImage)
{
    DetailsEpisodeCard c;
    c.id = episode.id;
    c.number = episode.number;
    const QString title = episode.title.isEmpty()
                              ? Strings::tr(QStringLiteral("episode_n"), {{QStringLiteral("n"), episode.number}})
                              : episode.title;
    c.title = QString::number(episode.number) + QStringLiteral(". ") + title;
    QStringList meta;
    if (const QString d = detailsDuration(episode.minutes); !d.isEmpty())
        meta.append(d);
    // The time left is floored at 0 for a position past the length. An entry at position 0 also
    // gets this text, with the full length as time left.
    if (entry && entry->durMs >= 1)
        meta.append(Strings::tr(QStringLiteral("left_short"),
                                {{QStringLiteral("t"), formatLeft(std::max<qint64>(0, entry->durMs - entry->posMs))}}));
    c.meta = meta.join(QStringLiteral(" · "));
    c.plot = episode.plot;
    c.image = episode.image.isEmpty() ? fallbackImage : episode.image;
    c.initials = QString::number(episode.number);
    if (entry && entry->durMs > 0) {
        c.hasProgress = true;
        c.progress = entry->progress();
    }
    return c;
}

std::optional<PlayRequest> episodeRequest(const SeriesInfo &info, const XtreamClient &client, const SeriesItem &series,
                                          int season, int episode, bool ask, qint64 startMs)
{
    if (season < 0 || season >= info.seasons.size())
        return std::nullopt;
    const Season &s = info.seasons[season];
    // The controller asks for episode + 1 as the next one, so the end of a season lands here and
    // yields none; playback does not run on into the following season.
    if (episode < 0 || episode >= s.episodes.size())
        return std::nullopt;
    const Episode &e = s.episodes[episode];
    PlayRequest r;
    r.kind = QStringLiteral("episode");
    r.id = e.id;
    r.title = splitYear(series.name).first;
    r.url = client.episodeUrl(e.id, e.containerExtension);
    // The series name is the title, so the episode's own title goes here, as in "T2:E5 · Title".
    r.subtitle = episodeLabel(s.number, e.number);
    if (!e.title.isEmpty())
        r.subtitle += QStringLiteral(" · ") + e.title;
    r.image = e.image.isEmpty() ? series.cover : e.image;
    r.startMs = startMs;
    r.ask = ask;
    r.seriesId = series.id;
    return r;
}

int detailsTitleLines(const QString &text, const tavlo::ui::TextStyle &style, qreal width)
{
    if (text.isEmpty() || width <= 0)
        return 1;
    QTextLayout layout(text, style.font());
    QTextOption option;
    // A single word wider than the line is broken inside, so it counts as several lines instead of
    // one that overflows.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Counting stops at the third line, so a result of 3 means three or more.
    while (lines < 3) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text this line takes, and so where the next createLine
        // begins.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::clamp(lines, 1, 3);
}
