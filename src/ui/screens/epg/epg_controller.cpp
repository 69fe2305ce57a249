/*
 * Runs one channel's programme guide, from the fetch to the request that replays a past programme.
 * load() starts _load(), which parses the answer, cuts it into local days and selects today;
 * redraw() then derives the two models, the live index and the described programme from that state
 * and the current time. Choosing a day or focusing a programme changes the selection and goes
 * through redraw() again, while activate() decides by time whether to close, show a toast or play.
 * The channel and the session must be set before load(), because the fetch runs once per
 * controller. After close() a pending fetch changes nothing.
 */
#include "ui/screens/epg/epg_controller.h"

#include "app/session/app_session.h"
#include "ui/content/content_rules.h"
#include "ui/kit/date_text.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

namespace {

// A fixed 24 hours, used for the age of recordings. Calendar days are counted with QDate instead,
// since a local day can last 23 or 25 hours when the clocks change.
constexpr qint64 kDayMs = 24ll * 3600 * 1000;

QString two(int n) { return n < 10 ? u'0' + QString::number(n) : QString::number(n); }

}  // namespace

// --- Layout ----------------------------------------------------------------------------------------------

qreal epgInitialOffset(int liveIndex) { return liveIndex < 3 ? 0 : (liveIndex - 2) * kEpgPitch; }

// --- Controller ------------------------------------------------------------------------------------------

EpgController::EpgController(QObject *parent)
    : QObject(parent), _clock(Clock::system()), _zone(QTimeZone::systemTimeZone()), _daysModel(new EpgDaysModel(this)),
      _rowsModel(new EpgRowsModel(this))
{
    if (AppSession *s = SessionFace::instance()->session())
        _session = s;
    // The models and the described programme hold finished translated texts, so a new language
    // means building them again. While loading there are none yet, and _load() redraws at its end.
    connect(Strings::changes(), &StringsCore::langChanged, this, [this] {
        if (_programmes)
            redraw();
    });
}

EpgController::~EpgController() { close(); }

void EpgController::setSession(AppSession *session)
{
    _session = session;
    // The key may arrive before the session does; the lookup is then repeated here. A group
    // already found is kept.
    if (!_groupKey.isEmpty() && !_group)
        setGroupKey(_groupKey);
}

// The clock is not owned and must outlive its use here; null brings back the system clock.
void EpgController::setClock(Clock *clock) { _clock = clock ? clock : Clock::system(); }

void EpgController::setZone(const QTimeZone &zone) { _zone = zone.isValid() ? zone : QTimeZone::systemTimeZone(); }

void EpgController::setGroup(LiveGroupPtr group)
{
    // The key follows the group, so a null group clears both.
    _group = std::move(group);
    _groupKey = _group ? _group->key : QString();
    emit groupChanged();
}

void EpgController::setGroupKey(const QString &key)
{
    // Kept even when no channel matches, so that setSession can search again.
    _groupKey = key;
    LiveGroupPtr found;
    if (_session && !key.isEmpty()) {
        if (const LiveBuildPtr build = _session->liveBuild()) {
            // The first match ends both loops: the inner one by break, the outer one by its test
            // of found.
            for (qsizetype c = 0; c < build->byCategory.size() && !found; ++c)
                for (const LiveGroupPtr &g : build->byCategory.valueAt(c))
                    if (g && g->key == key) {
                        found = g;
                        break;
                    }
        }
    }
    _group = found;
    emit groupChanged();
}

QDateTime EpgController::_now() const { return _local(_clock->now()); }

// The date depends on the zone: a start at 23:30 UTC belongs to the next day in UTC+1. The key is
// meant for equality, as unpadded numbers do not sort by date.
QString EpgController::_dayKey(const QDateTime &at) const
{
    const QDate d = _local(at).date();
    return QString::number(d.year()) + u'-' + QString::number(d.month()) + u'-' + QString::number(d.day());
}

// Only neighbours are grouped and nothing is sorted: starts on Monday, Tuesday and Monday again
// give three days, two of them with the same key.
QList<EpgDay> EpgController::_days(const QList<EpgItem> &items) const
{
    QList<EpgDay> days;
    for (const EpgItem &item : items) {
        const QString key = _dayKey(item.start);
        if (days.isEmpty() || days.last().key != key)
            days.append(EpgDay{item.start, {}, key});
        days.last().items.append(item);
    }
    return days;
}

QString EpgController::_dayLabel(const QDateTime &at) const
{
    // Positive for the past. Tomorrow gives -1 and so gets its weekday name, as does a day a week
    // ago; the day list adds the date to tell them apart.
    const qint64 n = _local(at).date().daysTo(_now().date());
    if (n == 0)
        return Strings::tr(QStringLiteral("today"));
    if (n == 1)
        return Strings::tr(QStringLiteral("yesterday"));
    // The translation is one comma-separated list beginning with Sunday. Qt numbers Monday 1 to
    // Sunday 7, so the remainder by 7 moves Sunday to 0; value() gives an empty name if the list
    // is too short.
    const QStringList names = Strings::tr(QStringLiteral("weekday_long")).split(u',');
    const int weekday = _local(at).date().dayOfWeek() % 7;  // Sunday first
    return names.value(weekday).trimmed();
}

QString EpgController::_ddmm(const QDateTime &at) const
{
    const QDate d = _local(at).date();
    return two(d.day()) + u'/' + two(d.month());
}

int EpgController::_archiveDays() const
{
    const qint64 days = _group && _group->first ? _group->first->archiveDays : 0;
    // A channel that states no archive length counts as 7 days. The upper bound keeps the value
    // within int.
    return days < 1 ? 7 : int(std::min<qint64>(days, 100000));
}

bool EpgController::_canReplay(const EpgItem &item, const QDateTime &now) const
{
    if (!_group || !_group->hasArchive)
        return false;
    if (item.end > now)
        return false;
    // The age is measured from the start and cut to whole days. With 7 archive days, a start 6
    // days and 23 hours ago gives 6 and can be replayed; one exactly 7 days ago gives 7 and
    // cannot.
    const qint64 wholeDays = item.start.msecsTo(now) / kDayMs;
    return wholeDays < _archiveDays();
}

// --- Loading ---------------------------------------------------------------------------------------------

void EpgController::load()
{
    // Never reset, so repeated calls from the view do not fetch again.
    if (_started)
        return;
    _started = true;
    _load();
}

QCoro::Task<void> EpgController::_load()
{
    // Expires together with the controller. After each wait it is tested before _isOpen, because
    // reading that member already needs a living object.
    const std::weak_ptr<bool> alive = _alive;
    const XtreamClient *open = _session ? _session->list().client() : nullptr;
    // A copy in the coroutine's frame, so the requests do not depend on the session still holding
    // its client after a wait. The offset and the stream id are read before the first wait for the
    // same reason.
    std::optional<XtreamClient> client = open ? std::optional<XtreamClient>(*open) : std::nullopt;
    const qint64 offset = _session && _session->list().auth() ? _session->list().auth()->offsetSeconds : 0;
    const QString streamId = _group && _group->best ? _group->best->id : QString();
    QList<EpgItem> result;
    bool failed = false;
    // Without a client or a stream nothing is requested, and the page ends up empty rather than
    // failed.
    if (client && !streamId.isEmpty()) {
        auto first = client->fullEpg(streamId);
        const XtreamResult<QList<JsonObject>> r = co_await first;
        if (alive.expired() || !_isOpen)
            co_return;
        if (r.ok())
            result = EpgItem::parseList(r.value, offset);
        else
            failed = true;
        const QDateTime now = _now();
        // A programme that ends exactly now counts as ended. One that is still running or to come
        // is enough to avoid the second request.
        const bool allEnded = std::none_of(result.cbegin(), result.cend(), [&](const EpgItem &i) { return i.end > now; });
        if (r.ok() && !result.isEmpty() && allEnded) {
            auto second = client->fullEpg(streamId);
            const XtreamResult<QList<JsonObject>> again = co_await second;
            if (alive.expired() || !_isOpen)
                co_return;
            // A failed second answer keeps the first.
            if (again.ok())
                result = EpgItem::parseList(again.value, offset);
        }
    }
    if (alive.expired() || !_isOpen)
        co_return;
    _failed = failed;
    _dayList = _days(result);
    // Stays at the first day when the guide has none for today.
    _selected = 0;
    const QString today = _dayKey(_now());
    for (qsizetype i = 0; i < _dayList.size(); ++i)
        if (_dayList[i].key == today) {
            _selected = int(i);
            break;
        }
    // Ends the loading state. It must be set before redraw(), which shows no day without it.
    _programmes = result;
    emit loadedChanged();
    redraw();
}

// --- Redraw ----------------------------------------------------------------------------------------------

const EpgDay *EpgController::_selectedDay() const
{
    // Needed before the clamp, whose upper bound would otherwise be -1. The returned pointer leads
    // into _dayList and holds only until that list changes.
    if (_dayList.isEmpty())
        return nullptr;
    return &_dayList[std::clamp<qsizetype>(_selected, 0, _dayList.size() - 1)];
}

// Returns a copy, so a focused programme does not depend on the day list staying as it is.
std::optional<EpgItem> EpgController::_itemAt(int row) const
{
    const EpgDay *day = _selectedDay();
    if (!day || row < 0 || row >= day->items.size())
        return std::nullopt;
    return day->items.at(row);
}

void EpgController::redraw()
{
    // Read once for the whole pass, so that the live, coming and replay marks agree with each
    // other.
    const QDateTime now = _now();
    const QString lang = Strings::lang();
    const EpgDay *day = _programmes ? _selectedDay() : nullptr;
    // The index comes from the distance between two pointers into the same list; -1 means no day
    // is shown.
    const int dayIndex = day ? int(day - _dayList.constData()) : -1;

    // Searched in the shown day only, so it is -1 when another day is selected. A programme
    // running past midnight belongs to the day it started on.
    _liveIndex = -1;
    if (day)
        for (qsizetype i = 0; i < day->items.size(); ++i)
            if (day->items[i].isLive(now)) {
                _liveIndex = int(i);
                break;
            }

    QList<EpgDaysModel::Row> dayRows;
    for (qsizetype i = 0; i < _dayList.size(); ++i)
        dayRows.append({_dayLabel(_dayList[i].date), _ddmm(_dayList[i].date), _dayList[i].key, i == dayIndex});
    _daysModel->update(dayRows);

    QList<EpgRowsModel::Row> rows;
    if (day) {
        // Without a running programme the first row is the one to focus.
        const int focusRow = std::max(_liveIndex, 0);
        QHash<qint64, int> starts;  // a guide may repeat a start; each row keeps a key of its own
        for (qsizetype i = 0; i < day->items.size(); ++i) {
            const EpgItem &item = day->items[i];
            const qint64 start = item.start.toMSecsSinceEpoch();
            // The count before this row: three programmes with start 1700 get the keys "1700",
            // "1700#1" and "1700#2".
            const int repeat = starts[start]++;
            QString key = QString::number(start);
            if (repeat > 0)
                key += u'#' + QString::number(repeat);
            rows.append({item.title, tavlo::ui::DateText::time(_local(item.start), lang), formatLeft(item.minutes() * 60000),
                         item.isLive(now), item.start > now, _canReplay(item, now), i == focusRow, key});
        }
    }
    _rowsModel->update(rows, dayIndex);

    // The focused programme takes precedence; otherwise the running one is described, or the first
    // of the day.
    std::optional<EpgItem> described = _focused;
    if (!described && day && !day->items.isEmpty())
        described = day->items.value(std::max(_liveIndex, 0));
    _described.clear();
    if (described) {
        const EpgItem &d = *described;
        const QString length = formatLeft(d.minutes() * 60000);
        _described[QStringLiteral("title")] = d.title;
        _described[QStringLiteral("line")] = _dayLabel(d.start) + QStringLiteral(" · ") +
                                             tavlo::ui::DateText::time(_local(d.start), lang) + QStringLiteral(" – ") +
                                             tavlo::ui::DateText::time(_local(d.end), lang) + QStringLiteral(" · ") + length;
        _described[QStringLiteral("description")] = d.description;
        const bool replay = _canReplay(d, now);
        _described[QStringLiteral("replay")] = replay;
        // The same limit as in _canReplay: a start on 3 May with 7 archive days shows "10/05".
        _described[QStringLiteral("until")] =
            replay ? Strings::tr(QStringLiteral("available_until"),
                                 {{QStringLiteral("date"), _ddmm(d.start.addMSecs(qint64(_archiveDays()) * kDayMs))}})
                   : QString();
    }
    // Sent last, since the selected day, the live index and the described programme are all
    // announced by this one signal.
    emit redrawn();
}

void EpgController::selectDay(int index)
{
    if (!_programmes || index < 0 || index >= _dayList.size())
        return;
    _selected = index;
    // Otherwise the panel would go on describing a programme of the day just left.
    _focused.reset();
    redraw();
}

void EpgController::focusProgramme(int row)
{
    // The row counts within the selected day; one outside it leaves the present focus as it is.
    if (auto item = _itemAt(row)) {
        _focused = item;
        redraw();
    }
}

void EpgController::activate(int row)
{
    if (auto item = _itemAt(row))
        _open(*item);
}

qreal EpgController::scrollFor(int day)
{
    auto it = _scroll.find(day);
    // _liveIndex belongs to the selected day, so another day starts at 0. A running programme at
    // index 5 gives (5 - 2) * 92 = 276.
    if (it == _scroll.end())
        it = _scroll.insert(day, epgInitialOffset(day == _selected ? _liveIndex : -1));
    return *it;
}

void EpgController::keepScroll(int day, qreal offset)
{
    // Only positions already made by scrollFor are updated, and a report that arrives after
    // close() does not fill the table again.
    if (_isOpen && _scroll.contains(day))
        _scroll[day] = offset;
}

void EpgController::close()
{
    // Nothing sets this back to true, so a closed controller stays closed. A second call, such as
    // the destructor's, does no harm.
    _isOpen = false;
    _scroll.clear();
}

bool EpgController::leftFromProgramme()
{
    const int day = selectedDay();
    // With no day rows, as during loading, the key is reported as not handled.
    if (day < 0 || day >= _daysModel->count())
        return false;
    emit focusDayRequested(day);
    return true;
}

void EpgController::setPageWidth(qreal width)
{
    if (width == _pageWidth)
        return;
    // Compared across the change so that compactChanged comes only when the limit of 1200 is
    // crossed: 1920 to 1300 is silent, 1300 to 1100 is not.
    const bool was = compact();
    _pageWidth = width;
    emit pageWidthChanged();
    if (compact() != was)
        emit compactChanged();
}

// --- Opening a programme ---------------------------------------------------------------------------------

std::optional<PlayRequest> EpgController::_catchUp(const EpgItem &item) const
{
    if (!_session || !_session->list().client() || !_group || !_group->best)
        return std::nullopt;
    const XtreamClient &client = *_session->list().client();
    const QString url = catchUpUrl(item, client.login().password, client.baseUrl(), _group->best->id,
                                   client.login().username);
    // An empty address means that no request can be made; _open then shows the same toast as for a
    // programme outside the archive.
    if (url.isEmpty())
        return std::nullopt;
    PlayRequest r;
    r.kind = QStringLiteral("catchup");
    // A programme without a title takes the channel's. The subtitle names the channel, day and
    // start time, for example "Channel · Yesterday 20:15".
    r.title = item.title.isEmpty() ? _group->title : item.title;
    r.url = url;
    r.subtitle = _group->title + QStringLiteral(" · ") + _dayLabel(item.start) + u' ' +
                 tavlo::ui::DateText::time(_local(item.start), Strings::lang());
    r.image = _group->icon;
    return r;
}

void EpgController::_open(const EpgItem &item)
{
    const QDateTime now = _now();
    // The running programme is tested first because choosing it means going back to the live
    // picture, even on a channel with an archive. Coming programmes are turned away next, so what
    // is left is checked for replay.
    if (item.isLive(now)) {
        emit closeRequested();
        return;
    }
    if (item.start > now) {
        emit toastRequested(Strings::tr(QStringLiteral("future_programme")), QString());
        return;
    }
    const std::optional<PlayRequest> request = _canReplay(item, now) ? _catchUp(item) : std::nullopt;
    if (!request) {
        emit toastRequested(Strings::tr(QStringLiteral("sorry")), Strings::tr(QStringLiteral("no_archive")));
        return;
    }
    emit playRequested(*request);
}
