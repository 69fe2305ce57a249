#include "fake_xtream.h"

namespace {

// A small deterministic generator, so every run sees the same catalog.
struct Lcg
{
    quint64 s;
    explicit Lcg(quint32 seed) : s(0x2545f4914f6cdd1dull ^ (quint64(seed) << 17)) {}
    quint32 next()
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return quint32(s >> 33);
    }
    int below(int n) { return int(next() % quint32(n)); }
    template<class L>
    const auto &pick(const L &l)
    {
        return l[below(int(std::size(l)))];
    }
};

// A JSON text as PHP's json_encode writes it by default, which is what most servers send: "/" escaped
// and every non-ASCII character as \u escapes (UTF-16 units).
void str(QByteArray &out, QByteArrayView s)
{
    static constexpr char hex[] = "0123456789abcdef";
    auto unit = [&out](char16_t u) {
        out += "\\u";
        out += hex[(u >> 12) & 15];
        out += hex[(u >> 8) & 15];
        out += hex[(u >> 4) & 15];
        out += hex[u & 15];
    };
    out += '"';
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (uchar(c) >= 0x80) {
            // The rest of this character: decode the UTF-8 sequence and write its units.
            qsizetype n = 1;
            while (i + n < s.size() && (uchar(s[i + n]) & 0xC0) == 0x80)
                ++n;
            const QString q = QString::fromUtf8(s.sliced(i, n));
            for (QChar u : q)
                unit(u.unicode());
            i += n - 1;
        } else if (c == '"' || c == '\\' || c == '/') {
            out += '\\';
            out += c;
        } else if (uchar(c) < 0x20) {
            unit(char16_t(uchar(c)));
        } else {
            out += c;
        }
    }
    out += '"';
}

void key(QByteArray &out, const char *k, bool first = false)
{
    if (!first)
        out += ',';
    out += '"';
    out += k;
    out += "\":";
}

void num(QByteArray &out, qint64 v)
{
    out += QByteArray::number(v);
}

const char *const kWords[] = {"A",      "Casa",     "Azul",    "O",       "Último",  "Rei",     "Noite",  "Vingança",
                              "Coração", "Perdido", "Mar",     "Estrela", "Guerra",  "Sombra",  "Cidade", "Ação",
                              "The",    "Dark",     "Knight",  "Return",  "Lost",    "Island",  "Fire",   "Pokémon",
                              "Mistério", "Amor",   "Élite",   "Fuga",    "Missão",  "Impossível", "Terror", "Lenda",
                              "2",      "III",      "Parte",   "Zero",    "Dias",    "Família", "Brasil", "Anjos"};
const char *const kPrefixes[] = {"", "", "", "", "PT: ", "BR: ", "[NEW] ", "[4K] ", "NF | ", "HBO | ", "[LEG] "};
const char *const kTails[] = {"",          "",           " 4K",       " FHD",        " HD",      " [4K]",
                              " (Dublado)", " [Legendado]", " - Full HD", " 1080p x265", " HDR10+", " (Dual Audio)",
                              " [L]",       " Dublado",   " HEVC",     " IMAX"};
const char *const kChannels[] = {"GLOBO",    "SBT",     "RECORD",   "BAND",      "ESPN",   "SPORTV",  "HBO",
                                 "TELECINE", "DISCOVERY", "CNN",    "FOX SPORTS", "PREMIERE", "CANAL BRASIL",
                                 "MULTISHOW", "GNT",    "VIVA",     "CARTOON",   "NICK",   "TNT",     "AXN"};
const char *const kQualities[] = {" FHD", " HD", " SD", " 4K", " H265", " FHD [ALT]", "", ""};
const char *const kPeople[] = {"Ana Souza",   "Bruno Lima",     "Carla Dias", "Diego Rocha", "Elisa Melo",
                               "Fábio Nunes", "Gabriela Reis",  "Hugo Alves", "Íris Prado",  "João Pedro"};

QByteArray title(Lcg &r, bool year, int *yearOut = nullptr)
{
    QByteArray name = r.pick(kPrefixes);
    const int n = 1 + r.below(4);
    for (int w = 0; w < n; ++w) {
        if (w)
            name += ' ';
        name += r.pick(kWords);
    }
    const int y = 1960 + r.below(65);
    if (yearOut)
        *yearOut = y;
    if (year && r.below(2) == 0)
        name += " (" + QByteArray::number(y) + ')';
    name += r.pick(kTails);
    return name;
}

QByteArray people(Lcg &r, int most)
{
    QByteArray out;
    const int n = 1 + r.below(most);
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ", ";
        out += r.pick(kPeople);
    }
    return out;
}

QByteArray plot(Lcg &r)
{
    QByteArray out;
    const int n = 12 + r.below(40);
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        out += r.pick(kWords);
    }
    out += '.';
    return out;
}

QByteArray categories(Lcg &r, int count, const char *kind)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += '{';
        key(out, "category_id", true);
        str(out, QByteArray::number(i + 1));
        key(out, "category_name");
        str(out, QByteArray(r.pick(kPrefixes)) + kind + ' ' + r.pick(kWords) + ' ' + QByteArray::number(i + 1));
        key(out, "parent_id");
        num(out, 0);
        out += '}';
    }
    out += ']';
    return out;
}

QByteArray liveStreams(Lcg &r, int count, int cats)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 420);
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const int id = 10000 + i;
        const int cat = 1 + r.below(cats);
        const QByteArray name = QByteArray(r.pick(kPrefixes)) + r.pick(kChannels) + ' ' + QByteArray::number(1 + r.below(40))
                                + r.pick(kQualities);
        out += '{';
        key(out, "num", true);
        num(out, i + 1);
        key(out, "name");
        str(out, name);
        key(out, "stream_type");
        str(out, "live");
        key(out, "stream_id");
        num(out, id);
        key(out, "stream_icon");
        str(out, r.below(5) ? "http://logos.example.net/channels/" + QByteArray::number(id) + ".png" : QByteArray());
        key(out, "epg_channel_id");
        if (r.below(4))
            str(out, "ch" + QByteArray::number(id) + ".br");
        else
            out += "null";
        key(out, "added");
        str(out, QByteArray::number(1500000000 + r.below(200000000)));
        key(out, "is_adult");
        str(out, "0");
        key(out, "category_id");
        str(out, QByteArray::number(cat));
        key(out, "category_ids");
        out += '[' + QByteArray::number(cat) + ']';
        key(out, "custom_sid");
        str(out, "");
        const bool archive = r.below(6) == 0;
        key(out, "tv_archive");
        num(out, archive ? 1 : 0);
        key(out, "direct_source");
        str(out, "");
        key(out, "tv_archive_duration");
        if (r.below(2))
            num(out, archive ? 7 : 0);
        else
            str(out, archive ? "7" : "0");
        out += '}';
    }
    out += ']';
    return out;
}

QByteArray movies(Lcg &r, int count, int cats)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 560);
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const int id = 200000 + i;
        const int cat = 1 + r.below(cats);
        int year = 0;
        const QByteArray name = title(r, true, &year);
        out += '{';
        key(out, "num", true);
        num(out, i + 1);
        key(out, "name");
        str(out, name);
        key(out, "title");
        str(out, name);
        key(out, "year");
        str(out, r.below(3) ? QByteArray::number(year) : QByteArray());
        key(out, "stream_type");
        str(out, "movie");
        key(out, "stream_id");
        num(out, id);
        key(out, "stream_icon");
        str(out, "https://image.tmdb.org/t/p/w600_and_h900_bestv2/" + QByteArray::number(id, 36) + "xYz.jpg");
        key(out, "rating");
        if (r.below(3))
            str(out, QByteArray::number(r.below(100) / 10.0, 'f', 1));
        else
            num(out, r.below(10));
        key(out, "rating_5based");
        out += QByteArray::number(r.below(50) / 10.0, 'f', 1);
        key(out, "added");
        str(out, QByteArray::number(1500000000 + r.below(200000000)));
        key(out, "is_adult");
        num(out, 0);
        key(out, "category_id");
        str(out, QByteArray::number(cat));
        key(out, "category_ids");
        out += '[' + QByteArray::number(cat) + ']';
        key(out, "container_extension");
        str(out, r.below(4) ? "mp4" : "mkv");
        key(out, "custom_sid");
        out += r.below(2) ? "null" : "\"\"";
        key(out, "direct_source");
        str(out, "");
        if (r.below(3) == 0) {
            key(out, "cast");
            str(out, r.below(4) ? people(r, 4) : QByteArray());
            key(out, "actors");
            str(out, people(r, 4));
            key(out, "director");
            str(out, people(r, 1));
            key(out, "release_date");
            str(out, QByteArray::number(year) + "-0" + QByteArray::number(1 + r.below(9)) + "-1" + QByteArray::number(r.below(9)));
        }
        key(out, "tmdb");
        switch (r.below(3)) {
        case 0: str(out, QByteArray::number(1000 + r.below(900000))); break;
        case 1: num(out, 1000 + r.below(900000)); break;
        default: str(out, ""); break;
        }
        key(out, "trailer");
        str(out, "");
        out += '}';
    }
    out += ']';
    return out;
}

QByteArray seriesList(Lcg &r, int count, int cats)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 900);
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const int id = 5000 + i;
        const int cat = 1 + r.below(cats);
        int year = 0;
        const QByteArray name = title(r, true, &year);
        const QByteArray date = QByteArray::number(year) + "-0" + QByteArray::number(1 + r.below(9)) + "-2"
                                + QByteArray::number(r.below(9));
        out += '{';
        key(out, "num", true);
        num(out, i + 1);
        key(out, "name");
        str(out, name);
        key(out, "title");
        str(out, name);
        key(out, "year");
        str(out, QByteArray::number(year));
        key(out, "stream_type");
        str(out, "series");
        key(out, "series_id");
        num(out, id);
        key(out, "cover");
        str(out, "https://image.tmdb.org/t/p/w600_and_h900_bestv2/s" + QByteArray::number(id, 36) + ".jpg");
        key(out, "plot");
        str(out, plot(r));
        key(out, "cast");
        str(out, people(r, 5));
        key(out, "director");
        str(out, r.below(2) ? people(r, 1) : QByteArray());
        key(out, "genre");
        str(out, "Drama / Ação");
        key(out, "release_date");
        str(out, date);
        key(out, "releaseDate");
        str(out, date);
        key(out, "last_modified");
        str(out, QByteArray::number(1600000000 + r.below(100000000)));
        key(out, "rating");
        str(out, QByteArray::number(r.below(10)));
        key(out, "rating_5based");
        num(out, r.below(5));
        key(out, "backdrop_path");
        {
            const QByteArray b = "https://image.tmdb.org/t/p/w1280/b" + QByteArray::number(id, 36) + ".jpg";
            const QByteArray c = "https://image.tmdb.org/t/p/w1280/c" + QByteArray::number(id, 36) + ".jpg";
            const int shape = r.below(3);
            out += '[';
            if (shape >= 1)
                str(out, b);
            if (shape == 2) {
                out += ',';
                str(out, c);
            }
            out += ']';
        }
        key(out, "youtube_trailer");
        str(out, "");
        key(out, "episode_run_time");
        str(out, QByteArray::number(20 + r.below(40)));
        key(out, "category_id");
        str(out, QByteArray::number(cat));
        key(out, "category_ids");
        out += '[' + QByteArray::number(cat) + ']';
        key(out, "tmdb");
        if (r.below(2))
            str(out, QByteArray::number(100 + r.below(200000)));
        else
            num(out, 100 + r.below(200000));
        out += '}';
    }
    out += ']';
    return out;
}

} // namespace

const QStringList &FakeXtream::catalogActions()
{
    static const QStringList actions{QStringLiteral("get_live_streams"),      QStringLiteral("get_live_categories"),
                                     QStringLiteral("get_vod_categories"),    QStringLiteral("get_series_categories"),
                                     QStringLiteral("get_vod_streams"),       QStringLiteral("get_series")};
    return actions;
}

FakeXtream::FakeXtream(QString username, QString password)
    : _server(std::make_unique<TestServer>()), _username(std::move(username)), _password(std::move(password))
{
    for (const QString &action : catalogActions())
        setBody(action, "[]");
    setBody(QString(), loginAnswer(_username, _password));
    _server->route("/player_api.php", [this](const TestRequest &r) { return _serve(r); });
}

FakeXtream::~FakeXtream() = default;

void FakeXtream::setBody(const QString &action, QByteArray json)
{
    script(action, TestReply::json(std::move(json)));
}

void FakeXtream::script(const QString &action, QList<TestReply> replies)
{
    _scripts.insert(action, std::move(replies));
}

void FakeXtream::setCatalog(const QHash<QString, QByteArray> &bodies)
{
    for (auto it = bodies.begin(); it != bodies.end(); ++it)
        setBody(it.key(), it.value());
}

int FakeXtream::requestCount(const QString &action) const
{
    return _counts.value(action);
}

TestReply FakeXtream::_serve(const TestRequest &request)
{
    const QString action = QString::fromUtf8(request.queryValue("action"));
    // The login, the catalog actions, and any other action a test scripted (the guide, details).
    const bool known = action.isEmpty() || catalogActions().contains(action) || _scripts.contains(action);
    if (!known)
        return TestReply::json("[]");
    _counts[action] += 1;
    if (QString::fromUtf8(request.queryValue("username")) != _username
        || QString::fromUtf8(request.queryValue("password")) != _password)
        return action.isEmpty() ? TestReply::json("{\"user_info\":{\"auth\":0}}") : TestReply::statusOnly(401);
    QList<TestReply> &replies = _scripts[action];
    if (replies.isEmpty())
        return TestReply::statusOnly(404);
    const int n = _counts[action];
    return replies[std::min<qsizetype>(n - 1, replies.size() - 1)];
}

QHash<QString, QByteArray> FakeXtream::generate(int live, int vod, int series, quint32 seed)
{
    Lcg r(seed);
    const int liveCats = std::max(1, live / 250), vodCats = std::max(1, vod / 1000), seriesCats = std::max(1, series / 500);
    QHash<QString, QByteArray> out;
    out.insert(QStringLiteral("get_live_categories"), categories(r, liveCats, "Canais"));
    out.insert(QStringLiteral("get_vod_categories"), categories(r, vodCats, "Filmes"));
    out.insert(QStringLiteral("get_series_categories"), categories(r, seriesCats, "Séries"));
    out.insert(QStringLiteral("get_live_streams"), liveStreams(r, live, liveCats));
    out.insert(QStringLiteral("get_vod_streams"), movies(r, vod, vodCats));
    out.insert(QStringLiteral("get_series"), seriesList(r, series, seriesCats));
    return out;
}

QByteArray FakeXtream::loginAnswer(const QString &username, const QString &password)
{
    QByteArray out = "{\"user_info\":{";
    key(out, "username", true);
    str(out, username.toUtf8());
    key(out, "password");
    str(out, password.toUtf8());
    out += ",\"auth\":1,\"status\":\"Active\",\"exp_date\":\"1999999999\",\"max_connections\":\"1\"},"
           "\"server_info\":{\"url\":\"127.0.0.1\",\"timestamp_now\":1700000000}}";
    return out;
}
