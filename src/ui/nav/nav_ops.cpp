/*
 * Turns a caller's context object into a navigator, compiles the QML type a page needs, and pushes
 * a route carrying that component and its properties. The open operations end in _open, dialogs
 * and sheets in _modal. Compiled components are cached for one engine at a time, so _useEngine
 * must run before either cache is read. Toasts bypass the routes: they are built straight onto the
 * canvas, and one timer removes them.
 */
#include "ui/nav/nav_ops.h"

#include "core/device/app_exit.h"
#include "core/time/clock.h"
#include "ui/canvas/tav_canvas.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_log.h"
#include "ui/nav/nav_page.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QJSEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

Q_LOGGING_CATEGORY(lcNav, "tavlo.nav")

namespace {

// Climbs the QObject parents, so a non-visual object such as a timer declared inside an item
// answers with that item. Null in gives null out.
QQuickItem *itemOf(QObject *o)
{
    for (; o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item;
    return nullptr;
}

// routeOf climbs by itself, so a route above that has a navigator is preferred to a navigator
// property, even one on a nearer item. The property finds a host whose item lies on no route.
Navigator *navigatorOfItem(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (NavRoute *r = NavPage::routeOf(p); r && r->navigator())
            return r->navigator();
        // A NavigatorHost (or any item that carries one).
        if (auto *nav = qobject_cast<Navigator *>(p->property("navigator").value<QObject *>()))
            return nav;
    }
    return nullptr;
}

TavCanvas *canvasAbove(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (auto *c = qobject_cast<TavCanvas *>(p))
            return c;
    return nullptr;
}

}  // namespace

Nav::Nav(QObject *parent) : QObject(parent), _toastTimer(new ClockTimer(Clock::system())), _exit(AppExit::application()) {}

void Nav::setExit(AppExit *exit) { _exit = exit ? exit : AppExit::application(); }

Nav *Nav::instance()
{
    static Nav *nav = new Nav;
    return nav;
}

Nav *Nav::create(QQmlEngine *, QJSEngine *)
{
    Nav *nav = instance();
    // Without this the QML engine would own the singleton and delete it with itself, leaving
    // instance() to hand a dead pointer to the next engine.
    QJSEngine::setObjectOwnership(nav, QJSEngine::CppOwnership);
    return nav;
}

void Nav::setClock(Clock *clock)
{
    _toastTimer->stop();
    _clock = clock;
    _toastTimer->setClock(clock ? clock : Clock::system());
}

Navigator *Nav::navigatorFor(QObject *context) const
{
    if (Navigator *nav = navigatorOfItem(itemOf(context)))
        return nav;
    return qobject_cast<Navigator *>(TvKeys::instance()->rootNavigator());
}

namespace {

struct PageOf
{
    Nav::Page page;
    const char *name;
    const char *type;
};

// The name is both the route's name and the key of setPage. Each enumerator needs a row: pageOf
// ends in Q_UNREACHABLE, so a page without one is undefined behaviour.
constexpr PageOf kPages[] = {
    {Nav::Page::Live, "live", "LiveScreen"},
    {Nav::Page::Vod, "vod", "VodScreen"},
    {Nav::Page::Movie, "movie", "MovieDetailsScreen"},
    {Nav::Page::Series, "series", "SeriesDetailsScreen"},
    {Nav::Page::Search, "search", "SearchScreen"},
    {Nav::Page::Player, "player", "PlayerScreen"},
    {Nav::Page::Settings, "settings", "SettingsScreen"},
};

const PageOf &pageOf(Nav::Page page)
{
    for (const PageOf &p : kPages)
        if (p.page == page)
            return p;
    Q_UNREACHABLE();
}

}  // namespace

QString Nav::pageName(Page page) { return QLatin1String(pageOf(page).name); }

QString Nav::pageType(Page page) { return QLatin1String(pageOf(page).type); }

QString Nav::pageTypeOf(const QString &kind) const
{
    for (const PageOf &p : kPages)
        if (kind == QLatin1String(p.name))
            return QLatin1String(p.type);
    return {};
}

// The component is not owned, only held by a guarded pointer: once it is deleted, pageComponent
// finds null here and goes back to the module's type.
void Nav::setPage(const QString &kind, QQmlComponent *component)
{
    if (component)
        _pages.insert(kind, component);
    else
        _pages.remove(kind);
}

void Nav::_useEngine(QQmlEngine *engine)
{
    // A component belongs to the engine that made it: another engine starts the caches afresh.
    if (_foundEngine == engine)
        return;
    // Only pointers are dropped; the components are children of their engine and die with it.
    // _foundEngine is guarded, so a new engine at a dead one's address still does not match.
    _found.clear();
    _types.clear();
    _foundEngine = engine;
}

QQmlComponent *Nav::_internal(QQmlEngine *engine, const QString &type)
{
    QQmlComponent *c = typeComponentIn(engine, type);
    if (!c)
        qCWarning(lcNav, "no type %s", qPrintable(type));
    return c;
}

// A component set by setPage wins and needs no engine; then comes the cache, then a compile.
// Failures are cached as null, hence contains() before value(): a missing type is tried once until
// the engine changes.
QQmlComponent *Nav::pageComponent(QQmlEngine *engine, Page page)
{
    const QString kind = pageName(page);
    if (QQmlComponent *c = _pages.value(kind))
        return c;
    if (!engine)
        return nullptr;
    _useEngine(engine);
    if (_found.contains(page))
        return _found.value(page);
    QQmlComponent *found = nullptr;
    auto *c = new QQmlComponent(engine, engine);
    c->setData(("import Tavlo\n" + pageType(page) + " {}\n").toUtf8(),
               QUrl(QStringLiteral("qrc:/tavlo-nav/") + kind + QStringLiteral(".qml")));
    if (c->isError()) {
        // A screen that is not built yet stands in as a placeholder; one that does not compile is said.
        if (!c->errorString().contains(QLatin1String("is not a type")))
            qCWarning(lcNav, "%s", qPrintable(c->errorString()));
        delete c;
    } else {
        found = c;
    }
    _found.insert(page, found);
    return found;
}

NavRoute *Nav::fadeRoute(QQmlComponent *page, const QVariantMap &properties)
{
    auto *route = new NavRoute(NavRoute::Page);
    route->setFade(true);
    route->setTouchBack(true);
    route->setContent(page, properties);
    return route;
}

NavRoute *Nav::firstRoute(QQmlComponent *page, const QVariantMap &properties)
{
    auto *route = new NavRoute(NavRoute::Page);
    route->setContent(page, properties);
    route->setName(QStringLiteral("first"));
    return route;
}

// Builds the component and the route before checking for a navigator. A context that no QML engine
// knows borrows the engine of the top route's frame.
NavRoute *Nav::_open(QObject *context, Page which, const QVariantMap &properties, bool replace)
{
    const QString kind = pageName(which);
    Navigator *nav = navigatorFor(context);
    QQmlEngine *engine = qmlEngine(context);
    if (!engine && nav && nav->top() && nav->top()->frame())
        engine = qmlEngine(nav->top()->frame());
    QQmlComponent *page = pageComponent(engine, which);
    NavRoute *route;
    if (page) {
        route = fadeRoute(page, properties);
    } else {
        QVariantMap args = properties;
        route = fadeRoute(_internal(engine, QStringLiteral("NavPlaceholderPage")),
                          {{QStringLiteral("kind"), kind}, {QStringLiteral("args"), args}});
    }
    route->setName(kind);
    if (!nav) {
        qCWarning(lcNav, "no navigator for %s", qPrintable(kind));
        // An invalid QVariant stands for no answer. The route is still returned, but lives only
        // until the event loop runs the deferred delete.
        route->_complete(QVariant());
        route->deleteLater();
        return route;
    }
    return replace ? nav->replace(route) : nav->push(route);
}

NavRoute *Nav::openLive(QObject *context, const QString &groupKey)
{
    return _open(context, Page::Live, {{QStringLiteral("groupKey"), groupKey.isEmpty() ? QVariant() : QVariant(groupKey)}});
}

NavRoute *Nav::openVod(QObject *context, const QString &kind)
{
    return _open(context, Page::Vod, {{QStringLiteral("kind"), kind}});
}

// Any kind other than exactly "series" opens as a movie. The property's name follows the same
// choice, so the page type and its property stay a pair.
NavRoute *Nav::openTitle(QObject *context, const TitleRef &title, bool replace)
{
    const bool series = title.kind == QLatin1String("series");
    return _open(context, series ? Page::Series : Page::Movie,
                 {{series ? QStringLiteral("series") : QStringLiteral("movie"), QVariant::fromValue(title)}}, replace);
}

// The kind is set after the conversion, so a value that says series still opens as a movie. One
// that cannot be read becomes an empty TitleRef, and the page opens all the same.
NavRoute *Nav::openMovie(QObject *context, const QVariant &movie, bool replace)
{
    TitleRef title = TitleRef::fromVariant(movie, QStringLiteral("movie")).value_or(TitleRef{});
    title.kind = QStringLiteral("movie");
    return openTitle(context, title, replace);
}

NavRoute *Nav::openSeries(QObject *context, const QVariant &series, bool replace)
{
    TitleRef title = TitleRef::fromVariant(series, QStringLiteral("series")).value_or(TitleRef{});
    title.kind = QStringLiteral("series");
    return openTitle(context, title, replace);
}

NavRoute *Nav::openSearch(QObject *context, const QString &query)
{
    return _open(context, Page::Search, {{QStringLiteral("query"), query}});
}

NavRoute *Nav::openPlayer(QObject *context, const QVariant &request)
{
    return openPlayer(context, PlayRequest::fromVariant(request).value_or(PlayRequest{}));
}

NavRoute *Nav::openPlayer(QObject *context, const PlayRequest &request)
{
    return _open(context, Page::Player, {{QStringLiteral("request"), QVariant::fromValue(request)}});
}

NavRoute *Nav::openSettings(QObject *context) { return _open(context, Page::Settings, {}); }

// kind is a NavRoute::Kind passed as an int, because the header only forward-declares NavRoute.
// Without a navigator the route ends as it does in _open.
NavRoute *Nav::_modal(QObject *context, int kind, QQmlComponent *body, qreal width, bool dismissible)
{
    auto *route = new NavRoute(NavRoute::Kind(kind));
    route->setName(kind == NavRoute::Sheet ? QStringLiteral("sheet") : QStringLiteral("dialog"));
    route->setContent(body, {});
    route->setFade(true);
    route->setCardWidth(width);
    route->setDismissible(dismissible);
    Navigator *nav = navigatorFor(context);
    if (!nav) {
        qCWarning(lcNav, "no navigator for a %s", qPrintable(route->name()));
        route->_complete(QVariant());
        route->deleteLater();
        return route;
    }
    return nav->push(route);
}

NavRoute *Nav::showV2Dialog(QObject *context, QQmlComponent *body, qreal width, const QVariantMap &options)
{
    const bool dismissible = options.value(QStringLiteral("dismissible"), true).toBool();
    return _modal(context, NavRoute::Dialog, body, width > 0 ? width : 820, dismissible);
}

NavRoute *Nav::showV2Sheet(QObject *context, QQmlComponent *body)
{
    return _modal(context, NavRoute::Sheet, body, 660, true);
}

// Hidden first, because deleteLater waits for the event loop and the old toast would otherwise
// show beside the new one. No signal is sent here; that is left to showToast.
void Nav::_dropToast()
{
    _toastTimer->stop();
    if (_toast) {
        _toast->setVisible(false);
        _toast->deleteLater();
    }
    _toast = nullptr;
}

void Nav::showToast(QObject *context, const QString &title, const QString &detail)
{
    const bool had = _toast;
    _dropToast();
    TavCanvas *canvas = canvasAbove(itemOf(context));
    if (!canvas) {
        Navigator *nav = navigatorFor(context);
        if (nav && nav->routeAt(0))
            canvas = canvasAbove(nav->routeAt(0)->frame());
    }
    QQmlEngine *engine = qmlEngine(context);
    if (!engine && canvas)
        engine = qmlEngine(canvas);
    QQmlComponent *c = _internal(engine, QStringLiteral("Toast"));
    if (!canvas || !c || c->isError()) {
        if (had)
            emit toastChanged();
        return;
    }
    // Creation is split so that the parents, the ownership and the properties are in place before
    // completeCreate finishes the bindings and runs Component.onCompleted.
    QObject *made = c->beginCreate(qmlContext(canvas) ? qmlContext(canvas) : engine->rootContext());
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        delete made;
        return;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(canvas->toastLayer());
    item->setParent(canvas->toastLayer());
    // The page (or a part of it) that keeps room at the bottom for its own controls.
    QQuickItem *above = itemOf(context);
    while (above && !above->property("toastClearance").isValid())
        above = above->parentItem();
    c->setInitialProperties(item, {{QStringLiteral("title"), title},
                                   {QStringLiteral("detail"), detail},
                                   {QStringLiteral("above"), QVariant::fromValue(above)}});
    c->completeCreate();
    _toast = item;
    QPointer<QQuickItem> mine = item;
    _toastTimer->start(toastMs, this, [this, mine] {
        // Only its own toast: a newer one cancelled this timer when it came.
        if (mine) {
            mine->setVisible(false);
            mine->deleteLater();
        }
        // The canvas may have deleted the item before its time was up. Then mine and _toast are
        // both null and compare equal, so toastChanged is still emitted.
        if (_toast == mine) {
            _toast = nullptr;
            emit toastChanged();
        }
    });
    emit toastChanged();
}

NavRoute *Nav::askExitApp(QObject *context)
{
    Navigator *nav = navigatorFor(context);
    QQmlEngine *engine = qmlEngine(context);
    if (!engine && nav && nav->top() && nav->top()->frame())
        engine = qmlEngine(nav->top()->frame());
    NavRoute *route = showV2Dialog(context, _internal(engine, QStringLiteral("ExitQuestion")), 820);
    // Connected before any caller's continuation: leaving is asked for first.
    connect(route, &NavRoute::completed, this, [this](const QVariant &result) {
        // Only a real bool counts: toBool() would also turn a string such as "yes" into true.
        // _exit is read when the answer comes, so a setExit made meanwhile applies.
        if (result.typeId() == QMetaType::Bool && result.toBool())
            _exit->quit();
    });
    return route;
}

bool Nav::focusNext(QQuickItem *item) { return item && item->window() && tvfocus::traverse(item->window(), true); }

TavCanvas *Nav::canvasOf(QQuickItem *item) const { return canvasAbove(item); }

QQmlComponent *Nav::typeComponent(QObject *context, const QString &name)
{
    return typeComponentIn(qmlEngine(context), name);
}

// The engine owns the component, so callers must not delete it. A failure is cached as null: its
// error is logged once until the engine changes, while _internal warns at each call.
QQmlComponent *Nav::typeComponentIn(QQmlEngine *engine, const QString &name)
{
    if (!engine)
        return nullptr;
    _useEngine(engine);
    if (_types.contains(name))
        return _types.value(name);
    auto *c = new QQmlComponent(engine, engine);
    c->setData(("import Tavlo\n" + name + " {}\n").toUtf8(),
               QUrl(QStringLiteral("qrc:/tavlo-nav/type-") + name + QStringLiteral(".qml")));
    if (c->isError()) {
        qCWarning(lcNav, "%s", qPrintable(c->errorString()));
        delete c;
        c = nullptr;
    }
    _types.insert(name, c);
    return c;
}

void Nav::revealAt(QQuickItem *item, qreal alignment, bool animate)
{
    if (!item || !item->window())
        return;
    TavCanvas *canvas = canvasAbove(item);
    const qreal inset = canvas ? canvas->keyboardInset() : 0;
    for (QQuickItem *f = item->parentItem(); f; f = f->parentItem()) {
        if (!f->inherits("QQuickFlickable"))
            continue;
        QQuickItem *content = f->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const qreal size = f->height();
        // The scroll range: with originY 0, no margins, content 2000 high and a view of 600 it is
        // 0 to 1400. Content that fits leaves max equal to min, and nothing to scroll.
        const qreal origin = f->property("originY").toReal();
        const qreal min = origin - f->property("topMargin").toReal();
        const qreal max = std::max(min, origin + f->property("contentHeight").toReal() +
                                            f->property("bottomMargin").toReal() - size);
        if (max <= min)
            continue;
        // The part of the scrollable under the keyboard is not visible.
        qreal hidden = 0;
        if (canvas && inset > 0) {
            // With a canvas 1080 high, an inset of 400 and the view's bottom at 1000, the keyboard
            // starts at 680 and hides 320.
            const qreal bottom = f->mapToItem(canvas, QPointF(0, size)).y();
            hidden = std::clamp(bottom - (canvas->height() - inset), qreal(0), size);
        }
        const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        // For a box at 900, 100 high, in a view of 600 with 320 hidden, alignment 0.5 gives 900 -
        // 0.5 * 180 = 810. Near either end of the range the clamp wins over the alignment.
        const qreal target = std::clamp(box.top() - alignment * (size - hidden - box.height()), min, max);
        const qreal now = f->property("contentY").toReal();
        if (std::abs(target - now) < 0.01)
            continue;
        // The same animation the key layer's reveal uses, so the two never pull against each other.
        auto *anim = f->findChild<QPropertyAnimation *>(QStringLiteral("tavReveal_contentY"), Qt::FindDirectChildrenOnly);
        // Stopped even when the move is to be immediate, or a running animation would write over
        // the new position.
        if (anim)
            anim->stop();
        const int ms = animate ? TvFocus::instance()->revealDuration() : 0;
        if (ms <= 0) {
            f->setProperty("contentY", target);
            continue;
        }
        if (!anim) {
            // Made once as the flickable's child and found again by its name, so later calls
            // retarget it instead of adding a second writer of contentY.
            anim = new QPropertyAnimation(f, "contentY", f);
            anim->setObjectName(QStringLiteral("tavReveal_contentY"));
            anim->setEasingCurve(QEasingCurve::OutCubic);
        }
        anim->setDuration(ms);
        anim->setStartValue(now);
        anim->setEndValue(target);
        anim->start();
    }
}
