/*
 * Builds track labels and finds the subtitle tracks that the player flags as forced. For labels,
 * normalCode turns a spelling into a code such as pt-br, mediaLanguageName words that code, and
 * mediaTrackLabel joins it with what is left of the title once forced words and a repeated
 * language are cut. The probe reads properties one by one in a detached coroutine; it shares a
 * ProbeRun with the waiting caller, and whichever of reading and timer comes first settles it.
 * Nothing there locks, so reader, timer and caller have to share one thread.
 */
#include "core/playback/track_labels.h"

#include "core/text/text.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

namespace {

struct NameRow
{
    const char16_t *key;
    const char16_t *pt;
    const char16_t *en;
};

// Needs a row for the first piece of every code in kAliases; a known alias without one would give
// an empty language name.
constexpr NameRow kLanguages[] = {
    {u"pt", u"Português", u"Portuguese"}, {u"en", u"Inglês", u"English"}, {u"es", u"Espanhol", u"Spanish"},
    {u"fr", u"Francês", u"French"},       {u"de", u"Alemão", u"German"},  {u"it", u"Italiano", u"Italian"},
    {u"ja", u"Japonês", u"Japanese"},     {u"ko", u"Coreano", u"Korean"}, {u"zh", u"Chinês", u"Chinese"},
    {u"ru", u"Russo", u"Russian"},        {u"ar", u"Árabe", u"Arabic"},   {u"tr", u"Turco", u"Turkish"},
};

// Looked up for each piece after the language, so scripts such as hans stand beside countries. A
// piece without a row is shown in upper case.
constexpr NameRow kRegions[] = {
    {u"br", u"Brasil", u"Brazil"},
    {u"pt", u"Portugal", u"Portugal"},
    {u"us", u"Estados Unidos", u"United States"},
    {u"gb", u"Reino Unido", u"United Kingdom"},
    {u"es", u"Espanha", u"Spain"},
    {u"mx", u"México", u"Mexico"},
    {u"419", u"América Latina", u"Latin America"},
    {u"ca", u"Canadá", u"Canada"},
    {u"fr", u"França", u"France"},
    {u"de", u"Alemanha", u"Germany"},
    {u"it", u"Itália", u"Italy"},
    {u"jp", u"Japão", u"Japan"},
    {u"kr", u"Coreia do Sul", u"South Korea"},
    {u"cn", u"China", u"China"},
    {u"tw", u"Taiwan", u"Taiwan"},
    {u"hans", u"Simplificado", u"Simplified"},
    {u"hant", u"Tradicional", u"Traditional"},
};

struct AliasRow
{
    const char16_t *alias;  // lower case
    const char16_t *code;
};

// The underscore spellings serve the title test, which changes nothing but case before comparing;
// normalCode turns underscores into hyphens before its lookup. Codes must be lower case with
// hyphens, because mediaLanguageName splits them there.
constexpr AliasRow kAliases[] = {
    {u"pt", u"pt"},
    {u"por", u"pt"},
    {u"portuguese", u"pt"},
    {u"português", u"pt"},
    {u"pob", u"pt-br"},
    {u"pt-br", u"pt-br"},
    {u"por-br", u"pt-br"},
    {u"português (brasil)", u"pt-br"},
    {u"portuguese (brazil)", u"pt-br"},
    {u"brazilian portuguese", u"pt-br"},
    {u"português brasileiro", u"pt-br"},
    {u"pt_br", u"pt-br"},
    {u"por_br", u"pt-br"},
    {u"pt-pt", u"pt-pt"},
    {u"por-pt", u"pt-pt"},
    {u"português (portugal)", u"pt-pt"},
    {u"portuguese (portugal)", u"pt-pt"},
    {u"pt_pt", u"pt-pt"},
    {u"por_pt", u"pt-pt"},
    {u"en", u"en"},
    {u"eng", u"en"},
    {u"english", u"en"},
    {u"inglês", u"en"},
    {u"es", u"es"},
    {u"spa", u"es"},
    {u"spanish", u"es"},
    {u"español", u"es"},
    {u"espanhol", u"es"},
    {u"fr", u"fr"},
    {u"fre", u"fr"},
    {u"fra", u"fr"},
    {u"french", u"fr"},
    {u"francês", u"fr"},
    {u"de", u"de"},
    {u"ger", u"de"},
    {u"deu", u"de"},
    {u"german", u"de"},
    {u"alemão", u"de"},
    {u"it", u"it"},
    {u"ita", u"it"},
    {u"italian", u"it"},
    {u"italiano", u"it"},
    {u"ja", u"ja"},
    {u"jpn", u"ja"},
    {u"japanese", u"ja"},
    {u"japonês", u"ja"},
    {u"ko", u"ko"},
    {u"kor", u"ko"},
    {u"korean", u"ko"},
    {u"coreano", u"ko"},
    {u"zh", u"zh"},
    {u"chi", u"zh"},
    {u"zho", u"zh"},
    {u"chinese", u"zh"},
    {u"chinês", u"zh"},
    {u"ru", u"ru"},
    {u"rus", u"ru"},
    {u"russian", u"ru"},
    {u"russo", u"ru"},
    {u"ar", u"ar"},
    {u"ara", u"ar"},
    {u"arabic", u"ar"},
    {u"árabe", u"ar"},
    {u"tr", u"tr"},
    {u"tur", u"tr"},
    {u"turkish", u"tr"},
    {u"turco", u"tr"},
    {u"en-us", u"en-us"},
    {u"en_us", u"en-us"},
    {u"en-gb", u"en-gb"},
    {u"en_gb", u"en-gb"},
    {u"es-es", u"es-es"},
    {u"es_es", u"es-es"},
    {u"es-mx", u"es-mx"},
    {u"es_mx", u"es-mx"},
    {u"es-419", u"es-419"},
    {u"es_419", u"es-419"},
    {u"fr-ca", u"fr-ca"},
    {u"fr_ca", u"fr-ca"},
    {u"fr-fr", u"fr-fr"},
    {u"fr_fr", u"fr-fr"},
    {u"zh-hans", u"zh-hans"},
    {u"zh_hans", u"zh-hans"},
    {u"zh-hant", u"zh-hant"},
    {u"zh_hant", u"zh-hant"},
};
static_assert(std::size(kAliases) == 85);

using NameTable = QHash<QString, std::pair<QString, QString>>;

NameTable buildNames(const NameRow *rows, size_t n)
{
    NameTable t;
    for (size_t i = 0; i < n; ++i)
        t.insert(QString::fromUtf16(rows[i].key), {QString::fromUtf16(rows[i].pt), QString::fromUtf16(rows[i].en)});
    return t;
}

const NameTable &languages()
{
    static const NameTable t = buildNames(kLanguages, std::size(kLanguages));
    return t;
}

const NameTable &regions()
{
    static const NameTable t = buildNames(kRegions, std::size(kRegions));
    return t;
}

const QHash<QString, QString> &aliases()
{
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (const auto &row : kAliases)
            h.insert(QString::fromUtf16(row.alias), QString::fromUtf16(row.code));
        return h;
    }();
    return t;
}

// Aliases for the title prefix test, longest first (equal lengths cannot both be a prefix of one text).
const QList<std::pair<QString, QString>> &aliasesLongestFirst()
{
    static const QList<std::pair<QString, QString>> t = [] {
        QList<std::pair<QString, QString>> l;
        for (const auto &row : kAliases)
            l.append({QString::fromUtf16(row.alias), QString::fromUtf16(row.code)});
        // Without this order "Portuguese (Brazil)" would match portuguese first and leave the
        // country behind in the title.
        std::stable_sort(l.begin(), l.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
        return l;
    }();
    return t;
}

// The ECMAScript \s class; PCRE2's \s is ASCII only.
#define ECMA_SPACE                                                                                                          \
    u"\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"

const QRegularExpression &forcedWord()
{
    static const QRegularExpression re(QStringLiteral(u"\\b(forced|forçad[ao]s?)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &notForced()
{
    // Tested before forcedWord, as "Not forced" and "forced: no" contain the word too.
    static const QRegularExpression re(QStringLiteral(u"\\b(not|non|no|não|nao|sem)[ -]+(forced|forçad[ao]s?)\\b"
                                                      u"|forced[" ECMA_SPACE u"]*[:=][" ECMA_SPACE u"]*(false|no|0)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &emptyBrackets()
{
    static const QRegularExpression re(QStringLiteral(u"\\[[" ECMA_SPACE u"]*\\]|\\([" ECMA_SPACE u"]*\\)"));
    return re;
}

const QRegularExpression &edgeSeparators()
{
    // \z is the very end, where $ would also match before a final newline. Separators inside the
    // text are left alone.
    static const QRegularExpression re(QStringLiteral(u"^[" ECMA_SPACE u"·:|/\\-]+|[" ECMA_SPACE u"·:|/\\-]+\\z"));
    return re;
}

// The separator that may follow an alias at the start of a title.
bool isAliasSeparator(QChar c)
{
    return text::isEcmaSpace(c.unicode()) || c == u'·' || c == u':' || c == u'|' || c == u'/' || c == u'-' || c == u'[' ||
           c == u'(';
}

// Expects lower-case input and accepts ASCII letters, digits and hyphens only. This keeps a phrase
// with spaces from being split at its hyphen into a code.
bool hasCodeShape(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'))
            return false;
    }
    return true;
}

// A language spelling as a code ("pt-br", "en-au"), or "" when it is not one we know.
QString normalCode(const QString &spelling)
{
    QString t = text::trim(spelling).toLower();
    t.replace(u'_', u'-');
    const auto &table = aliases();
    if (auto it = table.constFind(t); it != table.constEnd())
        return *it;
    const QStringList pieces = t.split(u'-');
    // A known language with an unlisted region: "eng_AU" has become eng-au, its first piece maps
    // to en, and the result is en-au.
    if (pieces.size() >= 2 && hasCodeShape(t)) {
        if (auto it = table.constFind(pieces.first()); it != table.constEnd())
            return *it + u'-' + pieces.mid(1).join(u'-');
    }
    return {};
}

// Brackets go first: "Full [Forced]" has become "Full []" once the word is cut, and removing the
// pair leaves a space at the edge for the second pattern.
QString tidy(QString t)
{
    t.replace(emptyBrackets(), QString());
    t.replace(edgeSeparators(), QString());
    return text::trim(t);
}

bool isEnglish(const QString &ui) { return ui == QLatin1String("en"); }

}  // namespace

QString mediaLanguageName(const QString &code, const QString &uiLanguage)
{
    const QString c = normalCode(code);
    if (c.isEmpty())
        return text::trim(code);
    const bool en = isEnglish(uiLanguage);
    const QStringList pieces = c.split(u'-');
    const auto lang = languages().value(pieces.first());
    QString name = en ? lang.second : lang.first;
    if (pieces.size() == 1)
        return name;
    QStringList parts;
    // In English, "zh-Hant-TW" arrives as zh-hant-tw and ends as "Chinese (Traditional, Taiwan)".
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const auto &table = regions();
        if (auto it = table.constFind(pieces[i]); it != table.constEnd())
            parts.append(en ? it->second : it->first);
        else
            parts.append(pieces[i].toUpper());
    }
    return name + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
}

// With a Portuguese interface, language "por" and title "Português (Brasil) - Dublado", the code
// pt is refined to pt-br, the title shrinks to "Dublado", and the label reads "Português (Brasil)
// · Dublado".
QString mediaTrackLabel(int index, const std::optional<QString> &language, const std::optional<QString> &title,
                        const QString &uiLanguage, const TrackExtras &extras)
{
    const bool en = isEnglish(uiLanguage);
    // A lone surrogate would make every pattern fail silently.
    QString t = text::trim(text::fixSurrogates(title.value_or(QString())));

    bool forced = false;
    if (extras.subtitle && !notForced().match(t).hasMatch() && forcedWord().match(t).hasMatch()) {
        // The word is cut before the language test, so "Forced English" is left as "English" and
        // can match at the start. The mark comes back after the name.
        t.replace(forcedWord(), QString());
        t = tidy(t);
        forced = true;
    }

    QString code = normalCode(language.value_or(QString()));

    // A title that starts with a language spelling may refine the language or merely repeat it.
    for (const auto &[alias, aliasCode] : aliasesLongestFirst()) {
        const qsizetype n = alias.size();
        if (t.size() < n || t.left(n).toLower() != alias)
            continue;
        // "Enhanced" starts with en but goes on with a letter, so it is no language here; shorter
        // aliases still get their turn.
        if (t.size() > n && !isAliasSeparator(t.at(n)))
            continue;
        // Takes the title's language when none is known, when it is the same, or when it only adds
        // a region: pt gives way to pt-br, but not to es.
        if (code.isEmpty() || code == aliasCode || (!code.contains(u'-') && aliasCode.startsWith(code + u'-'))) {
            t = tidy(t.mid(n));
            code = aliasCode;
        } else if (code.startsWith(aliasCode + u'-')) {
            // The title is the vaguer one, as "Portuguese SDH" on a pt-br track: the language word
            // goes, the region stays.
            t = tidy(t.mid(n));
        }
        // The longest match decides alone. If it contradicts the code, as "Spanish" on an English
        // track, the title stays whole and shows after the name.
        break;
    }

    // An unrecognised language is shown as it came, unless the title has supplied one.
    if (code.isEmpty())
        code = language.value_or(QString());
    QString name = mediaLanguageName(code, uiLanguage);
    // und is the ISO 639 code for an undetermined language; as a name it would say nothing, so the
    // title or the track number takes its place.
    if (name.compare(QLatin1String("und"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0)
        name.clear();
    // The swap also empties the title, which would otherwise be added a second time below.
    if (name.isEmpty())
        std::swap(name, t);
    // Index 0 reads "Track 1"; the wider type keeps the addition from overflowing.
    if (name.isEmpty())
        name = (en ? QStringLiteral("Track ") : QStringLiteral("Faixa ")) + QString::number(qint64(index) + 1);

    QString label = name;
    if (extras.subtitle && (forced || extras.forced))
        label += en ? QStringLiteral(" [Forced]") : QStringLiteral(" [Forçada]");
    if (!t.isEmpty())
        label += QStringLiteral(" · ") + t;
    const QString codec = text::trim(extras.codec.value_or(QString()));
    if (!codec.isEmpty() && !label.toLower().contains(codec.toLower()))
        label += QStringLiteral(" · ") + codec.toUpper();
    if (extras.channels && *extras.channels >= 1)
        label += QStringLiteral(" · ") + QString::number(*extras.channels) + QStringLiteral(" ch");
    return label;
}

// --- Forced subtitle probe ---------------------------------------------------------------------------

namespace {

constexpr qint64 kProbeBudgetMs = 400;
constexpr qint64 kMaxTracks = 64;

// Shared by the waiting caller and the reading, which may outlive the wait.
struct ProbeRun
{
    bool over = false;  // answered or timed out: the reading stops at its next step
    bool timedOut = false;
    QSet<QString> answer;
    std::coroutine_handle<> waiter;

    void finish(QSet<QString> ids)
    {
        // The first to settle the run wins: an answer that arrives after the time-out is dropped.
        if (over)
            return;
        // The state is set before wake, since the caller resumes inside that call and reads the
        // answer straight away.
        over = true;
        answer = std::move(ids);
        wake();
    }
    void wake()
    {
        // The handle is taken out before resuming, so a second wake cannot resume the same
        // coroutine again.
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

// Suspends the caller until wake, or not at all when the run is already over.
struct ProbeWait
{
    std::shared_ptr<ProbeRun> run;
    bool await_ready() const noexcept { return run->over; }
    void await_suspend(std::coroutine_handle<> h) noexcept { run->waiter = h; }
    void await_resume() const noexcept {}
};

QCoro::Task<std::optional<QString>> readOne(const MediaPropertyReader &read, QString name)
{
    try {
        co_return co_await read(std::move(name));
    } catch (...) {
        co_return std::nullopt;  // a throwing reader is a failed read
    }
}

// None when a read failed or the wait is over (checked after every read: the next step is never taken).
QCoro::Task<std::optional<QSet<QString>>> readAll(const MediaPropertyReader &read, const QSet<QString> &wanted,
                                                  const ProbeRun &run)
{
    const auto countText = co_await readOne(read, QStringLiteral("track-list/count"));
    if (run.over || !countText)
        co_return std::nullopt;
    // No tracks, or more than 64, ends the probe with an empty set before a single track is read.
    const qint64 count = text::intOf(*countText);
    if (count < 1 || count > kMaxTracks)
        co_return QSet<QString>{};

    QSet<QString> found;
    for (qint64 i = 0; i < count; ++i) {
        const QString base = QStringLiteral("track-list/") + QString::number(i) + u'/';
        const auto type = co_await readOne(read, base + QStringLiteral("type"));
        if (run.over || !type)
            co_return std::nullopt;
        // mpv numbers tracks per type, so audio 1 and subtitle 1 can both exist; the type has to
        // be checked before the id. Skipping early also saves reads from the 400 ms.
        if (*type != QLatin1String("sub"))
            continue;
        const auto id = co_await readOne(read, base + QStringLiteral("id"));
        if (run.over || !id)
            co_return std::nullopt;
        if (!wanted.contains(*id))
            continue;
        const auto flag = co_await readOne(read, base + QStringLiteral("forced"));
        if (run.over || !flag)
            co_return std::nullopt;
        if (*flag == QLatin1String("yes"))
            found.insert(*id);
    }
    co_return found;
}

// Parameters by value: this frame outlives the caller's wait and keeps what readAll refers to.
QCoro::Task<void> readForced(MediaPropertyReader read, QSet<QString> wanted, std::shared_ptr<ProbeRun> run)
{
    const auto found = co_await readAll(read, wanted, *run);
    // A failed read ends here as an empty set, so the caller is woken at once rather than left to
    // the timer.
    run->finish(found.value_or(QSet<QString>{}));  // nothing once the wait is over
}

}  // namespace

QCoro::Task<QSet<QString>> mpvForcedSubtitleIds(MediaPropertyReader read, QSet<QString> subtitleIds, Clock *clock)
{
    if (subtitleIds.isEmpty() || !read)
        co_return QSet<QString>{};
    auto run = std::make_shared<ProbeRun>();
    {
        // QCoro starts the coroutine at once and lets it run on after its Task object is destroyed
        // at the closing brace.
        auto reading = readForced(std::move(read), std::move(subtitleIds), run);  // runs on by itself
    }
    // A reader that never suspends has already finished here; then no timer is started and nothing
    // waits.
    if (!run->over) {
        const Clock::TimerId timer = clock->start(kProbeBudgetMs, nullptr, [run] {
            if (run->over)
                return;
            run->over = true;  // the answer stays empty
            run->timedOut = true;
            run->wake();
        });
        // Named: GCC 12 destroys a braced temporary awaiter twice when it is co_awaited.
        ProbeWait wait{run};
        co_await wait;
        if (!run->timedOut)
            clock->cancel(timer);  // never from inside the firing timer
    }
    co_return run->answer;
}
