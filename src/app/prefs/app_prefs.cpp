/*
 * Translates typed settings and user data to and from the texts, flags and integers of a key-value
 * store. Reads go through small private helpers that fall back to a default or an empty result
 * when the key is absent or its JSON does not parse; writes go back through matching helpers. Data
 * of the open list passes its key through _scoped(), so scope has to be set before those methods
 * are called, while device settings ignore it. List changes follow one pattern: read the whole
 * list, change the copy, store it again. The parental PIN stands apart, as it is kept only as a
 * salted hash and compared by hashing the candidate.
 */
#include "app/prefs/app_prefs.h"

#include "core/config/config.h"
#include "core/time/clock.h"

#include <QByteArray>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
// These texts are the names in the stored file: changing one makes the value saved under the old
// name unreachable.
const QString kLang = QStringLiteral("lang");
const QString kDeviceKey = QStringLiteral("device_key");
const QString kPlaylistId = QStringLiteral("playlist_id");
const QString kLoginMode = QStringLiteral("login_mode");
const QString kDemoUrl = QStringLiteral("demo_url");
const QString kQualityTags = QStringLiteral("quality_tags");
const QString kHomeLiveChannels = QStringLiteral("home_live_channels");
const QString kHomeFeatured = QStringLiteral("home_featured");
const QString kHomeFeaturedLang = QStringLiteral("home_featured_lang");
const QString kHomeFeaturedAt = QStringLiteral("home_featured_at");
const QString kUpdateSnoozedVersion = QStringLiteral("update_snoozed_version");
const QString kUpdateSnoozedAt = QStringLiteral("update_snoozed_at");
const QString kAppLogQueue = QStringLiteral("app_log_queue");
const QString kMsgSeen = QStringLiteral("msg_seen");
const QString kVideoDecoder = QStringLiteral("video_decoder");
const QString kVideoFit = QStringLiteral("video_fit");
const QString kLiveGrouping = QStringLiteral("live_grouping");
const QString kStreamFormat = QStringLiteral("stream_format");
const QString kLiveForm = QStringLiteral("live_form");
const QString kQualityChoices = QStringLiteral("quality_choices");
const QString kParentalPin = QStringLiteral("parental_pin");
// A key ending in an underscore is a prefix that the kind is added to: kCatalogOrder with "movie"
// gives "catalog_order_movie". The favourites and hidden prefixes also get the scope, as in
// "fav_live@abc" for scope "abc".
const QString kCatalogOrder = QStringLiteral("catalog_order_");
const QString kWatchHistory = QStringLiteral("watch_history");
const QString kRecentLive = QStringLiteral("recent_live");
const QString kHidden = QStringLiteral("hidden_");
const QString kFav = QStringLiteral("fav_");
// Not a store key but the kind of a watch entry that belongs to a series.
const QString kEpisode = QStringLiteral("episode");

// The three limits are applied when a list is written, not when it is read.
constexpr qsizetype kHistoryMax = 20;
constexpr qsizetype kRecentsMax = 30;
constexpr qsizetype kSeenMax = 50;

// A list element as text: a text as it is, null as "null", anything else by its text form.
QString elementText(const JsonValue &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    return v.text();
}

// Elements are written as JSON texts, so a number that elementText() read from an older list comes
// back as a text after the next save.
JsonValue textArray(const QStringList &list)
{
    JsonArray a;
    a.reserve(list.size());
    for (const QString &s : list)
        a.append(JsonValue(s));
    return JsonValue(std::move(a));
}

// Accepts ASCII digits only; QChar::isDigit() would let digits of other scripts through. It also
// tells a PIN in the clear from a hashed one, which is longer and holds "$" signs.
bool isFourDigits(const QString &s)
{
    if (s.size() != 4)
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Whether a stored entry is the same item as a newly saved one: episodes of one series replace each other.
bool sameItem(const WatchEntry &saved, const WatchEntry &stored)
{
    // The episode id plays no part here, so saving episode 4 replaces episode 3 of the same
    // series.
    if (saved.kind == kEpisode && stored.kind == kEpisode)
        return saved.seriesId == stored.seriesId;
    return saved.kind == stored.kind && saved.id == stored.id;
}

// Past 95 % of a known duration, compared exactly.
bool finished(const WatchEntry &e)
{
    // Without a known duration there is no percentage, so the item counts as unfinished.
    if (e.durMs < 1)
        return false;
    // Whole numbers avoid rounding at the limit, and the wide type keeps the products from
    // overflowing. For 60 minutes (3600000 ms), 57 minutes gives 342000000 on both sides and is
    // not finished; 58 minutes gives 348000000 and is.
    return __int128(e.posMs) * 100 > __int128(e.durMs) * 95;
}
}  // namespace

AppPrefs::AppPrefs(std::unique_ptr<KeyValueStore> s, Clock *clock)
    : store(std::move(s)), _clock(clock ? clock : Clock::system())
{
    // Has to come before scrub(), which brings the file store's copies to the current values: a
    // PIN still in the clear would be written into them.
    migrateParentalPin();
    // Copies of the store written by an older version (or a damaged file kept aside) may still hold the
    // PIN in the clear, and a damaged file would be recovered from them.
    store->scrub(kParentalPin);
}

std::unique_ptr<AppPrefs> AppPrefs::load(const QString &path, Clock *clock)
{
    return std::make_unique<AppPrefs>(std::make_unique<FileKeyValueStore>(path), clock);
}

// --- Store helpers -----------------------------------------------------------------------------------------

QString AppPrefs::_s(const QString &key, const QString &def) const { return store->text(key).value_or(def); }

// Removing the key for an empty text loses nothing, since _s() reads an absent key as an empty
// text by default.
void AppPrefs::_setS(const QString &key, const QString &text)
{
    if (text.isEmpty())
        store->remove(key);
    else
        store->setText(key, text);
}

// The JSON is held as one text value of the store. An absent key and a text that does not parse
// give the same empty result, so callers treat damage as absence.
std::optional<JsonValue> AppPrefs::_json(const QString &key) const
{
    const std::optional<QString> t = store->text(key);
    if (!t)
        return std::nullopt;
    return JsonValue::parse(t->toUtf8());
}

// Anything but an array reads as an empty list, so the next save of that list replaces a damaged
// value.
QStringList AppPrefs::_list(const QString &key) const
{
    const std::optional<JsonValue> v = _json(key);
    QStringList out;
    if (!v || !v->isArray())
        return out;
    const JsonArray &a = v->toArray();
    out.reserve(a.size());
    for (const JsonValue &e : a)
        out.append(elementText(e));
    return out;
}

// The scope is read at each call, so after a switch of lists the same method works on other data.
// For scope "abc" the history is under "watch_history@abc".
QString AppPrefs::_scoped(const QString &key) const { return key + QLatin1Char('@') + scope; }

void AppPrefs::_setJson(const QString &key, const JsonValue &value)
{
    store->setText(key, QString::fromUtf8(value.toJson()));
}

// Both an absent key and a stored empty array read back through _list() as an empty list.
void AppPrefs::_setList(const QString &key, const QStringList &list)
{
    if (list.isEmpty())
        store->remove(key);
    else
        _storeList(key, list);
}

void AppPrefs::_storeList(const QString &key, const QStringList &list) { _setJson(key, textArray(list)); }

// Milliseconds since the epoch name a moment independently of the time zone, so a change of zone
// does not shift a saved time.
QDateTime AppPrefs::_time(const QString &key) const
{
    return QDateTime::fromMSecsSinceEpoch(store->integer(key).value_or(0));
}

// --- Device settings ---------------------------------------------------------------------------------------

QString AppPrefs::lang() const { return _s(kLang) == QLatin1String("en") ? QStringLiteral("en") : config::defaultLang(); }

// Anything but "en" is stored as the default language, and lang() maps the stored text by the same
// rule when reading.
void AppPrefs::setLang(const QString &lang)
{
    store->setText(kLang, lang == QLatin1String("en") ? QStringLiteral("en") : config::defaultLang());
}

QString AppPrefs::deviceKey() const { return _s(kDeviceKey); }
void AppPrefs::setDeviceKey(const QString &text) { _setS(kDeviceKey, text); }
QString AppPrefs::playlistId() const { return _s(kPlaylistId); }
void AppPrefs::setPlaylistId(const QString &text) { _setS(kPlaylistId, text); }
QString AppPrefs::loginMode() const { return _s(kLoginMode); }
void AppPrefs::setLoginMode(const QString &text) { _setS(kLoginMode, text); }
QString AppPrefs::demoUrl() const { return _s(kDemoUrl); }
void AppPrefs::setDemoUrl(const QString &text) { _setS(kDemoUrl, text); }

QStringList AppPrefs::qualityTags() const { return _list(kQualityTags); }
void AppPrefs::setQualityTags(const QStringList &list) { _setList(kQualityTags, list); }
QStringList AppPrefs::homeLiveChannels() const { return _list(kHomeLiveChannels); }
void AppPrefs::setHomeLiveChannels(const QStringList &list) { _setList(kHomeLiveChannels, list); }

std::optional<JsonValue> AppPrefs::homeFeatured() const { return _json(kHomeFeatured); }
QString AppPrefs::homeFeaturedLang() const { return _s(kHomeFeaturedLang); }
QDateTime AppPrefs::homeFeaturedAt() const { return _time(kHomeFeaturedAt); }

// The language and time describe the JSON beside them, so the three keys are written together and
// have no setters of their own.
void AppPrefs::setHomeFeatured(const JsonValue &json, const QString &lang, const QDateTime &time)
{
    _setJson(kHomeFeatured, json);
    store->setText(kHomeFeaturedLang, lang);
    store->setInteger(kHomeFeaturedAt, time.toMSecsSinceEpoch());
}

QString AppPrefs::updateSnoozedVersion() const { return _s(kUpdateSnoozedVersion); }
QDateTime AppPrefs::updateSnoozedAt() const { return _time(kUpdateSnoozedAt); }

// An empty version removes the version key, while the time is written all the same.
void AppPrefs::setUpdateSnooze(const QString &version, const QDateTime &time)
{
    _setS(kUpdateSnoozedVersion, version);
    store->setInteger(kUpdateSnoozedAt, time.toMSecsSinceEpoch());
}

QString AppPrefs::errorQueue() const { return _s(kAppLogQueue); }
void AppPrefs::setErrorQueue(const QString &text) { _setS(kAppLogQueue, text); }

// An absent key reaches parse() as an empty text, so the parser decides which mode an unset one
// means. The same goes for the fit and the stream format below.
VideoMode AppPrefs::videoMode() const { return VideoModeX::parse(_s(kVideoDecoder)); }
void AppPrefs::setVideoMode(VideoMode mode) { store->setText(kVideoDecoder, VideoModeX::name(mode)); }
VideoFit AppPrefs::videoFit() const { return VideoFitX::parse(_s(kVideoFit)); }
void AppPrefs::setVideoFit(VideoFit fit) { store->setText(kVideoFit, VideoFitX::name(fit)); }
// Grouping is on until it is switched off, so a stored false has to stay distinct from an absent
// key.
bool AppPrefs::grouping() const { return store->flag(kLiveGrouping).value_or(true); }
void AppPrefs::setGrouping(bool flag) { store->setFlag(kLiveGrouping, flag); }
StreamFormat AppPrefs::streamFormat() const { return StreamFormatX::parse(_s(kStreamFormat)); }
void AppPrefs::setStreamFormat(StreamFormat format) { store->setText(kStreamFormat, StreamFormatX::name(format)); }

namespace {
// "pbkdf2-sha256$" iterations "$" salt "$" hash, salt and hash in Base64.
const QString kPinScheme = QStringLiteral("pbkdf2-sha256");
// The count is saved with each hash and read back from there, so changing this number affects new
// PINs only and older hashes still verify.
constexpr int kPinIterations = 60000;
constexpr int kPinSaltBytes = 16;
// Unlike the salt's length, this one is checked on reading: a stored hash of another length is
// refused and the default PIN holds.
constexpr int kPinHashBytes = 32;

// Gives an empty array when the derivation fails; callers have to check for that before they store
// or compare the result.
QByteArray pinHash(const QString &pin, const QByteArray &salt, int iterations)
{
    const QByteArray text = pin.toUtf8();
    QByteArray out(kPinHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

struct StoredPin
{
    int iterations = 0;
    QByteArray salt, hash;
};

// "$" is not in the Base64 alphabet, so a well-formed text splits into exactly four parts. A PIN
// in the clear such as "1234" gives one part and is refused.
std::optional<StoredPin> parseStoredPin(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kPinScheme)
        return std::nullopt;
    bool ok = false;
    StoredPin p;
    p.iterations = parts[1].toInt(&ok);
    // The upper bound keeps a damaged count from holding up the GUI thread for a very long time in
    // the derivation.
    if (!ok || p.iterations < 1 || p.iterations > 10'000'000)
        return std::nullopt;
    // With this option a character outside the alphabet fails the decoding; by default it would be
    // skipped and other bytes would result.
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kPinHashBytes)
        return std::nullopt;
    p.salt = salt.decoded;
    p.hash = hash.decoded;
    return p;
}

// Each call draws a new salt, so the same PIN stored twice gives two different texts. An empty
// result means that the salt or the hash could not be made.
QString hashedPin(const QString &pin)
{
    QByteArray salt(kPinSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
        return {};
    const QByteArray hash = pinHash(pin, salt, kPinIterations);
    if (hash.isEmpty())
        return {};
    return kPinScheme + QLatin1Char('$') + QString::number(kPinIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}
}  // namespace

bool AppPrefs::parentalPinMatches(const QString &pin)
{
    // After this the store holds a hash or no clear four-digit PIN at all, so only one form has to
    // be compared. If the hashing fails, the key is removed and the default PIN decides.
    migrateParentalPin();
    if (const auto stored = parseStoredPin(_s(kParentalPin))) {
        const QByteArray hash = pinHash(pin, stored->salt, stored->iterations);
        // The size test matters: a failed derivation gives an empty array, and comparing zero
        // bytes would count as equal. CRYPTO_memcmp takes the same time wherever the bytes differ.
        return hash.size() == stored->hash.size() &&
               CRYPTO_memcmp(hash.constData(), stored->hash.constData(), size_t(hash.size())) == 0;
    }
    // Nothing usable stored (absent, damaged or empty): a damaged value must neither lock the user out nor
    // unlock with nothing, so the default PIN holds.
    const QByteArray a = pin.toUtf8(), b = config::defaultPin().toUtf8();
    // The sizes have to agree first, as the comparison reads the same number of bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Anything but four digits, such as "12345" or an empty text, removes the stored PIN and so brings
// back the default.
void AppPrefs::setParentalPin(const QString &pin)
{
    const QString stored = isFourDigits(pin) ? hashedPin(pin) : QString();
    // A PIN that cannot be stored hashed is not stored in the clear either: the default holds then.
    if (stored.isEmpty())
        store->remove(kParentalPin);
    else
        store->setText(kParentalPin, stored);
}

// A hashed value fails the four-digit test, so repeated calls leave it alone.
bool AppPrefs::migrateParentalPin()
{
    const QString clear = _s(kParentalPin);
    if (!isFourDigits(clear))
        return false;
    setParentalPin(clear);
    return true;
}

// Kept for the whole device: the key carries the kind but no scope.
CatalogOrder AppPrefs::catalogOrder(const QString &kind) const { return CatalogOrderX::parse(_s(kCatalogOrder + kind)); }

void AppPrefs::setCatalogOrder(const QString &kind, CatalogOrder order)
{
    store->setText(kCatalogOrder + kind, CatalogOrderX::name(order));
}

// --- Watch history -----------------------------------------------------------------------------------------

QList<WatchEntry> AppPrefs::history() const
{
    QList<WatchEntry> out;
    const std::optional<JsonValue> v = _json(_scoped(kWatchHistory));
    if (!v || !v->isArray())
        return out;
    // Elements that are not objects are skipped one by one, so a damaged entry does not cost the
    // rest of the history.
    for (const JsonValue &e : v->toArray())
        if (e.isObject())
            out.append(WatchEntry::fromJson(e.toObject()));
    return out;
}

// Expects the newest entry first, because the cut drops the tail: of 21 entries the oldest goes.
void AppPrefs::_storeHistory(const QList<WatchEntry> &entries)
{
    JsonArray a;
    const qsizetype n = std::min(entries.size(), kHistoryMax);
    a.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        a.append(JsonValue(entries[i].toJson()));
    _setJson(_scoped(kWatchHistory), JsonValue(std::move(a)));
}

void AppPrefs::saveHistory(const WatchEntry &entry, const std::optional<WatchEntry> &next)
{
    if (entry.id.isEmpty())
        return;
    QList<WatchEntry> list = history();
    // Comes before the test for a finished item, so a finished one leaves the list and an
    // unfinished one does not appear twice.
    list.removeIf([&](const WatchEntry &stored) { return sameItem(entry, stored); });
    if (!finished(entry)) {
        WatchEntry e = entry;
        e.ts = _clock->wallMs();
        // The time is set on a copy, so whatever ts the caller passed is ignored.
        list.prepend(e);
    } else if (next && entry.kind == kEpisode && next->kind == kEpisode && !next->id.isEmpty() && next->id != entry.id &&
               next->seriesId == entry.seriesId) {
        // A finished episode keeps its series watched on, at the following episode from its start.
        WatchEntry e = *next;
        // The following episode may carry a position of its own, which must not be taken over.
        // When episode 3 ends and episode 4 is given, episode 4 goes first at position 0.
        e.posMs = 0;
        e.ts = _clock->wallMs();
        list.prepend(e);
    }
    // Stored even when nothing was put in front, since the removal above has to be kept as well.
    _storeHistory(list);
}

bool AppPrefs::isFinished(const WatchEntry &entry) { return finished(entry); }

void AppPrefs::removeHistory(const WatchEntry &entry)
{
    QList<WatchEntry> list = history();
    // An episode without a series id is removed by its own id; matching on the empty series id
    // would take out other such episodes too.
    if (entry.kind == kEpisode && !entry.seriesId.isEmpty())
        list.removeIf([&](const WatchEntry &e) { return e.kind == kEpisode && e.seriesId == entry.seriesId; });
    else
        list.removeIf([&](const WatchEntry &e) { return e.kind == entry.kind && e.id == entry.id; });
    _storeHistory(list);
}

std::optional<WatchEntry> AppPrefs::findHistory(const QString &kind, const QString &id) const
{
    for (const WatchEntry &e : history())
        if (e.kind == kind && e.id == id)
            return e;
    return std::nullopt;
}

// The list is newest first, so the first match is the latest watched episode.
std::optional<WatchEntry> AppPrefs::findSeries(const QString &seriesId) const
{
    for (const WatchEntry &e : history())
        if (e.kind == kEpisode && e.seriesId == seriesId)
            return e;
    return std::nullopt;
}

// Touches the open list's scope only; favourites and hidden categories stay.
void AppPrefs::clearPlaybackHistory()
{
    store->remove(_scoped(kWatchHistory));
    store->remove(_scoped(kRecentLive));
}

// --- Recent live channels ----------------------------------------------------------------------------------

QStringList AppPrefs::recentsLive() const { return _list(_scoped(kRecentLive)); }

// Taking the id out before putting it in front moves a known channel instead of doubling it. With
// 30 stored, a new one makes 31 and the cut drops the oldest.
void AppPrefs::addRecentLive(const QString &id)
{
    QStringList list = recentsLive();
    list.removeOne(id);
    list.prepend(id);
    _storeList(_scoped(kRecentLive), list.mid(0, kRecentsMax));
}

void AppPrefs::removeRecentLive(const QString &id)
{
    QStringList list = recentsLive();
    list.removeAll(id);
    _storeList(_scoped(kRecentLive), list);
}

// --- Favourites and hidden categories ------------------------------------------------------------------------

QStringList AppPrefs::favorites(const QString &kind) const { return _list(_scoped(kFav + kind)); }

bool AppPrefs::isFavorite(const QString &kind, const QString &id) const { return favorites(kind).contains(id); }

bool AppPrefs::toggleFavorite(const QString &kind, const QString &id)
{
    QStringList list = favorites(kind);
    // removeOne() tells whether the id was there, so one search both removes a favourite and
    // detects a new one. Removing and adding again moves the id to the front.
    const bool added = !list.removeOne(id);
    if (added)
        list.prepend(id);
    _storeList(_scoped(kFav + kind), list);
    return added;
}

QStringList AppPrefs::hiddenCategories(const QString &kind) const { return _list(_scoped(kHidden + kind)); }

void AppPrefs::setHiddenCategories(const QString &kind, const QStringList &ids) { _setList(_scoped(kHidden + kind), ids); }

// --- Device-wide memories ----------------------------------------------------------------------------------

QStringList AppPrefs::msgSeen() const { return _list(kMsgSeen); }

// A known id keeps its place, so seeing it again does not make it last longer. With 50 stored, a
// new one drops the first, which then counts as unseen again.
void AppPrefs::markSeen(const QString &id)
{
    QStringList list = msgSeen();
    if (list.contains(id))
        return;
    list.append(id);
    if (list.size() > kSeenMax)
        list = list.mid(list.size() - kSeenMax);
    _storeList(kMsgSeen, list);
}

// The result has no order, which is why rememberQuality() works on the stored object and not on
// this hash.
QHash<QString, QString> AppPrefs::qualityChoices() const
{
    QHash<QString, QString> out;
    const std::optional<JsonValue> v = _json(kQualityChoices);
    if (!v || !v->isObject())
        return out;
    for (const auto &[key, value] : v->toObject().members())
        out.insert(key, value.text());
    return out;
}

void AppPrefs::rememberQuality(const QString &key, const QString &label)
{
    // Rebuilt from the stored object so the remembered channels keep their order.
    JsonObject o;
    // An absent or damaged value gives a new object with just this choice.
    const std::optional<JsonValue> v = _json(kQualityChoices);
    if (v && v->isObject())
        for (const auto &[k, value] : v->toObject().members())
            o.insert(k, JsonValue(value.text()));
    o.insert(key, JsonValue(label));
    _setJson(kQualityChoices, JsonValue(std::move(o)));
}

// The current stream format is passed along on each read, so a change of format takes effect on
// the remembered forms without rewriting them.
LiveUrlMemory AppPrefs::liveForm() const
{
    return LiveUrlMemory::fromJson(_json(kLiveForm).value_or(JsonValue()), streamFormat());
}

void AppPrefs::saveLiveForm(const LiveUrlMemory &memory) { _setJson(kLiveForm, JsonValue(memory.toJson())); }
