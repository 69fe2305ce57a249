/*
 * Turns a key into text through tables that are parsed once from the bundled JSON files and then
 * only read. Strings::trFor does the search and the filling. C++ callers reach it with the
 * language and TV flag that StringsCore holds, while the calls made from QML pass both in. The
 * list-issue and playback wordings go through helpers shared by both routes, so the two pick the
 * same keys.
 */
#include "ui/strings/tav_strings.h"

#include "core/config/config.h"
#include "ui/canvas/tav_env.h"

#include <QFile>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <array>

namespace {

Q_LOGGING_CATEGORY(lcStrings, "tavlo.strings")

using LangMaps = QHash<QString, QHash<QString, QString>>;

struct Tables
{
    std::array<LangMaps, 3> byTable;  // indexed by Strings::Table
};

const char *fileStem(Strings::Table t)
{
    switch (t) {
    case Strings::Table::nonTv: return "strings_nontv";
    case Strings::Table::newer: return "strings_newer";
    case Strings::Table::base: break;
    }
    return "strings";
}

// Texts that state a setting carry its marker in the data files; the value comes from the configuration,
// so the shown default web address and PIN are always the configured ones.
QString withSettings(QString text)
{
    // This runs while the tables are built, so a setting that changed later would not reach texts
    // already loaded.
    if (!text.contains(QLatin1String("{@")))
        return text;
    text.replace(QLatin1String("{@web_address}"), config::webAddress());
    text.replace(QLatin1String("{@default_pin}"), config::defaultPin());
    return text;
}

// A file that is missing or does not parse gives an empty map and a warning, so lookups fall
// through to the next table instead of failing.
QHash<QString, QString> readMap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcStrings, "%s is missing", qPrintable(path));
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcStrings, "%s does not parse: %s", qPrintable(path), qPrintable(error.errorString()));
        return {};
    }
    const QJsonObject object = doc.object();
    QHash<QString, QString> map;
    map.reserve(object.size());
    // A value that is not a string is skipped, which makes its key count as absent from this
    // table.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            map.insert(it.key(), withSettings(it.value().toString()));
    return map;
}

// Built once, on the first lookup (before the first view reads a text).
const Tables &tables()
{
    // A function-local static is initialised once even if two threads ask first. Nothing changes
    // it afterwards, so pointers handed out by table() and find() stay valid.
    static const Tables t = [] {
        Tables built;
        for (Strings::Table table : {Strings::Table::nonTv, Strings::Table::newer, Strings::Table::base}) {
            for (const char *lang : {"pt", "en"}) {
                // The non-TV table in Portuguese, for example, is read from strings_nontv_pt.json
                // in the resource directory.
                const QString path = QStringLiteral(":/qt/qml/Tavlo/strings/%1_%2.json")
                                         .arg(QLatin1String(fileStem(table)), QLatin1String(lang));
                // The enum value is the array index, so another table needs a larger array too. A
                // map is inserted even when its file failed to load: "pt" and "en" then give an
                // empty map, not null.
                built.byTable[size_t(table)].insert(QString::fromLatin1(lang), readMap(path));
            }
        }
        return built;
    }();
    return t;
}

// Null means that either the language or the key is absent. An entry with an empty text is still
// found, and it ends the search in trFor.
const QString *find(Strings::Table table, const QString &lang, const QString &key)
{
    const QHash<QString, QString> *map = Strings::table(table, lang);
    if (!map)
        return nullptr;
    const auto it = map->constFind(key);
    return it == map->constEnd() ? nullptr : &*it;
}

QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

TrArgs argsFromJs(const QJSValue &args)
{
    // Anything but an object, such as the undefined of an omitted argument, gives no arguments.
    TrArgs list;
    if (!args.isObject())
        return list;
    QJSValueIterator it(args);
    while (it.hasNext()) {
        it.next();
        const QJSValue v = it.value();
        // JS numbers print as JS prints them (3, not 3.0); null and undefined fill as the empty text.
        list.append({it.name(), v.isNull() || v.isUndefined() ? QVariant() : QVariant(v.toString())});
    }
    return list;
}

std::optional<bool> onlineFrom(const QVariant &v)
{
    // Unknown has to stay apart from false: toBool() on an invalid value gives false, which would
    // be worded as being offline.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toBool();
}

// "refused" gives the text of list_reason_refused, a space and the text of list_maybe_expired;
// "expired" gives its own text alone. A reason without an entry shows its key, as trFor does for
// any missing text.
QString issueReasonIn(const QString &lang, bool tv, const QString &reason)
{
    const QString r = reason.isEmpty() ? QStringLiteral("invalid") : reason;
    const QString text = Strings::trFor(lang, tv, QStringLiteral("list_reason_") + r);
    if (r == QLatin1String("expired"))
        return text;
    return text + u' ' + Strings::trFor(lang, tv, QStringLiteral("list_maybe_expired"));
}

QString errorTitleIn(const QString &lang, bool tv, bool live, std::optional<bool> online)
{
    // The connection is judged before the kind of content: live matters only when the device is
    // known to be online.
    if (!online)
        return Strings::trFor(lang, tv, QStringLiteral("play_error"));
    if (!*online)
        return Strings::trFor(lang, tv, QStringLiteral("fl_err_offline"));
    return Strings::trFor(lang, tv, live ? QStringLiteral("fl_err_channel_off") : QStringLiteral("fl_err_video_off"));
}

std::optional<QString> errorHintIn(const QString &lang, bool tv, std::optional<bool> online)
{
    if (!online)
        return std::nullopt;
    return Strings::trFor(lang, tv, *online ? QStringLiteral("fl_err_off_hint") : QStringLiteral("fl_err_offline_hint"));
}

}  // namespace

// --- Strings -------------------------------------------------------------------------------------------

QString Strings::lang() { return StringsCore::instance()->lang(); }

void Strings::setLang(const QString &lang) { StringsCore::instance()->setLang(lang); }

StringsCore *Strings::changes() { return StringsCore::instance(); }

const QHash<QString, QString> *Strings::table(Table table, const QString &lang)
{
    const LangMaps &maps = tables().byTable[size_t(table)];
    const auto it = maps.constFind(lang);
    return it == maps.constEnd() ? nullptr : &*it;
}

QString Strings::fill(QString text, const TrArgs &args)
{
    // Each pass scans the whole text again. With a = "{b}" followed by b = "x", "{a}" ends as "x";
    // in the reverse order it ends as "{b}". Placeholders without an argument stay in the text.
    for (const auto &[name, value] : args)
        text.replace(u'{' + name + u'}', valueText(value));
    return text;
}

QString Strings::trFor(const QString &lang, bool tvDevice, const QString &key, const TrArgs &args)
{
    const QString *text = nullptr;
    if (!tvDevice)
        text = find(Table::nonTv, lang, key);
    if (!text)
        text = find(Table::newer, lang, key);
    if (!text)
        text = find(Table::base, lang, key);
    // For "fr" the earlier searches find no map, so this one decides. Only the base table is tried
    // in Portuguese: a key that exists just in the non-TV or newer Portuguese map comes back as
    // the key itself.
    if (!text)
        text = find(Table::base, QStringLiteral("pt"), key);
    const QString found = text ? *text : key;
    return args.isEmpty() ? found : fill(found, args);
}

QString Strings::tr(const QString &key, const TrArgs &args)
{
    return trFor(lang(), StringsCore::instance()->tvDevice(), key, args);
}

QString listIssueReasonText(const QString &reason)
{
    return issueReasonIn(Strings::lang(), StringsCore::instance()->tvDevice(), reason);
}

QString playErrorTitle(bool live, std::optional<bool> online)
{
    return errorTitleIn(Strings::lang(), StringsCore::instance()->tvDevice(), live, online);
}

std::optional<QString> playErrorHint(std::optional<bool> online)
{
    return errorHintIn(Strings::lang(), StringsCore::instance()->tvDevice(), online);
}

// --- StringsCore ---------------------------------------------------------------------------------------

// The one core is made once, like the environment it reads the TV fact from.
StringsCore::StringsCore(QObject *parent) : QObject(parent), _env(TavEnv::instance()) {}

bool StringsCore::tvDevice() const { return _env->tvDevice(); }

StringsCore *StringsCore::instance()
{
    // It has no parent and is never deleted, so the pointer that changes() returns stays valid
    // until the process ends.
    static StringsCore *core = new StringsCore;
    return core;
}

StringsCore *StringsCore::create(QQmlEngine *, QJSEngine *)
{
    StringsCore *core = instance();
    // Otherwise the QML engine would own the singleton and delete it on its own destruction, while
    // C++ still uses the same object.
    QJSEngine::setObjectOwnership(core, QJSEngine::CppOwnership);
    return core;
}

void StringsCore::setLang(const QString &lang)
{
    if (lang == _lang)
        return;
    // Stored before the signal, so that whatever re-reads its texts on langChanged() gets the new
    // language.
    _lang = lang;
    emit langChanged();
}

QString StringsCore::lookup(const QString &lang, bool tvDevice, const QString &key, const QJSValue &args) const
{
    return Strings::trFor(lang, tvDevice, key, argsFromJs(args));
}

QString StringsCore::issueReasonText(const QString &lang, bool tvDevice, const QString &reason) const
{
    return issueReasonIn(lang, tvDevice, reason);
}

QString StringsCore::errorTitle(const QString &lang, bool tvDevice, bool live, const QVariant &online) const
{
    return errorTitleIn(lang, tvDevice, live, onlineFrom(online));
}

QVariant StringsCore::errorHint(const QString &lang, bool tvDevice, const QVariant &online) const
{
    const std::optional<QString> hint = errorHintIn(lang, tvDevice, onlineFrom(online));
    // A nullptr variant reaches JS as null; an empty QVariant would arrive as undefined.
    return hint ? QVariant(*hint) : QVariant::fromValue(nullptr);
}
