// The navigation operations every screen calls (QML: Nav.openLive(this), Nav.showV2Dialog(...)):
// the fade route, one open operation per kind of page, dialogs, sheets, toasts and the exit question.
//
// Each operation takes the caller's item as context and acts on the navigator holding it (else the
// application's navigator); each answers the pushed NavRoute, which completes when the route is popped:
//   Nav.showV2Dialog(page, body, 820).then(r => { if (r === true) ... })
//
// The page of an open operation is the module's QML type of its Nav::Page (LiveScreen, VodScreen,
// MovieDetailsScreen, SeriesDetailsScreen, SearchScreen, PlayerScreen, SettingsScreen), built with the
// operation's argument as its property: a title as a TitleRef, a play request as a PlayRequest, both
// passed on as they came. A placeholder page stands in while the type does not exist. setPage() puts
// another component in a kind's place (tests).
#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "ui/content/title_ref.h"
#include "ui/screens/player/play_request.h"

class AppExit;
class Clock;
class TavCanvas;
class ClockTimer;
class NavRoute;
class Navigator;
class QQmlEngine;
class QQuickItem;

class Nav : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("ui/nav/nav_route.h")
    Q_MOC_INCLUDE("ui/nav/navigator.h")
    Q_MOC_INCLUDE("ui/canvas/tav_canvas.h")
    // Transition lengths, ms (tests set 0).
    Q_PROPERTY(int pageInMs MEMBER pageInMs NOTIFY timingsChanged)
    Q_PROPERTY(int pageOutMs MEMBER pageOutMs NOTIFY timingsChanged)
    Q_PROPERTY(int dialogMs MEMBER dialogMs NOTIFY timingsChanged)
    Q_PROPERTY(int sheetMs MEMBER sheetMs NOTIFY timingsChanged)
    Q_PROPERTY(int fieldMs MEMBER fieldMs NOTIFY timingsChanged)
    // The toast on screen, or null.
    Q_PROPERTY(QQuickItem *toast READ toast NOTIFY toastChanged)

public:
    // The pages the open operations push; each is one QML type of the module.
    enum class Page { Live, Vod, Movie, Series, Search, Player, Settings };
    Q_ENUM(Page)

    static Nav *instance();
    static Nav *create(QQmlEngine *, QJSEngine *);

    int pageInMs = 140;
    int pageOutMs = 180;
    int dialogMs = 160;
    int sheetMs = 180;
    int fieldMs = 120;
    // How long a toast stays.
    qint64 toastMs = 4000;

    // The navigator holding context (an item on a route's surface or inside a NavigatorHost), else the
    // key layer's root navigator.
    Q_INVOKABLE Navigator *navigatorFor(QObject *context) const;

    // The route every page is pushed with: fades in over 140 ms and out over 180 ms, opaque, with the
    // on-screen back button.
    Q_INVOKABLE NavRoute *fadeRoute(QQmlComponent *page, const QVariantMap &properties = {});
    // The route of a navigator's first page: shown at once, never popped by Back, no back button.
    Q_INVOKABLE NavRoute *firstRoute(QQmlComponent *page, const QVariantMap &properties = {});

    // Open operations: each pushes its page with fadeRoute. groupKey: a channel group's key or "".
    Q_INVOKABLE NavRoute *openLive(QObject *context, const QString &groupKey = QString());
    // kind: "movie" or "series".
    Q_INVOKABLE NavRoute *openVod(QObject *context, const QString &kind);
    // replace: in the top page's place (details to a related title) instead of over it. QML hands a
    // TitleRef (or an object of its fields), C++ the value itself.
    Q_INVOKABLE NavRoute *openMovie(QObject *context, const QVariant &movie, bool replace = false);
    Q_INVOKABLE NavRoute *openSeries(QObject *context, const QVariant &series, bool replace = false);
    NavRoute *openTitle(QObject *context, const TitleRef &title, bool replace = false);
    Q_INVOKABLE NavRoute *openSearch(QObject *context, const QString &query = QString());
    // QML hands a PlayRequest (PlayRequests.make, or a controller's intent).
    Q_INVOKABLE NavRoute *openPlayer(QObject *context, const QVariant &request);
    NavRoute *openPlayer(QObject *context, const PlayRequest &request);
    Q_INVOKABLE NavRoute *openSettings(QObject *context);

    // A centred card over the page, dimmed; the body (a Component) closes it with NavPage.close(value).
    // options: { dismissible: true } (false: a click on the dimmed area does nothing; Back still closes).
    Q_INVOKABLE NavRoute *showV2Dialog(QObject *context, QQmlComponent *body, qreal width = 820,
                                       const QVariantMap &options = {});
    // A panel at the right edge; a click on the dimmed area always closes it.
    Q_INVOKABLE NavRoute *showV2Sheet(QObject *context, QQmlComponent *body);
    // A notice near the bottom for 4 s; the next toast replaces it at once.
    Q_INVOKABLE void showToast(QObject *context, const QString &title, const QString &detail = QString());
    // The question whether to leave; leaving asks the application to quit (which saves the log and the
    // preferences on the way out).
    Q_INVOKABLE NavRoute *askExitApp(QObject *context);

    // Moves the focus from item to the following control of the key layer's scope (a field's next action).
    Q_INVOKABLE bool focusNext(QQuickItem *item);

    // Scrolls every scrollable around item (nearest first) so that item lies at alignment of the visible
    // height (0 leading edge, 1 trailing), the part a shown on-screen keyboard hides not counted as
    // visible; over the reveal time when animate, else at once.
    Q_INVOKABLE void revealAt(QQuickItem *item, qreal alignment, bool animate);
    // The design canvas that holds item, or null.
    Q_INVOKABLE TavCanvas *canvasOf(QQuickItem *item) const;
    // A type of the module by name (a kit control that may not exist yet), or null.
    Q_INVOKABLE QQmlComponent *typeComponent(QObject *context, const QString &name);
    // The same in an engine (dialogs made from C++): a component of the module's type, kept per engine.
    QQmlComponent *typeComponentIn(QQmlEngine *engine, const QString &name);

    // The component of a page (a test's stand-in, else the module's type).
    QQmlComponent *pageComponent(QQmlEngine *engine, Page page);
    // kind: a page's name ("live", "vod", "movie", "series", "search", "player", "settings"), which is
    // also the name of its routes.
    Q_INVOKABLE void setPage(const QString &kind, QQmlComponent *component);
    static QString pageName(Page page);
    // The QML type that a page is.
    static QString pageType(Page page);
    // The type of a page by its name ("" for none; the placeholder page says what it stands for).
    Q_INVOKABLE QString pageTypeOf(const QString &kind) const;

    QQuickItem *toast() const { return _toast; }
    // The toast timer's clock (the system clock when null).
    void setClock(Clock *clock);
    // What leaving asks (the application's exit; tests put their own, null restores it).
    void setExit(AppExit *exit);

signals:
    void timingsChanged();
    void toastChanged();

private:
    explicit Nav(QObject *parent = nullptr);
    NavRoute *_open(QObject *context, Page page, const QVariantMap &properties, bool replace = false);
    NavRoute *_modal(QObject *context, int kind, QQmlComponent *body, qreal width, bool dismissible);
    QQmlComponent *_internal(QQmlEngine *engine, const QString &type);
    void _useEngine(QQmlEngine *engine);
    void _dropToast();

    QHash<QString, QPointer<QQmlComponent>> _pages;  // set by setPage
    QHash<Page, QPointer<QQmlComponent>> _found;  // looked up in the module
    QHash<QString, QPointer<QQmlComponent>> _types;  // typeComponent's answers
    QPointer<QQmlEngine> _foundEngine;
    QPointer<QQuickItem> _toast;
    Clock *_clock = nullptr;
    ClockTimer *_toastTimer = nullptr;
    AppExit *_exit = nullptr;
};
