// The plain flavour: rows with the field shapes of real answers, at any size. The draws are made in a
// fixed order per row; changing it changes every generated catalog the tests and benchmarks read.
#include "generated_catalog.h"

namespace {

// A small deterministic generator, so every run sees the same catalog.
struct Lcg
{
    // The whole state of the generator. The arithmetic on it wraps modulo 2^64, which unsigned
    // types define, so the sequence is the same on any machine.
    quint64 s;
    explicit Lcg(quint32 seed) : s(0x2545f4914f6cdd1dull ^ (quint64(seed) << 17)) {}
    quint32 next()
    {
        // The low bits of such a generator repeat after short cycles, so the result is taken from
        // the top 31 bits and lies between 0 and 2^31 - 1.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return quint32(s >> 33);
    }
    // Gives 0 to n - 1. n must be above zero, since it is the divisor; below(1) gives 0 but still
    // uses up a draw.
    int below(int n) { return int(next() % quint32(n)); }
    template <class L>
    const auto &pick(const L &l)
    {
        return l[below(int(std::size(l)))];
    }
};

// The length of these tables is part of the sequence: an index is a draw modulo the length, so
// adding one word changes the titles, plots and category names of a seed.
const char *const kWords[] = {"A",        "Casa",    "Azul",   "O",       "Último", "Rei",        "Noite",  "Vingança",
                              "Coração",  "Perdido", "Mar",    "Estrela", "Guerra", "Sombra",     "Cidade", "Ação",
                              "The",      "Dark",    "Knight", "Return",  "Lost",   "Island",     "Fire",   "Pokémon",
                              "Mistério", "Amor",    "Élite",  "Fuga",    "Missão", "Impossível", "Terror", "Lenda",
                              "2",        "III",     "Parte",  "Zero",    "Dias",   "Família",    "Brasil", "Anjos"};
// Repeated empty entries are weights: 4 of the 11 leave a name without a prefix.
const char *const kPrefixes[] = {"", "", "", "", "PT: ", "BR: ", "[NEW] ", "[4K] ", "NF | ", "HBO | ", "[LEG] "};
const char *const kTails[] = {"",           "",
                              " 4K",        " FHD",
                              " HD",        " [4K]",
                              " (Dublado)", " [Legendado]",
                              " - Full HD", " 1080p x265",
                              " HDR10+",    " (Dual Audio)",
                              " [L]",       " Dublado",
                              " HEVC",      " IMAX"};
const char *const kChannels[] = {"GLOBO",    "SBT",       "RECORD",  "BAND",       "ESPN",     "SPORTV",       "HBO",
                                 "TELECINE", "DISCOVERY", "CNN",     "FOX SPORTS", "PREMIERE", "CANAL BRASIL", "MULTISHOW",
                                 "GNT",      "VIVA",      "CARTOON", "NICK",       "TNT",      "AXN"};
const char *const kQualities[] = {" FHD", " HD", " SD", " 4K", " H265", " FHD [ALT]", "", ""};
const char *const kPeople[] = {"Ana Souza",   "Bruno Lima",    "Carla Dias", "Diego Rocha", "Elisa Melo",
                               "Fábio Nunes", "Gabriela Reis", "Hugo Alves", "Íris Prado",  "João Pedro"};

QString u8(const QByteArray &b) { return QString::fromUtf8(b); }

// Builds a name as prefix, one to four words, optional year and tail, for instance "BR: Casa Azul
// (1999) HD". The year is drawn even when the name doesn't show it, and yearOut then carries it to
// the row's own fields. The bytes are UTF-8 and go through u8 before they are stored.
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

// Joins one to most names. Draws are independent, so a name can appear twice in one list.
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

// Ids run from "1" to count without gaps. The row makers rely on that: they draw 1 + below(cats)
// and so hit an existing category. The running number at the end keeps the names distinct.
QList<GenCategory> plainCategories(Lcg &r, int count, const char *kind)
{
    QList<GenCategory> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append({QString::number(i + 1),
                    u8(QByteArray(r.pick(kPrefixes)) + kind + ' ' + r.pick(kWords) + ' ' + QByteArray::number(i + 1))});
    return out;
}

QList<GenChannel> plainChannels(Lcg &r, int count, int cats)
{
    QList<GenChannel> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        GenChannel c;
        const int id = 10000 + i;
        c.id = QString::number(id);
        c.categoryId = QString::number(1 + r.below(cats));
        c.name = u8(QByteArray(r.pick(kPrefixes)) + r.pick(kChannels) + ' ' + QByteArray::number(1 + r.below(40)) +
                    r.pick(kQualities));
        // One channel in five keeps an empty icon, and one in four an empty EPG id, which the
        // header defines as sent as null.
        if (r.below(5))
            c.icon = QStringLiteral("http://logos.example.net/channels/") + c.id + QStringLiteral(".png");
        if (r.below(4))
            c.epgId = QStringLiteral("ch") + c.id + QStringLiteral(".br");
        c.added = 1500000000 + r.below(200000000);
        // One channel in six has catch-up, with seven days of it.
        c.archiveDays = r.below(6) == 0 ? 7 : 0;
        c.archiveDurationAsText = !r.below(2);
        out.append(std::move(c));
    }
    return out;
}

QList<GenMovie> plainMovies(Lcg &r, int count, int cats)
{
    QList<GenMovie> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        GenMovie m;
        const int id = 200000 + i;
        m.id = QString::number(id);
        m.categoryId = QString::number(1 + r.below(cats));
        // Fills m.year as well, whether or not the year ends up in the name; the release date
        // below is built from it.
        m.name = u8(title(r, true, &m.year));
        m.yearShown = r.below(3) != 0;
        // The id in base 36 makes a distinct file name per movie: 200000 becomes "4abk".
        m.icon = QStringLiteral("https://image.tmdb.org/t/p/w600_and_h900_bestv2/") + QString::number(id, 36) +
                 QStringLiteral("xYz.jpg");
        // Two rows in three carry the rating as text from "0.0" to "9.9", the rest as a bare whole
        // number from 0 to 9.
        if (r.below(3))
            m.rating = GenWire::text(QString::number(r.below(100) / 10.0, 'f', 1));
        else
            m.rating = GenWire::number(r.below(10));
        // Passed as digits and not as a number, so that "2.0" keeps its decimal.
        m.rating5 = GenWire::number(QString::number(r.below(50) / 10.0, 'f', 1));
        m.added = 1500000000 + r.below(200000000);
        m.extension = r.below(4) ? QStringLiteral("mp4") : QStringLiteral("mkv");
        m.customSidNull = r.below(2) != 0;
        m.credits = r.below(3) == 0;
        // Rows without credits skip these draws, so the outcome of the line above also shifts what
        // later rows draw.
        if (m.credits) {
            m.cast = r.below(4) ? u8(people(r, 4)) : QString();
            m.actors = u8(people(r, 4));
            m.director = u8(people(r, 1));
            // One drawn digit follows each fixed one, so months run from 01 to 09 and days from 10
            // to 18: 1999, 3 and 4 give "1999-03-14".
            m.releaseDate = u8(QByteArray::number(m.year) + "-0" + QByteArray::number(1 + r.below(9)) + "-1" +
                               QByteArray::number(r.below(9)));
        }
        switch (r.below(3)) {
        case 0: m.tmdb = GenWire::text(QString::number(1000 + r.below(900000))); break;
        case 1: m.tmdb = GenWire::number(1000 + r.below(900000)); break;
        // An empty text, which is a different shape from null or a field left out.
        default: m.tmdb = GenWire::text(QString()); break;
        }
        out.append(std::move(m));
    }
    return out;
}

QList<GenSeries> plainSeries(Lcg &r, int count, int cats)
{
    QList<GenSeries> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        GenSeries s;
        const int id = 5000 + i;
        s.id = QString::number(id);
        s.categoryId = QString::number(1 + r.below(cats));
        s.name = u8(title(r, true, &s.year));
        // Days run from 20 to 28, so the date exists in February too.
        s.releaseDate = u8(QByteArray::number(s.year) + "-0" + QByteArray::number(1 + r.below(9)) + "-2" +
                           QByteArray::number(r.below(9)));
        s.cover = QStringLiteral("https://image.tmdb.org/t/p/w600_and_h900_bestv2/s") + QString::number(id, 36) +
                  QStringLiteral(".jpg");
        s.plot = u8(plot(r));
        s.cast = u8(people(r, 5));
        s.director = r.below(2) ? u8(people(r, 1)) : QString();
        s.genre = QStringLiteral("Drama / Ação");
        s.lastModified = 1600000000 + r.below(100000000);
        s.rating = QString::number(r.below(10));
        s.rating5 = GenWire::number(r.below(5));
        // The shape is the number of backdrops: 0 leaves the list empty, 1 adds the first, 2 adds
        // both.
        const int shape = r.below(3);
        if (shape >= 1)
            s.backdrops << QStringLiteral("https://image.tmdb.org/t/p/w1280/b") + QString::number(id, 36) +
                               QStringLiteral(".jpg");
        if (shape == 2)
            s.backdrops << QStringLiteral("https://image.tmdb.org/t/p/w1280/c") + QString::number(id, 36) +
                               QStringLiteral(".jpg");
        s.runTime = QString::number(20 + r.below(40));
        if (r.below(2))
            s.tmdb = GenWire::text(QString::number(100 + r.below(200000)));
        else
            s.tmdb = GenWire::number(100 + r.below(200000));
        out.append(std::move(s));
    }
    return out;
}

}  // namespace

GeneratedCatalog GeneratedCatalog::plain(int live, int vod, int series, quint32 seed)
{
    // One generator runs through the calls below, so their order is part of the result, and asking
    // for more channels also changes the movies and series of the same seed.
    Lcg r(seed);
    // 1000 channels make 4 categories; 100 would make 0, and the minimum of one keeps below(cats)
    // from dividing by zero.
    const int liveCats = std::max(1, live / 250), vodCats = std::max(1, vod / 1000), seriesCats = std::max(1, series / 500);
    GeneratedCatalog c;
    c._liveCats = plainCategories(r, liveCats, "Canais");
    c._vodCats = plainCategories(r, vodCats, "Filmes");
    c._seriesCats = plainCategories(r, seriesCats, "Séries");
    c._channels = plainChannels(r, live, liveCats);
    c._movies = plainMovies(r, vod, vodCats);
    c._series = plainSeries(r, series, seriesCats);
    // Runs once the lists are full, because the index tables hold positions in them.
    c._index();
    return c;
}
