// Channels and categories of the live screen's tests, with only what their rows show.
#pragma once

#include "core/catalog/records.h"

inline LiveStream stream(const QString &id, const QString &name, const QString &cat, const QString &number)
{
    LiveStream s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    s.number = number;
    return s;
}

inline Category category(const QString &id, const QString &name)
{
    Category c;
    c.id = id;
    c.name = name;
    return c;
}
