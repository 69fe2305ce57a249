#include "demo_catalog.h"
#include "demo_art.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

namespace {
JsonArray backdropList(const QString &url)
{
    return url.isEmpty() ? JsonArray{} : JsonArray{JsonValue(url)};
}
} // namespace

namespace {

// splitmix64: small, fast, and the same sequence on every machine.
class Rng
{
public:
    explicit Rng(quint64 seed) : _s(seed) {}
    quint64 next()
    {
        quint64 z = (_s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }  // inclusive
    bool chance(int percent) { return range(1, 100) <= percent; }
    template<typename T>
    const T &pick(const QList<T> &list) { return list[range(0, int(list.size()) - 1)]; }

private:
    quint64 _s;
};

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

QString b64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

QString wall(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString hhmm(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

const QStringList &firstNames()
{
    static const QStringList v = list({"Ana", "Bruno", "Carla", "Diego", "Elisa", "Fábio", "Gabriela", "Heitor",
                                       "Isabela", "João", "Larissa", "Marcos", "Natália", "Otávio", "Paula",
                                       "Rafael", "Sofia", "Tiago", "Vitória", "Yuri", "Beatriz", "Caio", "Helena",
                                       "Lucas", "Marina", "Renato"});
    return v;
}

const QStringList &surnames()
{
    static const QStringList v = list({"Almeida", "Barros", "Campos", "Duarte", "Esteves", "Ferraz", "Goulart",
                                       "Holanda", "Lacerda", "Monteiro", "Nogueira", "Pacheco", "Queiroz",
                                       "Rezende", "Siqueira", "Toledo", "Valente", "Xavier", "Moraes", "Cardoso"});
    return v;
}

QString person(Rng &r) { return r.pick(firstNames()) + u' ' + r.pick(surnames()); }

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
    const char *suffix;
    int theme;
    int archiveDays;
};

const LiveCategory kLiveCats[] = {
    {"1", "Notícias", "News", 0, 3},      {"2", "Esportes", "Esporte", 1, 2}, {"3", "Filmes", "Cine", 2, 0},
    {"4", "Séries", "Séries", 3, 0},      {"5", "Infantil", "Kids", 4, 0},    {"6", "Documentários", "Docs", 5, 1},
    {"7", "Música", "Music", 6, 0},       {"8", "Variedades", "Mix", 7, 1},   {"9", "Internacional", "World", 0, 0},
};

const QList<QStringList> &qualityPatterns()
{
    static const QList<QStringList> v{list({"FHD", "HD", "SD"}), list({"HD", "SD"}), list({"FHD", "HD"}),
                                      list({"4K", "FHD", "HD"}), list({"HD"}), list({"FHD", "HD", "HD ALT"}),
                                      list({"HD", "HD²"}), list({"FHD H265", "FHD", "HD"})};
    return v;
}

const QList<QStringList> &programmeTitles()
{
    static const QList<QStringList> v{
        list({"Jornal da Manhã", "Edição do Meio-Dia", "Boletim Econômico", "Mundo Agora", "Jornal da Noite",
              "Entrevista da Semana", "Previsão e Trânsito"}),
        list({"Esporte Total", "Mesa Redonda", "Futebol ao Vivo", "Gols da Rodada", "Vôlei: Final",
              "Resenha Esportiva", "Automobilismo"}),
        list({"Sessão da Tarde", "Cine Clássico", "Grande Estreia", "Cinema Nacional", "Madrugada de Filmes"}),
        list({"Maratona de Séries", "Temporada Completa", "Episódio Inédito", "Reprise Especial"}),
        list({"Desenhos da Manhã", "Aventuras no Quintal", "Hora do Recreio", "Turma da Floresta", "Contos de Ninar"}),
        list({"Planeta Selvagem", "Grandes Construções", "História Oculta", "Oceanos", "Ciência Hoje"}),
        list({"Top 20", "Clipes Clássicos", "Ao Vivo no Estúdio", "Noite Acústica", "Sucessos da Semana"}),
        list({"Programa de Auditório", "Culinária em Casa", "Casa e Decoração", "Conversa Noturna",
              "Viagem pelo Brasil"}),
    };
    return v;
}

const QStringList &placesList()
{
    static const QStringList v = list({"do Norte", "de Cristal", "de Fogo", "do Deserto", "de Vidro", "do Vale",
                                       "das Águas", "sem Fim", "da Meia-Noite", "do Amanhã", "de Prata",
                                       "da Serra"});
    return v;
}

QString titleFrom(Rng &r)
{
    static const QStringList nounM = list({"Horizonte", "Segredo", "Caminho", "Silêncio", "Inverno", "Farol",
                                           "Labirinto", "Destino", "Reino", "Código", "Império", "Guardião", "Voo",
                                           "Jogo", "Retrato", "Eco", "Pacto", "Refúgio"});
    static const QStringList nounF = list({"Cidade", "Noite", "Estrada", "Ilha", "Fronteira", "Promessa",
                                           "Tempestade", "Memória", "Viagem", "Casa", "Chama", "Sombra", "Maré",
                                           "Lenda", "Herança", "Fuga", "Travessia"});
    static const QStringList adjM = list({"Perdido", "Proibido", "Invisível", "Eterno", "Silencioso", "Esquecido",
                                          "Dourado", "Final", "Secreto", "Selvagem", "Distante"});
    static const QStringList adjF = list({"Perdida", "Proibida", "Invisível", "Eterna", "Silenciosa", "Esquecida",
                                          "Dourada", "Final", "Secreta", "Selvagem", "Distante"});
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

QString plotFrom(Rng &r, const QString &hero)
{
    static const QStringList goals = list({"encontrar o irmão desaparecido", "provar a própria inocência",
                                           "salvar a cidade de um apagão", "atravessar o país em três dias",
                                           "desvendar uma carta antiga", "reunir a banda pela última vez",
                                           "proteger uma testemunha", "recuperar a fazenda da família"});
    static const QStringList threats = list({"o prazo acabe", "a tempestade chegue", "o segredo venha à tona",
                                             "os rivais descubram o plano", "a última balsa parta",
                                             "seja tarde demais"});
    return hero + QStringLiteral(" precisa ") + r.pick(goals) + QStringLiteral(" antes que ") + r.pick(threats)
           + u'.';
}

} // namespace

DemoCatalog::DemoCatalog(qint64 nowSecs)
{
    Rng r(20240611);

    // Live channels: twelve in each category, each in one to three qualities.
    static const QStringList prefixes = list({"Rede", "Canal", "TV", "Sinal"});
    static const QStringList placesLive = list({"Aurora", "Horizonte", "Litoral", "Serra", "Planalto", "Cerrado",
                                                "Atlântico", "Pampa", "Sertão", "Vale", "Capital", "Estrela",
                                                "Farol", "Mirante", "Ipê", "Jacarandá", "Boreal", "Prisma",
                                                "Nova Onda", "Maré Alta"});
    int streamId = 1;
    for (const LiveCategory &cat : kLiveCats) {
        _liveCats.append({s(cat.id), s(cat.name)});
        QStringList places = placesLive;
        for (int i = 0; i < 12; ++i) {
            const QString place = places.takeAt(r.range(0, int(places.size()) - 1));
            const QString base = r.pick(prefixes) + u' ' + place + u' ' + s(cat.suffix);
            const QStringList &tags = r.pick(qualityPatterns());
            for (const QString &tag : tags) {
                DemoChannel c;
                c.id = QString::number(streamId++);
                c.name = base + u' ' + tag;
                c.categoryId = s(cat.id);
                c.epgId = asciiKey(base) + QStringLiteral(".br");
                c.archiveDays = cat.archiveDays;
                c.theme = cat.theme;
                _channelIndex.insert(c.id, _channels.size());
                _channels.append(c);
            }
        }
    }

    // Movies: fifty in each category, newest added first.
    static const char *const vodCats[][2] = {{"101", "Ação"},    {"102", "Aventura"}, {"103", "Comédia"},
                                             {"104", "Drama"},   {"105", "Ficção científica"},
                                             {"106", "Suspense"}, {"107", "Animação"}, {"108", "Romance"}};
    int movieId = 1001;
    QSet<QString> usedTitles;
    for (const auto &cat : vodCats) {
        _vodCats.append({s(cat[0]), s(cat[1])});
        for (int i = 0; i < 50; ++i) {
            QString title = titleFrom(r);
            for (int n = 2; usedTitles.contains(title); ++n)
                title = titleFrom(r) + (n > 4 ? u' ' + QString::number(n) : QString());
            usedTitles.insert(title);
            DemoMovie m;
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
            m.rating = QString::number(r.range(55, 89) / 10.0, 'f', 1);
            _movieIndex.insert(m.id, _movies.size());
            _extensions.insert(m.id, r.chance(85) ? QStringLiteral("mp4") : QStringLiteral("mkv"));
            _movies.append(m);
            if (r.chance(6)) {
                DemoMovie v = m;
                v.id = QString::number(movieId++);
                v.name = title + QStringLiteral(" 4K");
                _movieIndex.insert(v.id, _movies.size());
                _extensions.insert(v.id, QStringLiteral("mkv"));
                _movies.append(v);
            }
        }
    }
    for (qsizetype i = 0; i < _movies.size(); ++i)
        _movies[i].added = nowSecs - 86400 * 30 - qint64(_movies.size() - i) * 7 * 3600;

    // Series: twelve in each category, one to four seasons.
    static const char *const seriesCats[][2] = {{"201", "Drama"},   {"202", "Comédia"},      {"203", "Policial"},
                                                {"204", "Ficção científica"}, {"205", "Documentário"},
                                                {"206", "Infantil"}};
    static const QStringList episodeTitles = list({"Piloto", "O Retorno", "Ponto de Partida", "Linhas Cruzadas",
                                                   "A Escolha", "Maré Baixa", "Sinais", "O Outro Lado",
                                                   "Sem Saída", "Depois da Chuva", "Velhos Amigos", "O Acordo"});
    static const QStringList seriesForms = list({"Crônicas", "Distrito", "Família", "Plantão", "Expresso"});
    int seriesId = 5001;
    int episodeId = 20001;
    for (const auto &cat : seriesCats) {
        _seriesCats.append({s(cat[0]), s(cat[1])});
        for (int i = 0; i < 12; ++i) {
            DemoSeries sr;
            sr.id = QString::number(seriesId++);
            const int form = r.range(0, 6);
            if (form == 1)
                sr.name = seriesForms[form] + u' ' + QString::number(r.range(3, 99));
            else if (form == 2)
                sr.name = seriesForms[form] + u' ' + r.pick(surnames());
            else if (form < int(seriesForms.size()))
                sr.name = seriesForms[form] + u' ' + r.pick(placesList());
            else
                sr.name = titleFrom(r);
            while (usedTitles.contains(sr.name))
                sr.name = titleFrom(r);
            usedTitles.insert(sr.name);
            sr.categoryId = s(cat[0]);
            sr.year = r.range(2005, 2024);
            sr.plot = plotFrom(r, r.pick(firstNames()));
            sr.cast = people(r, 4);
            sr.director = person(r);
            sr.genre = s(cat[1]);
            const int seasons = r.range(1, 4);
            for (int season = 1; season <= seasons; ++season) {
                const int count = r.range(6, 10);
                for (int e = 1; e <= count; ++e) {
                    DemoEpisode ep;
                    ep.id = QString::number(episodeId++);
                    ep.season = season;
                    ep.number = e;
                    ep.title = e == 1 && season == 1 ? episodeTitles.first() : r.pick(episodeTitles);
                    ep.seconds = r.range(40, 58) * 60;
                    _extensions.insert(ep.id, QStringLiteral("mp4"));
                    sr.episodes.append(ep);
                }
            }
            _seriesIndex.insert(sr.id, _series.size());
            _series.append(sr);
        }
    }
}

std::optional<QByteArray> DemoCatalog::part(const QString &action, const QString &categoryId) const
{
    auto cats = [](const QList<std::pair<QString, QString>> &list) {
        JsonArray out;
        for (const auto &[id, name] : list)
            out.append(JsonObject{{QStringLiteral("category_id"), id},
                                  {QStringLiteral("category_name"), name},
                                  {QStringLiteral("parent_id"), 0}});
        return JsonValue(out).toJson();
    };
    const auto wanted = [&categoryId](const QString &id) { return categoryId.isEmpty() || categoryId == id; };

    if (action == QLatin1String("get_live_categories"))
        return cats(_liveCats);
    if (action == QLatin1String("get_vod_categories"))
        return cats(_vodCats);
    if (action == QLatin1String("get_series_categories"))
        return cats(_seriesCats);
    if (action == QLatin1String("get_live_streams")) {
        JsonArray out;
        int num = 0;
        for (const DemoChannel &c : _channels) {
            ++num;
            if (!wanted(c.categoryId))
                continue;
            out.append(JsonObject{{QStringLiteral("num"), num},
                                  {QStringLiteral("name"), c.name},
                                  {QStringLiteral("stream_type"), QStringLiteral("live")},
                                  {QStringLiteral("stream_id"), c.id.toLongLong()},
                                  {QStringLiteral("stream_icon"), artUrl(int(ArtKind::logo), c.id)},
                                  {QStringLiteral("epg_channel_id"), c.epgId},
                                  {QStringLiteral("added"), QStringLiteral("1700000000")},
                                  {QStringLiteral("category_id"), c.categoryId},
                                  {QStringLiteral("custom_sid"), QString()},
                                  {QStringLiteral("tv_archive"), c.archiveDays > 0 ? 1 : 0},
                                  {QStringLiteral("direct_source"), QString()},
                                  {QStringLiteral("tv_archive_duration"), c.archiveDays}});
        }
        return JsonValue(out).toJson();
    }
    if (action == QLatin1String("get_vod_streams")) {
        JsonArray out;
        int num = 0;
        for (const DemoMovie &m : _movies) {
            ++num;
            if (!wanted(m.categoryId))
                continue;
            out.append(JsonObject{{QStringLiteral("num"), num},
                                  {QStringLiteral("name"), m.name},
                                  {QStringLiteral("stream_type"), QStringLiteral("movie")},
                                  {QStringLiteral("stream_id"), m.id.toLongLong()},
                                  {QStringLiteral("stream_icon"), artUrl(int(ArtKind::poster), m.id)},
                                  {QStringLiteral("rating"), m.rating},
                                  {QStringLiteral("rating_5based"), m.rating.toDouble() / 2},
                                  {QStringLiteral("added"), QString::number(m.added)},
                                  {QStringLiteral("category_id"), m.categoryId},
                                  {QStringLiteral("container_extension"), _extensions.value(m.id)},
                                  {QStringLiteral("custom_sid"), QString()},
                                  {QStringLiteral("direct_source"), QString()},
                                  {QStringLiteral("year"), QString::number(m.year)},
                                  {QStringLiteral("cast"), m.cast},
                                  {QStringLiteral("director"), m.director}});
        }
        return JsonValue(out).toJson();
    }
    if (action == QLatin1String("get_series")) {
        JsonArray out;
        int num = 0;
        for (const DemoSeries &sr : _series) {
            ++num;
            if (!wanted(sr.categoryId))
                continue;
            out.append(JsonObject{{QStringLiteral("num"), num},
                                  {QStringLiteral("name"), sr.name},
                                  {QStringLiteral("series_id"), sr.id.toLongLong()},
                                  {QStringLiteral("cover"), artUrl(int(ArtKind::poster), sr.id)},
                                  {QStringLiteral("plot"), sr.plot},
                                  {QStringLiteral("cast"), sr.cast},
                                  {QStringLiteral("director"), sr.director},
                                  {QStringLiteral("genre"), sr.genre},
                                  {QStringLiteral("releaseDate"), QStringLiteral("%1-03-01").arg(sr.year)},
                                  {QStringLiteral("last_modified"), QString::number(1700000000 + num * 3600)},
                                  {QStringLiteral("rating"), QStringLiteral("7.5")},
                                  {QStringLiteral("backdrop_path"), backdropList(artUrl(int(ArtKind::backdrop), sr.id))},
                                  {QStringLiteral("episode_run_time"), QStringLiteral("50")},
                                  {QStringLiteral("category_id"), sr.categoryId}});
        }
        return JsonValue(out).toJson();
    }
    return std::nullopt;
}

QString DemoCatalog::artUrl(int kind, const QString &id) const
{
    if (_artBase.isEmpty() || artFate(ArtKind(kind), id) == ArtFate::absent)
        return {};
    return _artBase + u'/' + artKindName(ArtKind(kind)) + u'/' + id + QStringLiteral(".png");
}

QByteArray DemoCatalog::vodInfo(const QString &id) const
{
    const auto it = _movieIndex.constFind(id);
    if (it == _movieIndex.cend())
        return QByteArrayLiteral("[]");
    const DemoMovie &m = _movies[*it];
    const int secs = m.minutes * 60;
    JsonObject info{{QStringLiteral("name"), m.name},
                    {QStringLiteral("o_name"), m.name},
                    {QStringLiteral("cover_big"), artUrl(int(ArtKind::poster), m.id)},
                    {QStringLiteral("movie_image"), artUrl(int(ArtKind::poster), m.id)},
                    {QStringLiteral("releasedate"), QStringLiteral("%1-05-17").arg(m.year)},
                    {QStringLiteral("youtube_trailer"), QString()},
                    {QStringLiteral("director"), m.director},
                    {QStringLiteral("actors"), m.cast},
                    {QStringLiteral("cast"), m.cast},
                    {QStringLiteral("description"), m.plot},
                    {QStringLiteral("plot"), m.plot},
                    {QStringLiteral("age"), QStringLiteral("12")},
                    {QStringLiteral("country"), QStringLiteral("Brasil")},
                    {QStringLiteral("genre"), m.genre},
                    {QStringLiteral("backdrop_path"), backdropList(artUrl(int(ArtKind::backdrop), m.id))},
                    {QStringLiteral("duration_secs"), secs},
                    {QStringLiteral("duration"), hhmm(secs)},
                    {QStringLiteral("rating"), m.rating}};
    JsonObject data{{QStringLiteral("stream_id"), m.id.toLongLong()},
                    {QStringLiteral("name"), m.name},
                    {QStringLiteral("added"), QString::number(m.added)},
                    {QStringLiteral("category_id"), m.categoryId},
                    {QStringLiteral("container_extension"), _extensions.value(m.id)},
                    {QStringLiteral("custom_sid"), QString()},
                    {QStringLiteral("direct_source"), QString()}};
    return JsonValue(JsonObject{{QStringLiteral("info"), info}, {QStringLiteral("movie_data"), data}}).toJson();
}

QByteArray DemoCatalog::seriesInfo(const QString &id) const
{
    const auto it = _seriesIndex.constFind(id);
    if (it == _seriesIndex.cend())
        return QByteArrayLiteral("[]");
    const DemoSeries &sr = _series[*it];
    JsonArray seasons;
    JsonObject episodes;
    QList<std::pair<QString, JsonValue>> bySeason;
    int current = 0;
    JsonArray list;
    auto flush = [&] {
        if (current > 0) {
            bySeason.append({QString::number(current), JsonValue(list)});
            seasons.append(JsonObject{{QStringLiteral("season_number"), current},
                                      {QStringLiteral("name"), QStringLiteral("Temporada %1").arg(current)},
                                      {QStringLiteral("episode_count"), int(list.size())},
                                      {QStringLiteral("cover"), QString()}});
        }
        list.clear();
    };
    for (const DemoEpisode &e : sr.episodes) {
        if (e.season != current) {
            flush();
            current = e.season;
        }
        list.append(JsonObject{
            {QStringLiteral("id"), e.id},
            {QStringLiteral("episode_num"), e.number},
            {QStringLiteral("title"), QStringLiteral("%1 - S%2E%3 - %4")
                                          .arg(sr.name)
                                          .arg(e.season, 2, 10, QLatin1Char('0'))
                                          .arg(e.number, 2, 10, QLatin1Char('0'))
                                          .arg(e.title)},
            {QStringLiteral("container_extension"), _extensions.value(e.id)},
            {QStringLiteral("season"), e.season},
            {QStringLiteral("info"), JsonObject{{QStringLiteral("plot"), sr.plot},
                                                {QStringLiteral("duration_secs"), e.seconds},
                                                {QStringLiteral("duration"), hhmm(e.seconds)},
                                                {QStringLiteral("movie_image"), QString()}}}});
    }
    flush();
    JsonObject info{{QStringLiteral("name"), sr.name},
                    {QStringLiteral("cover"), artUrl(int(ArtKind::poster), sr.id)},
                    {QStringLiteral("plot"), sr.plot},
                    {QStringLiteral("cast"), sr.cast},
                    {QStringLiteral("director"), sr.director},
                    {QStringLiteral("genre"), sr.genre},
                    {QStringLiteral("releaseDate"), QStringLiteral("%1-03-01").arg(sr.year)},
                    {QStringLiteral("rating"), QStringLiteral("7.5")},
                    {QStringLiteral("backdrop_path"), backdropList(artUrl(int(ArtKind::backdrop), sr.id))},
                    {QStringLiteral("category_id"), sr.categoryId}};
    return JsonValue(JsonObject{{QStringLiteral("seasons"), seasons},
                                {QStringLiteral("info"), info},
                                {QStringLiteral("episodes"), JsonObject::fromMembers(bySeason)}})
        .toJson();
}

QList<DemoCatalog::Programme> DemoCatalog::_programmes(const DemoChannel &c, qint64 from, qint64 to) const
{
    // Each day's schedule is made from the channel and the day alone, in half-hour steps.
    QList<Programme> out;
    const QStringList &titles = programmeTitles()[c.theme % programmeTitles().size()];
    for (qint64 day = from / 86400 - (from < 0 ? 1 : 0); day * 86400 < to; ++day) {
        Rng r(mix(c.id.toULongLong(), quint64(day)));
        qint64 t = day * 86400;
        const qint64 end = t + 86400;
        while (t < end) {
            const qint64 len = std::min<qint64>(qint64(r.range(1, 4)) * 1800, end - t);
            Programme p;
            p.start = t;
            p.stop = t + len;
            p.title = r.pick(titles);
            p.description = p.title + QStringLiteral(": ") + plotFrom(r, r.pick(firstNames()));
            if (p.stop > from && p.start < to)
                out.append(p);
            t += len;
        }
    }
    return out;
}

JsonObject DemoCatalog::_epgEntry(const DemoChannel &c, const Programme &p, qint64 nowSecs, bool table)
{
    JsonObject o{{QStringLiteral("id"), QString::number(p.start / 60)},
                 {QStringLiteral("epg_id"), QString::number(p.start / 60)},
                 {QStringLiteral("title"), b64(p.title)},
                 {QStringLiteral("lang"), QStringLiteral("pt")},
                 {QStringLiteral("start"), wall(p.start)},
                 {QStringLiteral("end"), wall(p.stop)},
                 {QStringLiteral("description"), b64(p.description)},
                 {QStringLiteral("channel_id"), c.epgId},
                 {QStringLiteral("start_timestamp"), QString::number(p.start)},
                 {QStringLiteral("stop_timestamp"), QString::number(p.stop)}};
    if (table) {
        o.insert(QStringLiteral("now_playing"), p.start <= nowSecs && nowSecs < p.stop ? 1 : 0);
        o.insert(QStringLiteral("has_archive"), c.archiveDays > 0 && p.stop <= nowSecs ? 1 : 0);
    }
    return o;
}

QByteArray DemoCatalog::shortEpg(const QString &streamId, int limit, qint64 nowSecs) const
{
    JsonArray listings;
    if (const DemoChannel *c = channel(streamId)) {
        for (const Programme &p : _programmes(*c, nowSecs, nowSecs + 2 * 86400)) {
            if (listings.size() >= std::max(limit, 1))
                break;
            listings.append(_epgEntry(*c, p, nowSecs, false));
        }
    }
    return JsonValue(JsonObject{{QStringLiteral("epg_listings"), listings}}).toJson();
}

QByteArray DemoCatalog::fullEpg(const QString &streamId, qint64 nowSecs) const
{
    JsonArray listings;
    if (const DemoChannel *c = channel(streamId)) {
        const qint64 from = nowSecs - qint64(std::max(c->archiveDays, 1)) * 86400;
        for (const Programme &p : _programmes(*c, from, nowSecs + 86400))
            listings.append(_epgEntry(*c, p, nowSecs, true));
    }
    return JsonValue(JsonObject{{QStringLiteral("epg_listings"), listings}}).toJson();
}

QString DemoCatalog::extensionOf(const QString &id) const
{
    return _extensions.value(id, QStringLiteral("mp4"));
}

const DemoChannel *DemoCatalog::channel(const QString &id) const
{
    const auto it = _channelIndex.constFind(id);
    return it == _channelIndex.cend() ? nullptr : &_channels[*it];
}

QList<std::pair<QString, int>> DemoCatalog::featuredMovies(int n) const
{
    QList<std::pair<QString, int>> out;
    for (qsizetype i = 0; i < _movies.size() && out.size() < n; i += 37)
        out.append({_movies[i].name, _movies[i].year});
    return out;
}

QList<std::pair<QString, int>> DemoCatalog::featuredSeries(int n) const
{
    QList<std::pair<QString, int>> out;
    for (qsizetype i = 0; i < _series.size() && out.size() < n; i += 11)
        out.append({_series[i].name, _series[i].year});
    return out;
}
