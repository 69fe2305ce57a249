// The plausible flavour: the demo account, with believable names, years, credits, episodes and each
// channel's schedule. The draws are made in a fixed order; changing it changes the demo's catalog.
#include "generated_catalog.h"

#include <QSet>

namespace {

// splitmix64: small, fast, and the same sequence on every machine.
class Rng
{
public:
    explicit Rng(quint64 seed) : _s(seed) {}
    quint64 next()
    {
        // The state moves on by a fixed odd step, so it passes through all 2^64 values before it
        // repeats, and any seed will do, zero included. The lines below only scramble a copy of
        // it.
        quint64 z = (_s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // hi must not be below lo: with hi = lo - 1 the divisor would be zero. range(1, 4) gives 1, 2,
    // 3 or 4.
    int range(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }  // inclusive
    // Uses exactly one draw whatever the percentage; 0 never succeeds and 100 always does.
    bool chance(int percent) { return range(1, 100) <= percent; }
    template <typename T>
    const T &pick(const QList<T> &list)
    {
        // The list must not be empty. The reference points into it, so the list has to outlive the
        // result.
        return list[range(0, int(list.size()) - 1)];
    }

private:
    quint64 _s;
};

// Folds two numbers into one seed. Only the first is multiplied, so (1, 2) and (2, 1) give
// different seeds.
quint64 mix(quint64 a, quint64 b)
{
    Rng r(a * 0x100000001b3ull ^ b);
    return r.next();
}

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << s(i);
    return out;
}

// Makes the key used in EPG ids: "Canal Ipê News" becomes "canal.ipe.news". Decomposition splits
// "ê" into "e" and a combining accent, and the accent is dropped because it is neither a letter
// from a to z, a digit nor a space. A run of spaces gives a single dot.
QString asciiKey(const QString &text)
{
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_D).toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
        else if (c == u' ' && !out.endsWith(u'.'))
            out += u'.';
    }
    return out;
}

// A static inside a function is built on the first call, so no list depends on the start-up order
// of other globals. The position and number of entries steer the draws, as in the other word lists
// here.
const QStringList &firstNames()
{
    static const QStringList v = list({"Ana",    "Bruno",   "Carla", "Diego",   "Elisa",   "Fábio",   "Gabriela",
                                       "Heitor", "Isabela", "João",  "Larissa", "Marcos",  "Natália", "Otávio",
                                       "Paula",  "Rafael",  "Sofia", "Tiago",   "Vitória", "Yuri",    "Beatriz",
                                       "Caio",   "Helena",  "Lucas", "Marina",  "Renato"});
    return v;
}

const QStringList &surnames()
{
    static const QStringList v = list({"Almeida",  "Barros",  "Campos",   "Duarte",   "Esteves", "Ferraz",  "Goulart",
                                       "Holanda",  "Lacerda", "Monteiro", "Nogueira", "Pacheco", "Queiroz", "Rezende",
                                       "Siqueira", "Toledo",  "Valente",  "Xavier",   "Moraes",  "Cardoso"});
    return v;
}

QString person(Rng &r) { return r.pick(firstNames()) + u' ' + r.pick(surnames()); }

// Draws again when a name is already in the list, so the names differ and the number of draws
// varies. The lists allow 520 full names; a larger n would never finish, but callers ask for two
// to four.
QString people(Rng &r, int n)
{
    QStringList names;
    while (names.size() < n) {
        const QString p = person(r);
        if (!names.contains(p))
            names << p;
    }
    return names.join(QStringLiteral(", "));
}

struct LiveCategory
{
    const char *id;
    const char *name;
    // Ends the channel names of the category, and so keeps their base names apart from those of
    // other categories.
    const char *suffix;
    // Position in programmeTitles(), so the two tables have to change together. Two categories may
    // share a theme, as "1" and "9" do.
    int theme;
    int archiveDays;
};

const LiveCategory kLiveCats[] = {
    {"1", "Notícias", "News", 0, 3}, {"2", "Esportes", "Esporte", 1, 2}, {"3", "Filmes", "Cine", 2, 0},
    {"4", "Séries", "Séries", 3, 0}, {"5", "Infantil", "Kids", 4, 0},    {"6", "Documentários", "Docs", 5, 1},
    {"7", "Música", "Music", 6, 0},  {"8", "Variedades", "Mix", 7, 1},   {"9", "Internacional", "World", 0, 0},
};

// Each entry is the full set of variants one channel is listed in: picking {"HD", "SD"} makes two
// streams of the same channel.
const QList<QStringList> &qualityPatterns()
{
    static const QList<QStringList> v{list({"FHD", "HD", "SD"}),
                                      list({"HD", "SD"}),
                                      list({"FHD", "HD"}),
                                      list({"4K", "FHD", "HD"}),
                                      list({"HD"}),
                                      list({"FHD", "HD", "HD ALT"}),
                                      list({"HD", "HD²"}),
                                      list({"FHD H265", "FHD", "HD"})};
    return v;
}

// The outer position is the theme number from kLiveCats, 0 to 7, so a new theme belongs at the
// end; one put in the middle would give later categories the wrong titles.
const QList<QStringList> &programmeTitles()
{
    static const QList<QStringList> v{
        list({"Jornal da Manhã", "Edição do Meio-Dia", "Boletim Econômico", "Mundo Agora", "Jornal da Noite",
              "Entrevista da Semana", "Previsão e Trânsito"}),
        list({"Esporte Total", "Mesa Redonda", "Futebol ao Vivo", "Gols da Rodada", "Vôlei: Final", "Resenha Esportiva",
              "Automobilismo"}),
        list({"Sessão da Tarde", "Cine Clássico", "Grande Estreia", "Cinema Nacional", "Madrugada de Filmes"}),
        list({"Maratona de Séries", "Temporada Completa", "Episódio Inédito", "Reprise Especial"}),
        list({"Desenhos da Manhã", "Aventuras no Quintal", "Hora do Recreio", "Turma da Floresta", "Contos de Ninar"}),
        list({"Planeta Selvagem", "Grandes Construções", "História Oculta", "Oceanos", "Ciência Hoje"}),
        list({"Top 20", "Clipes Clássicos", "Ao Vivo no Estúdio", "Noite Acústica", "Sucessos da Semana"}),
        list({"Programa de Auditório", "Culinária em Casa", "Casa e Decoração", "Conversa Noturna", "Viagem pelo Brasil"}),
    };
    return v;
}

// Phrases that fit after a noun of either gender, so titles and series names can share them
// without agreement.
const QStringList &placesList()
{
    static const QStringList v = list({"do Norte", "de Cristal", "de Fogo", "do Deserto", "de Vidro", "do Vale", "das Águas",
                                       "sem Fim", "da Meia-Noite", "do Amanhã", "de Prata", "da Serra"});
    return v;
}

// Picks one of seven sentence shapes, then its words. Masculine and feminine words sit in separate
// lists so that article, noun and adjective agree. The lists allow 1,219 different titles, well
// above the 480 that the catalog can reserve at most, which is why the callers' loops that redraw
// a taken title come to an end.
QString titleFrom(Rng &r)
{
    static const QStringList nounM = list({"Horizonte", "Segredo", "Caminho", "Silêncio", "Inverno", "Farol", "Labirinto",
                                           "Destino", "Reino", "Código", "Império", "Guardião", "Voo", "Jogo", "Retrato",
                                           "Eco", "Pacto", "Refúgio"});
    static const QStringList nounF = list({"Cidade", "Noite", "Estrada", "Ilha", "Fronteira", "Promessa", "Tempestade",
                                           "Memória", "Viagem", "Casa", "Chama", "Sombra", "Maré", "Lenda", "Herança",
                                           "Fuga", "Travessia"});
    static const QStringList adjM = list({"Perdido", "Proibido", "Invisível", "Eterno", "Silencioso", "Esquecido", "Dourado",
                                          "Final", "Secreto", "Selvagem", "Distante"});
    static const QStringList adjF = list({"Perdida", "Proibida", "Invisível", "Eterna", "Silenciosa", "Esquecida", "Dourada",
                                          "Final", "Secreta", "Selvagem", "Distante"});
    const QStringList &places = placesList();
    switch (r.range(0, 6)) {
    case 0: return QStringLiteral("O ") + r.pick(nounM) + u' ' + r.pick(adjM);
    case 1: return QStringLiteral("A ") + r.pick(nounF) + u' ' + r.pick(adjF);
    case 2: return QStringLiteral("O ") + r.pick(nounM) + u' ' + r.pick(places);
    case 3: return QStringLiteral("A ") + r.pick(nounF) + u' ' + r.pick(places);
    case 4: return r.pick(nounF) + u' ' + r.pick(places);
    case 5: return QStringLiteral("Os Guardiões ") + r.pick(places);
    default: return r.pick(nounM) + u' ' + r.pick(adjM);
    }
}

// The hero comes in as an argument, so the caller's draw for it is made before the two here.
QString plotFrom(Rng &r, const QString &hero)
{
    static const QStringList goals = list({"encontrar o irmão desaparecido", "provar a própria inocência",
                                           "salvar a cidade de um apagão", "atravessar o país em três dias",
                                           "desvendar uma carta antiga", "reunir a banda pela última vez",
                                           "proteger uma testemunha", "recuperar a fazenda da família"});
    static const QStringList threats = list({"o prazo acabe", "a tempestade chegue", "o segredo venha à tona",
                                             "os rivais descubram o plano", "a última balsa parta", "seja tarde demais"});
    return hero + QStringLiteral(" precisa ") + r.pick(goals) + QStringLiteral(" antes que ") + r.pick(threats) + u'.';
}

}  // namespace

// Fills the lists in the order channels, movies, series, adult movies, from one generator. nowSecs
// goes only into the movies' added times and no draw depends on it, so another start time gives
// the same titles, ids and episodes.
GeneratedCatalog GeneratedCatalog::plausible(qint64 nowSecs)
{
    GeneratedCatalog out;
    // A static method has no object of its own, so these references let the code below use the
    // member names for the catalog being built.
    auto &_liveCats = out._liveCats;
    auto &_vodCats = out._vodCats;
    auto &_seriesCats = out._seriesCats;
    auto &_channels = out._channels;
    auto &_movies = out._movies;
    auto &_series = out._series;
    // A fixed seed, so a draw added or removed anywhere below changes what follows it.
    Rng r(20240611);

    // Live channels: twelve in each category, each in one to three qualities.
    static const QStringList prefixes = list({"Rede", "Canal", "TV", "Sinal"});
    static const QStringList placesLive = list({"Aurora",    "Horizonte", "Litoral", "Serra",     "Planalto",
                                                "Cerrado",   "Atlântico", "Pampa",   "Sertão",    "Vale",
                                                "Capital",   "Estrela",   "Farol",   "Mirante",   "Ipê",
                                                "Jacarandá", "Boreal",    "Prisma",  "Nova Onda", "Maré Alta"});
    int streamId = 1;
    for (const LiveCategory &cat : kLiveCats) {
        _liveCats.append({s(cat.id), s(cat.name)});
        // A fresh copy for each category. takeAt removes the place it returns, so the twelve
        // channels get twelve different places out of twenty, and the base names stay unique.
        QStringList places = placesLive;
        for (int i = 0; i < 12; ++i) {
            const QString place = places.takeAt(r.range(0, int(places.size()) - 1));
            const QString base = r.pick(prefixes) + u' ' + place + u' ' + s(cat.suffix);
            const QStringList &tags = r.pick(qualityPatterns());
            for (const QString &tag : tags) {
                GenChannel c;
                // Counts on through the categories, so each variant has its own stream id.
                c.id = QString::number(streamId++);
                c.name = base + u' ' + tag;
                c.categoryId = s(cat.id);
                // Made from the name without the quality tag, so the FHD, HD and SD variants of a
                // channel share one EPG id.
                c.epgId = asciiKey(base) + QStringLiteral(".br");
                c.archiveDays = cat.archiveDays;
                c.theme = cat.theme;
                c.added = 1700000000;
                _channels.append(c);
            }
        }
    }

    // Movies: fifty in each category, newest added first.
    static const char *const vodCats[][2] = {
        {"101", "Ação"},     {"102", "Aventura"}, {"103", "Comédia"}, {"104", "Drama"}, {"105", "Ficção científica"},
        {"106", "Suspense"}, {"107", "Animação"}, {"108", "Romance"}};
    // The four id counters start at 1, 1001, 5001 and 20001, and the loop sizes keep their ranges
    // apart. Movies and episodes must not collide, since extensionOf finds both by id alone.
    int movieId = 1001;
    // Titles taken so far, shared by movies, series and the adult category, so that none of them
    // reuses another's title.
    QSet<QString> usedTitles;
    for (const auto &cat : vodCats) {
        _vodCats.append({s(cat[0]), s(cat[1])});
        for (int i = 0; i < 50; ++i) {
            QString title = titleFrom(r);
            // The first three new tries are used as drawn; from the fourth on a number is added,
            // starting with " 5", which makes another clash less likely.
            for (int n = 2; usedTitles.contains(title); ++n)
                title = titleFrom(r) + (n > 4 ? u' ' + QString::number(n) : QString());
            // The bare title is stored, before a year or a version tag, so two movies can't differ
            // by those alone.
            usedTitles.insert(title);
            GenMovie m;
            m.id = QString::number(movieId++);
            m.year = r.chance(70) ? r.range(2008, 2024) : r.range(1978, 2007);
            // Some servers put the year into the name; a few carry a version tag.
            m.name = r.chance(15) ? title + QStringLiteral(" (%1)").arg(m.year) : title;
            m.categoryId = s(cat[0]);
            m.minutes = r.range(82, 158);
            m.cast = people(r, 3);
            m.director = person(r);
            m.plot = plotFrom(r, r.pick(firstNames()));
            m.genre = s(cat[1]);
            // 5.5 to 8.9 in tenths. A draw of 73 gives the text "7.3" and the number 3.65; 80
            // gives "8.0" and 4.
            const double rating = r.range(55, 89) / 10.0;
            m.rating = GenWire::text(QString::number(rating, 'f', 1));
            m.rating5 = GenWire::number(QString::number(rating / 2));
            m.actors = m.cast;
            m.releaseDate = QStringLiteral("%1-05-17").arg(m.year);
            m.extension = r.chance(85) ? QStringLiteral("mp4") : QStringLiteral("mkv");
            _movies.append(m);
            // About six movies in a hundred get a second row with the next id. It is copied after
            // the first is complete, so credits, year and plot match; it is named from the bare
            // title, so "O Farol Eterno (2015)" is followed by "O Farol Eterno 4K".
            if (r.chance(6)) {
                GenMovie v = m;
                v.id = QString::number(movieId++);
                v.name = title + QStringLiteral(" 4K");
                v.extension = QStringLiteral("mkv");
                _movies.append(v);
            }
        }
    }
    // Needs the final count, so it runs after the loops. Times rise by seven hours per row: the
    // last movie lands 30 days and 7 hours before nowSecs, and the first is the oldest.
    for (qsizetype i = 0; i < _movies.size(); ++i)
        _movies[i].added = nowSecs - 86400 * 30 - qint64(_movies.size() - i) * 7 * 3600;

    // Series: twelve in each category, one to four seasons.
    static const char *const seriesCats[][2] = {{"201", "Drama"},        {"202", "Comédia"},
                                                {"203", "Policial"},     {"204", "Ficção científica"},
                                                {"205", "Documentário"}, {"206", "Infantil"}};
    static const QStringList episodeTitles = list({"Piloto", "O Retorno", "Ponto de Partida", "Linhas Cruzadas", "A Escolha",
                                                   "Maré Baixa", "Sinais", "O Outro Lado", "Sem Saída", "Depois da Chuva",
                                                   "Velhos Amigos", "O Acordo"});
    // The positions matter: the tests below give entry 1 a number and entry 2 a surname, and the
    // others a place.
    static const QStringList seriesForms = list({"Crônicas", "Distrito", "Família", "Plantão", "Expresso"});
    int seriesId = 5001;
    int episodeId = 20001;
    for (const auto &cat : seriesCats) {
        _seriesCats.append({s(cat[0]), s(cat[1])});
        for (int i = 0; i < 12; ++i) {
            GenSeries sr;
            sr.id = QString::number(seriesId++);
            // Draws 5 and 6 lie past the end of seriesForms and fall through to an ordinary title,
            // two series in seven on average.
            const int form = r.range(0, 6);
            if (form == 1)
                sr.name = seriesForms[form] + u' ' + QString::number(r.range(3, 99));
            else if (form == 2)
                sr.name = seriesForms[form] + u' ' + r.pick(surnames());
            else if (form < int(seriesForms.size()))
                sr.name = seriesForms[form] + u' ' + r.pick(placesList());
            else
                sr.name = titleFrom(r);
            // A clash gives up the chosen form and takes an ordinary title, as the few forms would
            // soon clash again.
            while (usedTitles.contains(sr.name))
                sr.name = titleFrom(r);
            usedTitles.insert(sr.name);
            sr.categoryId = s(cat[0]);
            sr.year = r.range(2005, 2024);
            sr.plot = plotFrom(r, r.pick(firstNames()));
            sr.cast = people(r, 4);
            sr.director = person(r);
            sr.genre = s(cat[1]);
            sr.releaseDate = QStringLiteral("%1-03-01").arg(sr.year);
            sr.rating = QStringLiteral("7.5");
            sr.runTime = QStringLiteral("50");
            const int seasons = r.range(1, 4);
            for (int season = 1; season <= seasons; ++season) {
                const int count = r.range(6, 10);
                for (int e = 1; e <= count; ++e) {
                    GenEpisode ep;
                    // Runs on across seasons and series, so an episode id alone identifies the
                    // episode.
                    ep.id = QString::number(episodeId++);
                    ep.season = season;
                    ep.number = e;
                    // The very first episode is fixed and uses no draw. The others pick freely, so
                    // titles can repeat within a series.
                    ep.title = e == 1 && season == 1 ? episodeTitles.first() : r.pick(episodeTitles);
                    // Whole minutes, from 2400 to 3480 seconds.
                    ep.seconds = r.range(40, 58) * 60;
                    sr.episodes.append(ep);
                }
            }
            _series.append(sr);
        }
    }
    // Counted from a fixed time and not from nowSecs, so these dates are the same on every run;
    // later series are newer by an hour each.
    for (qsizetype i = 0; i < _series.size(); ++i)
        _series[i].lastModified = 1700000000 + (i + 1) * 3600;

    // An adult movie category, as real accounts have one, behind the parental PIN. Drawn last, so that
    // the rest of the catalog stays as it was.
    _vodCats.append({QStringLiteral("109"), s("Adultos")});
    for (int i = 0; i < 8; ++i) {
        QString title = titleFrom(r);
        while (usedTitles.contains(title))
            title = titleFrom(r);
        usedTitles.insert(title);
        GenMovie m;
        m.id = QString::number(movieId++);
        m.name = title;
        m.categoryId = QStringLiteral("109");
        m.year = r.range(2008, 2024);
        m.minutes = r.range(82, 120);
        m.cast = people(r, 2);
        m.actors = m.cast;
        m.director = person(r);
        m.plot = plotFrom(r, r.pick(firstNames()));
        m.genre = s("Adultos");
        m.rating = GenWire::text(QStringLiteral("6.0"));
        m.rating5 = GenWire::number(QStringLiteral("3"));
        m.releaseDate = QStringLiteral("%1-05-17").arg(m.year);
        // Set here because the pass over the other movies has already run. The first is 60 days
        // old and each next one an hour older.
        m.added = nowSecs - 86400 * 60 - qint64(i) * 3600;
        _movies.append(m);
    }
    // Comes after the last append, because the index tables hold positions in the finished lists.
    out._index();
    return out;
}

// Returns the programmes that overlap the span from "from" up to "to", in order of time and uncut,
// so the first may begin before it and the last may end after it. Two calls with overlapping spans
// agree on the programmes they share, because nothing in a schedule depends on the span.
QList<GeneratedCatalog::Programme> GeneratedCatalog::_programmes(const GenChannel &c, qint64 from, qint64 to) const
{
    // Each day's schedule is made from the channel and the day alone, in half-hour steps.
    QList<Programme> out;
    // The remainder keeps a theme past the end of the table within it.
    const QStringList &titles = programmeTitles()[c.theme % programmeTitles().size()];
    // Division rounds towards zero, so a time of -1 would land in day 0; the correction moves it
    // to day -1. For an exact negative multiple it starts one day early, and the overlap test
    // below drops that day's programmes.
    for (qint64 day = from / 86400 - (from < 0 ? 1 : 0); day * 86400 < to; ++day) {
        // A new generator per day lets any day be made without the ones before it. Days are
        // counted in UTC from the epoch.
        Rng r(mix(c.id.toULongLong(), quint64(day)));
        qint64 t = day * 86400;
        const qint64 end = t + 86400;
        while (t < end) {
            // Half an hour to two hours, cut at midnight so that the next day starts on its
            // boundary: at 23:00 a draw of 4 gives one hour instead of two.
            const qint64 len = std::min<qint64>(qint64(r.range(1, 4)) * 1800, end - t);
            Programme p;
            p.start = t;
            p.stop = t + len;
            p.title = r.pick(titles);
            // Title and description are drawn before the overlap test, even for programmes that
            // are then dropped; otherwise the span asked for would change the rest of the day.
            p.description = p.title + QStringLiteral(": ") + plotFrom(r, r.pick(firstNames()));
            // Both comparisons are strict, so a programme that ends exactly at "from" or starts
            // exactly at "to" is left out.
            if (p.stop > from && p.start < to)
                out.append(p);
            t += len;
        }
    }
    return out;
}
