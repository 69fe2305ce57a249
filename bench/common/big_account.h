// The big benchmark account for the browsing screens: 150,000 movies, 30,000 series and 50,000 channels
// in 40 categories each, titles made of words from a small vocabulary (so a typed word narrows the titles
// step by step), with the folded search fields the catalog worker makes; pictures are addresses under
// art ("/poster/...", "/logo/..."), served by the benchmark's own server.
#pragma once

#include "bench_util.h"
#include "core/catalog/records.h"
#include "core/catalog/titles.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <memory>

namespace bench {

// Words are drawn independently, so a title may repeat one. The draws advance the caller's
// generator: one draw more or less here shifts every value generated after it.
inline QString titleWords(Lcg &lcg)
{
    // Built once and kept, because the function runs 230,000 times for the big account. The
    // accented words give the folding of names something to do.
    static const QStringList words{"Sombra",  "Cidade",  "Tempo",  "Noite",   "Guerra", "Amor", "Estrada",  "Fogo",
                                   "Mar",     "Segredo", "Lenda",  "Caminho", "Sonho",  "Ouro", "Vento",    "Silêncio",
                                   "Perdido", "Último",  "Grande", "Herói",   "Ilha",   "Rio",  "Montanha", "Inverno"};
    // below(2) is 0 or 1, so a title has two or three words.
    const int n = 2 + lcg.below(2);
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(lcg.pick(words));
    return out.join(QLatin1Char(' '));
}

// A catalog holding the six parts, each list shared as the loader shares it.
inline std::shared_ptr<Catalog> catalogOf(const QList<LiveStream> &live, const QList<Category> &liveCats,
                                          const QList<Category> &vodCats, const QList<Category> &seriesCats,
                                          const QList<VodItem> &vod, const QList<SeriesItem> &series)
{
    auto cat = std::make_shared<Catalog>();
    // Each call starts from a fresh part and fills one list in it; the name tells the catalog
    // which part it is, so name and filled field must match.
    auto put = [&](const char *name, auto fill) {
        CatalogPart p;
        p.name = QLatin1String(name);
        fill(p);
        cat->set(p);
    };
    put("live", [&](CatalogPart &p) { p.live = shareList(live); });
    put("live_cats", [&](CatalogPart &p) { p.cats = shareList(liveCats); });
    put("vod_cats", [&](CatalogPart &p) { p.cats = shareList(vodCats); });
    put("series_cats", [&](CatalogPart &p) { p.cats = shareList(seriesCats); });
    put("vod", [&](CatalogPart &p) { p.vod = shareList(vod); });
    put("series", [&](CatalogPart &p) { p.series = shareList(series); });
    // The wall clock is read here, so this stamp differs between runs even when the lists are the
    // same.
    cat->at = QDateTime::currentDateTime();
    return cat;
}

// The paths appended to art begin with a slash, so art is passed without a trailing one. One
// generator with its fixed default seed serves channels, then movies, then series: changing a
// count or adding a draw in an earlier loop changes all the data after it.
inline std::shared_ptr<Catalog> bigAccount(const QString &art)
{
    Lcg lcg;
    QList<Category> liveCats, vodCats, seriesCats;
    // Ids run 1 to 40 for channels, 100 to 139 for movies and 200 to 239 for series. The draws
    // below stay inside these ranges, so each item lands in an existing category.
    for (int c = 0; c < 40; ++c) {
        liveCats.append({QString::number(c + 1), QStringLiteral("Canais %1").arg(c + 1)});
        vodCats.append({QString::number(100 + c), QStringLiteral("Filmes %1").arg(c + 1)});
        seriesCats.append({QString::number(200 + c), QStringLiteral("Séries %1").arg(c + 1)});
    }
    QList<LiveStream> live;
    live.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        LiveStream s;
        s.id = QString::number(100000 + i);
        s.categoryId = QString::number(1 + lcg.below(40));
        // The index keeps names distinct although the words repeat. Every third channel gets the
        // suffix: 0 and 3 end in " HD", 1 and 2 do not.
        s.name = QStringLiteral("%1 %2%3").arg(titleWords(lcg)).arg(i).arg(i % 3 ? QString() : QStringLiteral(" HD"));
        s.number = QString::number(i + 1);
        s.icon = art + QStringLiteral("/logo/%1.png").arg(i);
        // The folded name and the keys derive from the name, so they are computed after its final
        // form is set.
        s.foldedName = foldText(s.name);
        s.nameKeys = LiveNameKeys::of(s.name);
        live.append(s);
    }
    static const QStringList people{"Ana Lima",    "Bruno Dias",  "Carla Souza",   "Diego Alves",
                                    "Elisa Rocha", "Fábio Nunes", "Gabriela Reis", "Hugo Prado"};
    QList<VodItem> vod;
    vod.reserve(150000);
    for (int i = 0; i < 150000; ++i) {
        VodItem m;
        m.id = QString::number(i + 1);
        // 1970 to 2024. The year is drawn in its own statement before the title words, which fixes
        // the order of the draws.
        m.year = 1970 + lcg.below(55);
        m.name = QStringLiteral("%1 (%2)").arg(titleWords(lcg)).arg(m.year);
        // A third of the movies in one large category, the rest spread.
        m.categoryId = i % 3 == 0 ? QStringLiteral("100") : QString::number(101 + lcg.below(39));
        m.icon = art + QStringLiteral("/poster/m%1.png").arg(i + 1);
        // One decimal from 0 to 9.9, as text: a draw of 73 gives "7.3", a draw of 70 gives "7".
        m.rating = QString::number(lcg.below(100) / 10.0);
        // The largest sum is 1,699,999,999, which still fits the int the addition is done in.
        m.added = 1600000000 + lcg.below(100000000);
        m.cast = lcg.pick(people) + QStringLiteral(", ") + lcg.pick(people);
        m.director = lcg.pick(people);
        m.tmdbId = QString::number(1000 + i);
        m.titleKey = titleKey(m.name);
        m.foldedName = foldText(m.name);
        // Needs cast and director already set. The two cast draws are independent, so one person
        // can appear twice.
        m.foldedCredits = foldCredits(m.cast, m.director);
        vod.append(m);
    }
    QList<SeriesItem> series;
    series.reserve(30000);
    for (int i = 0; i < 30000; ++i) {
        SeriesItem s;
        s.id = QString::number(i + 1);
        s.year = 1990 + lcg.below(35);
        s.name = QStringLiteral("%1 (%2)").arg(titleWords(lcg)).arg(s.year);
        s.categoryId = QString::number(200 + lcg.below(40));
        // Movie and series ids both start at 1; the "s" here and the "m" above keep their picture
        // addresses apart.
        s.cover = art + QStringLiteral("/poster/s%1.png").arg(i + 1);
        s.lastModified = 1600000000 + lcg.below(100000000);
        s.cast = lcg.pick(people);
        s.titleKey = titleKey(s.name);
        s.foldedName = foldText(s.name);
        // Generated series carry no director, so the credits are folded from the cast alone.
        s.foldedCredits = foldCredits(s.cast, QString());
        series.append(s);
    }
    return catalogOf(live, liveCats, vodCats, seriesCats, vod, series);
}

// A few distinct pictures of one shape, as PNG; numbered, each shows its index.
inline QList<QByteArray> pictures(QSize size, int count, bool numbered = false)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        // A new QImage has undefined pixels; the gradient below covers the whole rectangle, so
        // none of them reach the PNG.
        QImage img(size, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, size.width(), size.height());
        // Hues step by 37 degrees and wrap: picture 10 starts at 370 % 360 = 10 and ends at 490 %
        // 360 = 130. As 37 and 360 share no factor, the start hue first repeats at picture 360.
        g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 200));
        g.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 60));
        p.fillRect(img.rect(), g);
        if (numbered) {
            p.setPen(Qt::white);
            // Drawing text needs a running QGuiApplication. The size scales with the picture: a
            // height of 400 gives 40 points.
            p.setFont(QFont(QStringLiteral("Manrope"), size.height() / 10));
            p.drawText(img.rect(), Qt::AlignCenter, QString::number(i));
        }
        // The painter must let go of the image before it is saved.
        p.end();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        out.append(bytes);
    }
    return out;
}

// Frame timings: median, 95th percentile and worst.
struct Stats
{
    // Nanoseconds per frame, in the order recorded; print divides by 1e6 for milliseconds.
    QList<qint64> v;
    void print(const char *what) const
    {
        // Without this return, the indexing and last() below would read from an empty list.
        if (v.isEmpty()) {
            std::printf("%s: no frames\n", what);
            return;
        }
        // Sorts a copy, so the samples keep their recorded order.
        QList<qint64> s = v;
        std::sort(s.begin(), s.end());
        // For 200 frames these are s[100], s[190] and s[199]. An even count takes the upper of the
        // two middle values, and the 95th index stays below the size for any non-empty list.
        std::printf("%s: %d frames, median %.2f ms, 95th %.2f ms, worst %.2f ms\n", what, int(s.size()),
                    double(s[s.size() / 2]) / 1e6, double(s[s.size() * 95 / 100]) / 1e6, double(s.last()) / 1e6);
    }
};

}  // namespace bench
