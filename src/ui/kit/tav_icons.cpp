/*
 * Draws the interface's icons from small SVG fragments held in two tables. document() looks a name
 * up and wraps its fragment in a complete SVG text with the colour written in, and render()
 * rasterises that to a square image kept in a cache by name, colour and size. IconGlyph is the QML
 * item on top: its setters and size changes schedule a repaint, and paint() asks render() for an
 * image at the screen's pixel size and centres it in the item.
 */
#include "ui/kit/tav_icons.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace tavlo::ui {

namespace {

// A name and the shapes drawn for it, in a 24 x 24 box. Stroke width, round ends and the absence
// of a fill come from the wrapper in document(), so a fragment states only what differs. Both
// members point to string literals.
struct Entry
{
    const char *name;
    const char *svg;
};

// The digits inside the 30-second jumps: Manrope, 7.5, weight 800, centred, in the current colour.
#define TAV_THIRTY(x)                                                                                                       \
    "<text x=\"" x "\" y=\"15.3\" font-family=\"Manrope\" font-size=\"7.5\" font-weight=\"800\" "                           \
    "text-anchor=\"middle\" fill=\"currentColor\" stroke=\"none\">30</text>"

// The order here is the order of primaryNames(). Shapes with no colour of their own, or with
// currentColor, follow the asked colour; heart-fill and star fix theirs, so only its alpha affects
// them. back30 and fwd30 hold text, so the look of their digits depends on the Manrope font being
// registered.
const Entry kPrimary[] = {
    {"search", R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5l5 5"/>)"},
    {"settings",
     R"(<circle cx="12" cy="12" r="3.2"/><circle cx="12" cy="12" r="6.6"/>)"
     R"(<path d="M12 2.6v2.8M12 18.6v2.8M2.6 12h2.8M18.6 12h2.8M5.4 5.4l2 2M16.6 16.6l2 2M5.4 18.6l2-2M16.6 7.4l2-2"/>)"},
    {"heart", R"(<path d="M12 20s-7.5-4.6-7.5-10.2A4.3 4.3 0 0 1 12 7.2a4.3 4.3 0 0 1 7.5 2.6C19.5 15.4 12 20 12 20z"/>)"},
    {"heart-fill",
     R"(<path d="M12 20s-7.5-4.6-7.5-10.2A4.3 4.3 0 0 1 12 7.2a4.3 4.3 0 0 1 7.5 2.6C19.5 15.4 12 20 12 20z" fill="#FF3B47" stroke="#FF3B47"/>)"},
    {"star",
     R"(<path d="M12 3.2l2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 17l-5.4 2.9 1.1-6.1-4.5-4.2 6.1-.8z" fill="#FFC53D" stroke="none"/>)"},
    {"recent", R"(<path d="M3.5 12a8.5 8.5 0 1 0 2.5-6"/><path d="M3.5 4v4.5H8"/><path d="M12 7.5V12l3 2"/>)"},
    {"replay",
     R"(<path d="M4 12a8 8 0 1 0 2.4-5.7"/><path d="M4 4.5v4h4"/><path d="M10.3 9.3v5.4l4.4-2.7z" fill="currentColor"/>)"},
    {"restart", R"(<path d="M5.5 4.5v15"/><path d="M19 5.5v13L9.5 12z"/>)"},
    {"play", R"(<path d="M7 4.5v15l12.5-7.5z" fill="currentColor"/>)"},
    {"pause",
     R"(<rect x="6" y="4.5" width="4" height="15" rx="1" fill="currentColor"/><rect x="14" y="4.5" width="4" height="15" rx="1" fill="currentColor"/>)"},
    {"prev", R"(<path d="M6 5v14"/><path d="M18.5 5.5v13L9 12z" fill="currentColor"/>)"},
    {"next", R"(<path d="M18 5v14"/><path d="M5.5 5.5v13L15 12z" fill="currentColor"/>)"},
    {"back30", R"(<path d="M4.6 9A8 8 0 1 1 4 12.5"/><path d="M4.2 3.9v5h5"/>)" TAV_THIRTY("12.6")},
    {"fwd30", R"(<path d="M19.4 9A8 8 0 1 0 20 12.5"/><path d="M19.8 3.9v5h-5"/>)" TAV_THIRTY("11.4")},
    {"subtitles",
     R"(<rect x="3" y="5" width="18" height="14" rx="2.5"/><path d="M7 12.5h4M13.5 12.5H17M7 15.5h6.5M16.5 15.5h.5"/>)"},
    {"audio", R"(<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z"/><path d="M15.5 9a4 4 0 0 1 0 6M18 6.5a7.5 7.5 0 0 1 0 11"/>)"},
    {"calendar", R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2.5"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)"},
    {"trailer", R"(<rect x="3" y="5" width="18" height="14" rx="2.5"/><path d="M10 9v6l5-3z" fill="currentColor"/>)"},
    {"plus", R"(<path d="M12 5v14M5 12h14"/>)"},
    {"check", R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)"},
    {"chevron", R"(<path d="M9 5.5l6.5 6.5L9 18.5"/>)"},
    {"info", R"(<circle cx="12" cy="12" r="8.8"/><path d="M12 11v5.5M12 7.6v.1"/>)"},
    {"lock", R"(<rect x="5" y="10.5" width="14" height="10" rx="2.2"/><path d="M8 10.5V8a4 4 0 0 1 8 0v2.5"/>)"},
    {"user", R"(<circle cx="12" cy="8.5" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>)"},
    {"globe",
     R"(<circle cx="12" cy="12" r="8.8"/><path d="M3.2 12h17.6M12 3.2c2.6 2.5 3.8 5.4 3.8 8.8s-1.2 6.3-3.8 8.8c-2.6-2.5-3.8-5.4-3.8-8.8s1.2-6.3 3.8-8.8z"/>)"},
    {"eye-off",
     R"(<path d="M3.5 12s3-6 8.5-6 8.5 6 8.5 6-3 6-8.5 6-8.5-6-8.5-6z"/><circle cx="12" cy="12" r="2.6"/><path d="M4 4l16 16"/>)"},
    {"refresh", R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4.5V9H15"/>)"},
    {"live",
     R"(<circle cx="12" cy="12" r="2.2" fill="currentColor"/><path d="M8 8a5.7 5.7 0 0 0 0 8M16 8a5.7 5.7 0 0 1 0 8M5.2 5.2a9.6 9.6 0 0 0 0 13.6M18.8 5.2a9.6 9.6 0 0 1 0 13.6"/>)"},
    {"film",
     R"(<rect x="3.5" y="4" width="17" height="16" rx="2.2"/><path d="M7.5 4v16M16.5 4v16M3.5 9h4M3.5 15h4M16.5 9h4M16.5 15h4"/>)"},
    {"series",
     R"(<rect x="3" y="8" width="18" height="12" rx="2.2"/><path d="M6 4.5h12"/><path d="M10.5 11.5v5l4-2.5z" fill="currentColor"/>)"},
    {"wifi-off",
     R"(<path d="M2.5 9a14 14 0 0 1 6-3.3M12.5 5.5A14 14 0 0 1 21.5 9M5.5 12.5a9 9 0 0 1 4-2.3M15.5 10.8a9 9 0 0 1 3 1.7M9 16a4.5 4.5 0 0 1 6 0M12 19.5v.1M3.5 3.5l17 17"/>)"},
    {"sort", R"(<path d="M7 4.5v15M3.5 16L7 19.5l3.5-3.5M17 19.5v-15M13.5 8L17 4.5 20.5 8"/>)"},
};

// Searched only when the first table has no such name, so a name repeated here would stay hidden.
const Entry kSecondary[] = {
    {"shield", R"(<path d="M12 3l7.5 3v5.5c0 4.6-3.2 8.3-7.5 9.5-4.3-1.2-7.5-4.9-7.5-9.5V6z"/>)"},
    {"tv", R"(<rect x="3" y="5" width="18" height="12.5" rx="2.2"/><path d="M8.5 21h7M12 17.5V21"/>)"},
    {"logout",
     R"(<path d="M9.5 20.5H6a2 2 0 0 1-2-2v-13a2 2 0 0 1 2-2h3.5"/><path d="M15.5 16.5L20 12l-4.5-4.5M20 12H9.5"/>)"},
    {"list", R"(<path d="M8.5 6.5h12M8.5 12h12M8.5 17.5h12M4 6.5v.1M4 12v.1M4 17.5v.1"/>)"},
    {"close", R"(<path d="M6 6l12 12M18 6L6 18"/>)"},
    {"expand", R"(<path d="M14.5 4H20v5.5M20 4l-6.5 6.5M9.5 20H4v-5.5M4 20l6.5-6.5"/>)"},
    {"trash", R"(<path d="M4 6.5h16M9.5 6.5v-2h5v2M6 6.5l1 13.5h10l1-13.5M10 10.5v6M14 10.5v6"/>)"},
    {"broadcast",
     R"(<circle cx="12" cy="10" r="2"/><path d="M12 12v9M8.2 6.2a5.4 5.4 0 0 0 0 7.6M15.8 6.2a5.4 5.4 0 0 1 0 7.6M5.3 3.3a9.5 9.5 0 0 0 0 13.4M18.7 3.3a9.5 9.5 0 0 1 0 13.4"/>)"},
};

#undef TAV_THIRTY

// The array length is deduced, so a new row needs no count. A name given twice in one table would
// keep the later fragment, while names() would list it twice.
template <size_t N>
QHash<QString, QByteArray> table(const Entry (&entries)[N])
{
    QHash<QString, QByteArray> h;
    for (const Entry &e : entries)
        h.insert(QString::fromLatin1(e.name), QByteArray(e.svg));
    return h;
}

const QHash<QString, QByteArray> &primary()
{
    // Built at first use and kept, so a lookup costs one hash search instead of a walk through the
    // array.
    static const auto t = table(kPrimary);
    return t;
}

const QHash<QString, QByteArray> &secondary()
{
    static const auto t = table(kSecondary);
    return t;
}

template <size_t N>
QStringList names(const Entry (&entries)[N])
{
    QStringList l;
    for (const Entry &e : entries)
        l << QString::fromLatin1(e.name);
    return l;
}

}  // namespace

namespace icons {

QByteArray fragment(const QString &name)
{
    // An unknown name falls through both tables and gives an empty array, which render() takes as
    // no icon.
    if (auto it = primary().constFind(name); it != primary().constEnd())
        return *it;
    return secondary().value(name);
}

QStringList primaryNames() { return names(kPrimary); }
QStringList secondaryNames() { return names(kSecondary); }

QByteArray document(const QString &name, const QColor &color)
{
    QByteArray body = fragment(name);
    // The renderer takes the current colour from the text: opaque here, the alpha is the painter's.
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    // The wrapper sets the defaults that fragments inherit; attributes on a shape override them,
    // as fill does on play.
    QByteArray doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                     "stroke=\"currentColor\" stroke-width=\"2.2\" stroke-linecap=\"round\" "
                     "stroke-linejoin=\"round\" color=\"" +
                     rgb + "\">" + body + "</svg>";
    // Replaced across the whole text, wrapper and fragment alike: for white, opaque or
    // translucent, each currentColor becomes #ffffff.
    return doc.replace("currentColor", rgb);
}

QImage render(const QString &name, const QColor &color, int px)
{
    if (px <= 0 || fragment(name).isEmpty())
        return {};
    // A 48 pixel icon costs 48 x 48 x 4 = 9216 bytes, so about 455 of them fit before the least
    // recently used are dropped.
    static QCache<QString, QImage> cache(4 << 20);  // bytes of rendered icons
    // The alpha is part of the key because it is painted into the image.
    const QString key = name + u'|' + color.name(QColor::HexArgb) + u'|' + QString::number(px);
    if (QImage *hit = cache.object(key))
        return *hit;
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the icon does not cover them all.
    img.fill(Qt::transparent);
    QSvgRenderer svg(document(name, color));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(color.alphaF());
    svg.render(&p, QRectF(0, 0, px, px));
    p.end();
    // QCache takes ownership and deletes at once an object that costs more than its limit. Capping
    // the cost at 1 MiB keeps large icons too: 1100 x 1100 is 4840000 bytes, over the limit of
    // 4194304, but counts as 1048576.
    cache.insert(key, new QImage(img), int(qMin<qsizetype>(img.sizeInBytes(), 1 << 20)));
    return img;
}

}  // namespace icons

IconGlyph::IconGlyph(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void IconGlyph::setName(const QString &name)
{
    if (_name == name)
        return;
    _name = name;
    emit nameChanged();
    update();
}

void IconGlyph::setColor(const QColor &color)
{
    if (_color == color)
        return;
    _color = color;
    emit colorChanged();
    update();
}

void IconGlyph::setPixelRatio(qreal ratio)
{
    // A zero or negative ratio would leave no pixels to draw on, so it is ignored and the last one
    // stays.
    if (ratio <= 0 || qFuzzyCompare(_ratio, ratio))
        return;
    _ratio = ratio;
    emit pixelRatioChanged();
    _resize();
}

void IconGlyph::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move alone leaves the drawn pixels right.
    if (newGeometry.size() != oldGeometry.size())
        _resize();
}

void IconGlyph::_resize()
{
    // The canvas scales the drawing: paint at the size it ends up on screen, not the design size.
    setTextureSize(QSize(qCeil(width() * _ratio), qCeil(height() * _ratio)));
    update();
}

void IconGlyph::paint(QPainter *painter)
{
    // side counts texture pixels, while s below counts item units, which is what the painter works
    // in. At 40 x 20 and ratio 2, a 40 pixel image is drawn into a 20 x 20 square at x 10, one
    // image pixel per texture pixel.
    const int side = qCeil(qMin(width(), height()) * _ratio);
    const QImage img = icons::render(_name, _color, side);
    if (img.isNull())
        return;
    const qreal s = qMin(width(), height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF((width() - s) / 2, (height() - s) / 2, s, s), img);
}

}  // namespace tavlo::ui
