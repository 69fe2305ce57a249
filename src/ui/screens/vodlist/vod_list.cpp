/*
 * Fills a page of movie or series titles grouped by category, then turns a chosen row into a
 * request for the player. A change of kind, session or catalog goes through _rebuild, which
 * refills _items and _rows together; each title row carries its position in _items, and play takes
 * that position back. A movie's request is built at once, while a series first waits for its
 * details in _playSeries, with _busy refusing further plays meanwhile. A session set here wins
 * over the one held by SessionFace.
 */
#include "ui/screens/vodlist/vod_list.h"

#include "app/session/app_session.h"
#include "core/catalog/records.h"
#include "core/catalog/titles.h"
#include "core/details/details_info.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QHash>

namespace {
// The episode of a series as the player opens it, with the link to the one after it.
PlayRequest episodeRequest(std::shared_ptr<const SeriesInfo> info, int season, int episode, const XtreamClient &client,
                           QString seriesId, QString title)
{
    const Episode &e = info->seasons[season].episodes[episode];
    PlayRequest r;
    r.kind = QStringLiteral("episode");
    r.id = e.id;
    r.seriesId = seriesId;
    r.title = title;
    r.url = client.episodeUrl(e.id, e.containerExtension);
    r.image = e.image;
    // Uses the numbers in the record, not the list positions: season 2, number 5, titled "Pilot"
    // gives "T2:E5 · Pilot", and without a title just "T2:E5".
    QStringList sub{QStringLiteral("T%1:E%2").arg(e.season).arg(e.number)};
    if (!e.title.isEmpty())
        sub.append(e.title);
    r.subtitle = sub.join(QStringLiteral(" · "));
    r.ask = true;
    // Positions count from 0. In a first season of 10 episodes, position 3 leads to (0, 4), while
    // 9 gives ne = 10 and so moves to (1, 0). After the last season no link is set.
    int ns = season, ne = episode + 1;
    if (ne >= info->seasons[season].episodes.size()) {
        ++ns;
        ne = 0;
    }
    if (ns < info->seasons.size()) {
        // The link can run long after this call returns, so it holds its own client and a share of
        // info instead of references. Each following request is built only when asked for.
        const XtreamClient c = client;
        r.setNext([info, ns, ne, c, seriesId, title]() -> std::optional<PlayRequest> {
            PlayRequest next = episodeRequest(info, ns, ne, c, seriesId, title);
            next.ask = false;
            return next;
        });
    }
    return r;
}
} // namespace

VodListController::VodListController(QObject *parent) : QObject(parent)
{
    connect(SessionFace::instance(), &SessionFace::catalogChanged, this, &VodListController::_rebuild);
}

void VodListController::setKind(const QString &kind)
{
    if (_kind == kind)
        return;
    _kind = kind;
    _rebuild();
}

void VodListController::setSession(AppSession *session)
{
    _session = session;
    _rebuild();
}

void VodListController::_rebuild()
{
    AppSession *s = _session ? _session.data() : SessionFace::instance()->session();
    _items.clear();
    _rows.clear();
    if (s && s->catalog) {
        const bool series = _kind == QLatin1String("series");
        const auto cats = series ? s->catalog->seriesCats() : s->catalog->vodCats();
        QHash<QString, QList<Item>> byCat;
        if (series) {
            if (const auto list = s->catalog->series())
                for (const SeriesItem &i : *list)
                    if (byCat[i.categoryId].size() < perCategory)
                        byCat[i.categoryId].append({i.id, i.name, i.cover, {}, i.year});
        } else if (const auto list = s->catalog->vod()) {
            for (const VodItem &i : *list)
                if (byCat[i.categoryId].size() < perCategory)
                    byCat[i.categoryId].append({i.id, i.name, i.icon, i.containerExtension, i.year});
        }
        int shown = 0;
        if (cats) {
            for (const Category &c : *cats) {
                const auto items = byCat.value(c.id);
                if (items.isEmpty())
                    continue;
                // Counted after the empty check, so categories without titles don't use up the
                // limit; the thirteenth with titles ends the loop.
                if (++shown > maxCategories)
                    break;
                _rows.append(QVariantMap{{QStringLiteral("section"), true}, {QStringLiteral("title"), c.name},
                                         {QStringLiteral("index"), -1}});
                for (const Item &i : items) {
                    // The size before the append is the position this item is about to take. With
                    // six titles in the first category, the second category's first title gets
                    // index 6 although it is row 8.
                    _rows.append(QVariantMap{{QStringLiteral("section"), false}, {QStringLiteral("title"), i.name},
                                             {QStringLiteral("index"), _items.size()}});
                    _items.append(i);
                }
            }
        }
    }
    emit rowsChanged();
}

void VodListController::play(int index)
{
    AppSession *s = _session ? _session.data() : SessionFace::instance()->session();
    if (index < 0 || index >= _items.size() || !s || !s->client || _busy)
        return;
    const Item item = _items[index];
    if (_kind == QLatin1String("series")) {
        _playSeries(item);
        return;
    }
    PlayRequest r;
    r.kind = QStringLiteral("movie");
    r.id = item.id;
    const auto [title, year] = splitYear(item.name);
    r.title = title;
    r.subtitle = !year.isEmpty() ? year : item.year > 0 ? QString::number(item.year) : QString();
    r.url = s->client->movieUrl(item.id, item.ext);
    r.image = item.image;
    r.ask = true;
    emit playRequested(QVariant::fromValue(r));
}

QCoro::Task<void> VodListController::_playSeries(Item item)
{
    // The controller may be destroyed during the wait, so no member is touched afterwards until
    // this pointer has been checked.
    QPointer<VodListController> self(this);
    AppSession *s = _session ? _session.data() : SessionFace::instance()->session();
    _busy = true;
    emit busyChanged();
    // A copy, because the session may be gone when the answer arrives and the client is still
    // needed for the episode links.
    const XtreamClient client = *s->client;
    auto call = client.seriesInfo(item.id);
    const auto answer = co_await call;
    if (!self)
        co_return;
    _busy = false;
    emit busyChanged();
    auto info = std::make_shared<const SeriesInfo>(
        SeriesInfo::fromJson(answer.value ? JsonValue(*answer.value) : JsonValue()));
    if (!answer.ok() || info->seasons.isEmpty()) {
        emit failed(Strings::tr(QStringLiteral("play_error")));
        co_return;
    }
    emit playRequested(QVariant::fromValue(episodeRequest(info, 0, 0, client, item.id, splitYear(item.name).first)));
}
