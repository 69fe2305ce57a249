// The details page's and the search's walks over a large catalog: otherVersions and similarItems of one
// title, and the local text match of one query against every title, over 150,000 generated movies.
// Printed as calls per second (otherVersions, similarItems: one call walks the whole catalog;
// matchesCatalogText: one call is one title) and as the ratio to a baseline pass measured in the same run
// (reading every title's key and id).
#include "bench_util.h"
#include "core/catalog/titles.h"
#include "core/person/person_search.h"
#include "core/related/related.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using bench::bestSeconds;
using bench::Lcg;

QList<VodItem> makeMovies(int count)
{
    const QStringList words{"A",        "Casa",    "Azul",   "O",       "Último", "Rei",        "Noite",  "Vingança",
                            "Coração",  "Perdido", "Mar",    "Estrela", "Guerra", "Sombra",     "Cidade", "Ação",
                            "The",      "Dark",    "Knight", "Return",  "Lost",   "Island",     "Fire",   "Pokémon",
                            "Mistério", "Amor",    "Élite",  "Fuga",    "Missão", "Impossível", "Terror", "Lenda",
                            "2",        "III",     "Parte",  "Zero",    "Dias",   "Família",    "Brasil", "Anjos"};
    const QStringList tails{"",           "",
                            " 4K",        " FHD",
                            " HD",        " [4K]",
                            " (Dublado)", " [Legendado]",
                            " - Full HD", " 1080p x265",
                            " HDR10+",    " (Dual Audio)",
                            " Dublado",   " IMAX"};
    const QStringList people{"Ana Lima",  "Bruno Reis",  "Carla Dias", "Davi Luz",    "Eva Torres", "Fábio Melo",
                             "Gil Souza", "Helena Cruz", "Igor Prado", "Júlia Rocha", "Léo Alves",  "Marta Pinto"};
    Lcg r;
    QList<VodItem> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        VodItem v;
        v.id = QString::number(100000 + i);
        const int n = 1 + r.below(4);
        for (int w = 0; w < n; ++w) {
            if (w)
                v.name += u' ';
            v.name += r.pick(words);
        }
        if (r.below(3) == 0)
            v.name += QStringLiteral(" (") + QString::number(1950 + r.below(75)) + u')';
        v.name += r.pick(tails);
        v.categoryId = QString::number(1 + r.below(300));
        v.added = 1500000000 + r.below(200000000);
        v.year = r.below(2) ? 1950 + r.below(75) : 0;
        QStringList cast;
        for (int c = 0; c < 4; ++c)
            cast << r.pick(people);
        v.cast = cast.join(QStringLiteral(", "));
        v.director = r.pick(people);
        v.titleKey = titleKey(v.name);
        v.foldedName = foldText(v.name);
        QString credits = foldText(QString(v.cast + u',' + v.director));
        credits.remove(u' ');
        v.foldedCredits = credits;
        out.append(std::move(v));
    }
    return out;
}

volatile qsizetype sink = 0;

struct TypedFigures
{
    double worst = 0;  // ms, the slowest key's median
    QString worstTyped;
    double first = 0;  // ms, the slowest first key's median
    double mean = 0;  // ms, over every key's median
    bool same = true;
    double takeMs = 0;  // the search columns taken from the records
};

// Each query typed key by key and then deleted key by key down to one unit, by one search per text as a
// search field makes; rounds of that with a fresh search each, and each key's median time.
TypedFigures typedSearch(const QList<VodItem> &list, const QStringList &queries, bool listKeys)
{
    TypedFigures f;
    // The columns as the catalog worker takes them from the built records, best of three.
    SharedColumns columns;
    f.takeMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        QList<VodItem> columnItems = list;
        columnItems.detach();
        QElapsedTimer t;
        t.start();
        columns = CatalogTextColumns::take(columnItems);
        f.takeMs = std::min(f.takeMs, double(t.nsecsElapsed()) / 1e6);
    }
    constexpr int rounds = 7;
    double sum = 0;
    int keys = 0;
    for (const QString &q : queries) {
        QStringList texts;
        for (qsizetype n = 1; n <= q.size(); ++n)
            texts << q.left(n);
        for (qsizetype n = q.size() - 1; n >= 1; --n)
            texts << q.left(n);
        std::vector<std::vector<double>> times(size_t(texts.size()));
        for (int round = 0; round < rounds; ++round) {
            CatalogTextSearch typing;
            for (qsizetype k = 0; k < texts.size(); ++k) {
                QElapsedTimer t;
                t.start();
                const std::vector<qint32> &found = typing.search(columns, FoldedQuery(texts[k]));
                times[size_t(k)].push_back(double(t.nsecsElapsed()) / 1e6);
                if (round == 0) {
                    const CatalogTextQuery query{FoldedQuery(texts[k])};
                    std::vector<qint32> expected;
                    for (qsizetype i = 0; i < list.size(); ++i)
                        if (query.matches(list[i]))
                            expected.push_back(qint32(i));
                    f.same = f.same && expected == found;
                }
            }
        }
        for (qsizetype k = 0; k < texts.size(); ++k) {
            std::vector<double> &t = times[size_t(k)];
            std::nth_element(t.begin(), t.begin() + rounds / 2, t.end());
            const double ms = t[rounds / 2];
            if (listKeys)
                std::printf("    %-16s %7.3f ms\n", qPrintable(QString(u'"' + texts[k] + u'"')), ms);
            if (ms > f.worst) {
                f.worst = ms;
                f.worstTyped = texts[k];
            }
            if (k == 0)
                f.first = std::max(f.first, ms);
            sum += ms;
            ++keys;
        }
    }
    f.mean = sum / keys;
    return f;
}

}  // namespace

// --typed: only the typed search; --keys: each key's time too.
int main(int argc, char **argv)
{
    bool typedOnly = false, listKeys = false;
    for (int i = 1; i < argc; ++i) {
        typedOnly = typedOnly || std::strcmp(argv[i], "--typed") == 0;
        listKeys = listKeys || std::strcmp(argv[i], "--keys") == 0;
    }
    const int count = 150000;
    const SharedList<VodItem> movies = shareList(makeMovies(count));
    const QList<VodItem> &list = *movies;
    const auto allowAll = [](const QString &) { return true; };

    // Subjects: every 3,001st title, so common first words ("the", "a", "o") are among them.
    QList<VodItem> subjects;
    for (int i = 0; i < count; i += 3001)
        subjects.append(list[i]);
    const double perSubject = double(subjects.size());

    const double baseline = bestSeconds(3, [&] {
        for (const VodItem &v : list)
            sink = sink + v.titleKey.size() + v.id.size();
    });
    const QStringList queries{"ana lima", "azul", "bruno", "x", "Sly Stallone", "noite perdida", "helenacruz"};
    if (typedOnly) {
        const TypedFigures typed = typedSearch(list, queries, listKeys);
        std::printf(
            "  typed search, per key press         worst %.2f ms (\"%s\")   first key worst %.2f ms   mean %.2f ms   %s\n",
            typed.worst, qPrintable(typed.worstTyped), typed.first, typed.mean,
            typed.same ? "same results" : "RESULTS DIFFER");
        std::printf("  search columns taken from the records %.1f ms\n", typed.takeMs);
        return 0;
    }
    const double versionsPlain =
        bestSeconds(3,
                    [&] {
                        for (const VodItem &s : subjects)
                            sink = sink + otherVersions(s, list, movieFields, allowAll, versionsNoLimit).size();
                    }) /
        perSubject;
    // The first call for a list takes its hashes (one walk); each later call computes only the version
    // keys it has not met yet.
    related_detail::listMemo<VodItem>().clear();
    const double versionsFirst = bestSeconds(
        1, [&] { sink = sink + otherVersions(subjects[0], movies, movieFields, allowAll, versionsNoLimit).size(); });
    const double versionsCold =
        bestSeconds(1,
                    [&] {
                        for (const VodItem &s : subjects)
                            sink = sink + otherVersions(s, movies, movieFields, allowAll, versionsNoLimit).size();
                    }) /
        perSubject;
    const double versionsKept =
        bestSeconds(3,
                    [&] {
                        for (const VodItem &s : subjects)
                            sink = sink + otherVersions(s, movies, movieFields, allowAll, versionsNoLimit).size();
                    }) /
        perSubject;
    const double similarPlain =
        bestSeconds(3,
                    [&] {
                        for (const VodItem &s : subjects)
                            sink = sink + similarItems(s, list, movieFields, QSet<QString>{}, CatalogOrder::newest).size();
                    }) /
        perSubject;
    const double similarKept =
        bestSeconds(3,
                    [&] {
                        for (const VodItem &s : subjects)
                            sink = sink + similarItems(s, movies, movieFields, QSet<QString>{}, CatalogOrder::newest).size();
                    }) /
        perSubject;

    const double textRaw = bestSeconds(3,
                                       [&] {
                                           for (const QString &q : queries)
                                               for (const VodItem &v : list)
                                                   sink = sink + matchesCatalogText(q, v.name, v.cast, v.director);
                                       }) /
                           double(queries.size());
    const double textPrepared = bestSeconds(3,
                                            [&] {
                                                for (const QString &q : queries) {
                                                    const CatalogTextQuery query{FoldedQuery(q)};
                                                    for (const VodItem &v : list)
                                                        sink = sink + query.matches(v);
                                                }
                                            }) /
                                double(queries.size());

    // Typing: one search per key press of each query, over the list's search columns, as the query grows
    // and then as it is deleted key by key; each key's median over a few rounds (the machines are noisy),
    // and every result checked against the per-title match.
    const TypedFigures typed = typedSearch(list, queries, listKeys);
    std::printf("%d movies, %lld subjects, %lld queries\n", count, qint64(subjects.size()), qint64(queries.size()));
    std::printf("  walk of keys and ids (baseline)     %12.0f walks/s\n", 1 / baseline);
    std::printf("  otherVersions, plain list           %12.0f calls/s   %6.2fx baseline  %.2f ms\n", 1 / versionsPlain,
                versionsPlain / baseline, versionsPlain * 1e3);
    std::printf("  otherVersions, shared list, 1st     %12.0f calls/s   %6.2fx baseline  %.2f ms\n", 1 / versionsFirst,
                versionsFirst / baseline, versionsFirst * 1e3);
    std::printf("  otherVersions, shared list, new     %12.0f calls/s   %6.2fx baseline  %.2f ms\n", 1 / versionsCold,
                versionsCold / baseline, versionsCold * 1e3);
    std::printf("  otherVersions, shared list, kept    %12.0f calls/s   %6.2fx baseline  %.2f ms\n", 1 / versionsKept,
                versionsKept / baseline, versionsKept * 1e3);
    std::printf("  similarItems, plain list            %12.0f calls/s   %6.2fx baseline  %.2f ms\n", 1 / similarPlain,
                similarPlain / baseline, similarPlain * 1e3);
    std::printf("  similarItems, shared list, kept     %12.0f calls/s   %6.2fx baseline  %.2f ms\n", 1 / similarKept,
                similarKept / baseline, similarKept * 1e3);
    std::printf("  matchesCatalogText (raw texts)      %12.0f calls/s   %6.2fx baseline  %.2f ms per catalog\n",
                count / textRaw, textRaw / baseline, textRaw * 1e3);
    std::printf("  matchesCatalogText (folded fields)  %12.0f calls/s   %6.2fx baseline  %.2f ms per catalog\n",
                count / textPrepared, textPrepared / baseline, textPrepared * 1e3);
    std::printf(
        "  typed search, per key press         worst %.2f ms (\"%s\")   first key worst %.2f ms   mean %.2f ms   %s\n",
        typed.worst, qPrintable(typed.worstTyped), typed.first, typed.mean, typed.same ? "same results" : "RESULTS DIFFER");
    std::printf("  typed search worst key / walk of keys and ids = %.2fx\n", typed.worst / 1e3 / baseline);
    std::printf("  search columns taken from the records %.1f ms\n", typed.takeMs);
    return 0;
}
