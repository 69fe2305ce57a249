// A hostile catalog for the parental rules: every kind has an adult category whose titles have plain names,
// so that only the category makes them adult, beside an ordinary category. Header only.
//
//   live:   "1" Notícias (10 Jornal Hoje, number 5), "2" XXX Canais (20 Canal Azul, number 9)
//   movies: "10" Ação (m1 Estrada Velha), "11" Adultos (m2 Noite de Verão)
//   series: "20" Drama (s1 Casa Grande), "21" +18 Séries (s2 Casa da Praia)
#pragma once

#include "core/catalog/records.h"
#include "core/catalog/titles.h"
#include "support/ui/catalog_fixture.h"

#include <memory>

namespace adultfx {

inline LiveStream channel(const char *id, const char *name, const char *cat, const char *number)
{
    LiveStream s;
    s.id = QString::fromUtf8(id);
    s.name = QString::fromUtf8(name);
    s.categoryId = QString::fromUtf8(cat);
    s.number = QString::fromUtf8(number);
    s.foldedName = foldText(s.name);
    s.nameKeys = LiveNameKeys::of(s.name);
    return s;
}

inline VodItem movie(const char *id, const char *name, const char *cat, qint64 added)
{
    VodItem m;
    m.id = QString::fromUtf8(id);
    m.name = QString::fromUtf8(name);
    m.categoryId = QString::fromUtf8(cat);
    m.added = added;
    m.titleKey = titleKey(m.name);
    m.foldedName = foldText(m.name);
    return m;
}

inline SeriesItem series(const char *id, const char *name, const char *cat, qint64 added)
{
    SeriesItem s;
    s.id = QString::fromUtf8(id);
    s.name = QString::fromUtf8(name);
    s.categoryId = QString::fromUtf8(cat);
    s.added = added;
    s.titleKey = titleKey(s.name);
    s.foldedName = foldText(s.name);
    return s;
}

inline std::shared_ptr<Catalog> catalog()
{
    catalogfx::Parts p;
    p.live = QList<LiveStream>{channel("10", "Jornal Hoje", "1", "5"), channel("20", "Canal Azul", "2", "9")};
    p.liveCats = catalogfx::cats({{"1", "Notícias"}, {"2", "XXX Canais"}});
    p.vod = QList<VodItem>{movie("m1", "Estrada Velha", "10", 100), movie("m2", "Noite de Verão", "11", 200)};
    p.vodCats = catalogfx::cats({{"10", "Ação"}, {"11", "Adultos"}});
    p.series = QList<SeriesItem>{series("s1", "Casa Grande", "20", 100), series("s2", "Casa da Praia", "21", 200)};
    p.seriesCats = catalogfx::cats({{"20", "Drama"}, {"21", "+18 Séries"}});
    return catalogfx::catalogOf(std::move(p));
}

}  // namespace adultfx
