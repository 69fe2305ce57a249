// Title keys and movie records over a large catalog: titleKey and VodItem::fromJson over 150,000
// generated movie names (years, quality and language tags, bracket groups, provider prefixes, accents),
// printed as records per second and as the ratio to a baseline pass (foldText of every name) measured in
// the same run. Then the cost per UTF-16 unit of hostile 40,000-unit titles against that of short ones:
// a ratio near 1 means linear time.
#include "bench_util.h"
#include "core/catalog/records.h"
#include "core/catalog/titles.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {

using bench::bestSeconds;
// Hides the shared generator of the same name in this file and only fixes its starting state. Each
// local instance therefore begins the same sequence, and names and rows repeat from run to run, so
// figures from two runs can be compared.
struct Lcg : bench::Lcg
{
    Lcg() { s = 0x2545f4914f6cdd1dull; }
};

// Draws a prefix, the words, a year form and a tail for each name, all from one generator. An
// added or removed draw, or a changed list length, shifts the names that follow and so the
// workload being timed.
QStringList makeNames(int count)
{
    const QStringList words{"A",        "Casa",    "Azul",   "O",       "Último", "Rei",        "Noite",  "Vingança",
                            "Coração",  "Perdido", "Mar",    "Estrela", "Guerra", "Sombra",     "Cidade", "Ação",
                            "The",      "Dark",    "Knight", "Return",  "Lost",   "Island",     "Fire",   "Pokémon",
                            "Mistério", "Amor",    "Élite",  "Fuga",    "Missão", "Impossível", "Terror", "Lenda",
                            "2",        "III",     "Parte",  "Zero",    "Dias",   "Família",    "Brasil", "Anjos"};
    // Repeated empty entries are weights: 4 of these 11 leave the name without a prefix.
    const QStringList prefixes{"", "", "", "", "PT: ", "BR: ", "[NEW] ", "[4K] ", "NF | ", "HBO | ", "[LEG] "};
    // The tails carry their own leading space, so they are appended as they are.
    const QStringList tails{"",           "",
                            " 4K",        " FHD",
                            " HD",        " [4K]",
                            " (Dublado)", " [Legendado]",
                            " - Full HD", " 1080p x265",
                            " HDR10+",    " (Dual Audio)",
                            " [L]",       " Dublado",
                            " HEVC",      " (Versão Estendida)",
                            " IMAX",      " [Dub] [4K]"};
    Lcg r;
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name = r.pick(prefixes);
        const int n = 1 + r.below(5);
        for (int w = 0; w < n; ++w) {
            if (w)
                name += u' ';
            name += r.pick(words);
        }
        // Three spellings of the year, such as "Lost (1999)", "Lost 1999" and "Lost - 1999"; the
        // other draws leave the name without one, though words such as "2" can still put a number
        // in it.
        switch (r.below(5)) {
        case 0: name += QStringLiteral(" (") + QString::number(1950 + r.below(75)) + u')'; break;
        case 1: name += QStringLiteral(" ") + QString::number(1950 + r.below(75)); break;
        case 2: name += QStringLiteral(" - ") + QString::number(1950 + r.below(75)); break;
        default: break;
        }
        name += r.pick(tails);
        out.append(name);
    }
    return out;
}

// Slim movie rows as the loader hands them over: numbers as text or number, as servers mix them.
QList<JsonObject> makeRows(const QStringList &names)
{
    // A fresh generator, so the row fields do not depend on how many draws the names took.
    Lcg r;
    QList<JsonObject> rows;
    rows.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        JsonObject o;
        o.insert(QStringLiteral("stream_id"), JsonValue(qint64(100000 + i)));
        o.insert(QStringLiteral("name"), JsonValue(names[i]));
        o.insert(QStringLiteral("category_id"), JsonValue(QString::number(1 + r.below(300))));
        o.insert(QStringLiteral("stream_icon"), JsonValue(QStringLiteral("http://img.example/p/%1.jpg").arg(i)));
        o.insert(QStringLiteral("rating"), JsonValue(double(r.below(100)) / 10.0));
        o.insert(QStringLiteral("container_extension"), JsonValue(QStringLiteral("mp4")));
        // Sent as text. The largest sum stays under 1,700,000,000, which still fits a 32-bit int.
        o.insert(QStringLiteral("added"), JsonValue(QString::number(1500000000 + r.below(200000000))));
        // Optional keys are left out, not sent empty, so the record builder also meets rows
        // without them. Cast and director come or go together.
        if (r.below(2))
            o.insert(QStringLiteral("tmdb"), JsonValue(qint64(r.below(900000))));
        if (r.below(3) == 0)
            o.insert(QStringLiteral("year"), JsonValue(QString::number(1950 + r.below(75))));
        if (r.below(2)) {
            o.insert(QStringLiteral("cast"), JsonValue(QStringLiteral("Zoë Saldaña, Sam Worthington, Sigourney Weaver")));
            o.insert(QStringLiteral("director"), JsonValue(QStringLiteral("James Cameron")));
        }
        rows.append(o);
    }
    return rows;
}

// Volatile, so the compiler must carry out each write and cannot drop the timed calls whose
// results go nowhere else.
volatile qsizetype sink = 0;

}  // namespace

int main()
{
    const int count = 150000;
    const QStringList names = makeNames(count);
    const QList<JsonObject> rows = makeRows(names);

    // The divisor of the ratios in the first table: seconds for one pass over all the names.
    const double fold = bestSeconds(3, [&] {
        for (const QString &n : names)
            sink = sink + foldText(n).size();
    });
    const double keys = bestSeconds(3, [&] {
        for (const QString &n : names)
            sink = sink + titleKey(n).size();
    });
    const double years = bestSeconds(3, [&] {
        for (const QString &n : names)
            sink = sink + titleYear(n);
    });
    // The year is split off inside the timed loop, so this figure holds the cost of splitYear as
    // well as versionTags.
    const double tags = bestSeconds(3, [&] {
        for (const QString &n : names)
            sink = sink + versionTags(splitYear(n).first).first.size();
    });
    const double build = bestSeconds(3, [&] { sink = sink + Catalog::build(QStringLiteral("vod"), rows).count(); });

    std::printf("%d movie names\n", count);
    std::printf("  foldText (baseline)   %10.0f names/s\n", count / fold);
    // The rate divides the count by the time, while the ratio divides time by time, so above 1 is
    // slower than folding. With 0.1 s for the fold and 0.3 s here, it prints 500000 names/s and
    // 3.00x.
    std::printf("  titleKey              %10.0f names/s   %.2fx baseline\n", count / keys, keys / fold);
    std::printf("  titleYear             %10.0f names/s   %.2fx baseline\n", count / years, years / fold);
    std::printf("  versionTags(split)    %10.0f names/s   %.2fx baseline\n", count / tags, tags / fold);
    std::printf("  VodItem records       %10.0f records/s %.2fx baseline\n", count / build, build / fold);

    // Cost per unit of long hostile titles against short ordinary ones.
    qsizetype shortUnits = 0;
    for (const QString &n : names)
        shortUnits += n.size();
    // Seconds titleKey spends per UTF-16 unit of the short names. All three columns below are
    // divided by this one figure, so those of titleYear and versionTags compare with titleKey, not
    // with their own short-title cost.
    const double perShort = keys / double(shortUnits);
    QString hd = QStringLiteral("Movie");
    // Each round adds three units to the first five, so the loop ends at 40,001; the bracket
    // groups add five each and end at exactly 40,000.
    while (hd.size() < 40000)
        hd += QStringLiteral(" HD");
    QString groups = QStringLiteral("Movie");
    while (groups.size() < 40000)
        groups += QStringLiteral(" (4K)");
    const struct
    {
        const char *what;
        QString title;
    } hostile[] = {
        {"opening parentheses", QStringLiteral("Movie ") + QString(40000, u'(')},
        {"opening brackets", QString(40000, u'[') + QStringLiteral("]x")},
        {"non-Latin letters", QString(40000, u'ж')},
        {"quality words", hd},
        {"bracket groups", groups},
    };
    std::printf("40,000-unit titles, cost per unit against short titles (titleKey, titleYear, versionTags)\n");
    for (const auto &h : hostile) {
        // The real length is used because the titles run from 40,000 to 40,006 units.
        const double units = double(h.title.size());
        const double k = bestSeconds(5, [&] { sink = sink + titleKey(h.title).size(); });
        const double y = bestSeconds(5, [&] { sink = sink + titleYear(h.title); });
        const double v = bestSeconds(5, [&] { sink = sink + versionTags(h.title).first.size(); });
        // If short titles cost 50 ns per unit, a 40,000-unit title taking 2 ms prints 1.00x. Work
        // growing with the square of the length would push the ratio far above that.
        std::printf("  %-20s %6.2fx %6.2fx %6.2fx  (%.2f ms, %.2f ms, %.2f ms)\n", h.what, k / units / perShort,
                    y / units / perShort, v / units / perShort, k * 1e3, y * 1e3, v * 1e3);
    }
    return 0;
}
