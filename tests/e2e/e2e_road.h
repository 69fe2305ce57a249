// What the whole-road tests share: the application's root view in a real window under Xvfb over a real
// session with the system clock, against a loopback fake panel and the demo's Xtream server; the remote's
// keys (arrows, OK, Back) and the looks into the window that a walk needs. Only the screens' own
// transitions are shortened. Every wait is bounded by a condition.
#pragma once

#include "e2e_demo.h"

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "core/panel/panel_envelope.h"
#include "support/fake_panel.h"
#include "support/keyboard_probe.h"
#include "support/quick_items.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/logo/logo_icon.h"
#include "ui/nav/input_panel_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/root/root_switch.h"
#include "ui/root/root_view.h"
#include "ui/session/session_face.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <cmath>
#include <memory>

class E2eRoad
{
public:
    AppLog log;
    std::unique_ptr<AppPrefs> prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>());
    std::unique_ptr<AppSession> session;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<RootView> view;

    // The screens' page, dialog and focus transitions take no time; the remote's key layer is installed.
    static void instantTransitions()
    {
        Nav *n = Nav::instance();
        n->pageInMs = n->pageOutMs = n->dialogMs = n->sheetMs = n->fieldMs = 0;
        TvFocus::instance()->setRevealDuration(0);
        RootSwitch::fadeMsDefault = 0;
        LogoMotion::instance()->setReducedMotion(true);
        TvKeys::install(false);
    }

    ~E2eRoad() { close(); }

    // The session over a lists folder, against the fake panel (its bases and secret), shown in a new
    // window in key mode; the session is not started. False when the root view did not build.
    bool open(const QString &listsDir, const FakePanel &panel)
    {
        SessionOptions options;
        options.panelBases = panel.bases();
        options.envelope = PanelEnvelope(FakePanel::testSecret);
        session = std::make_unique<AppSession>(listsDir, log, PlatformInfo(), *prefs, options);
        SessionFace::setSession(session.get());
        window = std::make_unique<QQuickWindow>();
        window->resize(1920, 1080);
        window->show();
        view = std::make_unique<RootView>(window.get());
        if (!view->show(false))
            return false;
        window->requestActivate();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        TvKeys::instance()->setModoControle(true);
        return true;
    }

    // The window, the view and the session go, in that order.
    void close()
    {
        view.reset();
        window.reset();
        SessionFace::setSession(nullptr);
        session.reset();
    }

    Navigator *nav() const
    {
        return view && view->root() ? qobject_cast<Navigator *>(view->root()->property("navigator").value<QObject *>())
                                    : nullptr;
    }
    // The page the root switch shows for the phase.
    QQuickItem *page() const
    {
        QQuickItem *root = view->root()->findChild<QQuickItem *>(QStringLiteral("tavRoot"));
        return root ? root->property("current").value<QQuickItem *>() : nullptr;
    }
    // The content of the top route of the page stack: a pushed page or a dialog.
    QQuickItem *top() const
    {
        Navigator *n = nav();
        return n && n->top() ? n->top()->content() : nullptr;
    }
    QString topName() const { return top() ? top()->objectName() : QString(); }
    bool topIs(const char *name) const { return topName() == QLatin1String(name); }
    // The nearest route's content below the top whose name is given (a dialog may stand above it).
    QQuickItem *pageNamed(const QString &name) const
    {
        Navigator *n = nav();
        for (int i = n ? n->depth() - 1 : -1; i >= 0; --i) {
            QQuickItem *c = n->routeAt(i)->content();
            if (c && c->objectName() == name)
                return c;
        }
        return nullptr;
    }
    template <typename T>
    static T *controllerOf(QQuickItem *item)
    {
        return item ? qobject_cast<T *>(item->property("controller").value<QObject *>()) : nullptr;
    }
    // A visible item of that name: at or below at, else anywhere in the window.
    QQuickItem *find(const QString &name, QQuickItem *at = nullptr) const
    {
        return QuickItems::findVisible(at ? at : window->contentItem(), name);
    }
    // An item of that name at or below at, shown or not (a page covered by another is hidden).
    static QQuickItem *findAny(const QString &name, QQuickItem *at)
    {
        if (!at || at->objectName() == name)
            return at;
        const QList<QQuickItem *> children = at->childItems();
        for (QQuickItem *child : children)
            if (QQuickItem *hit = findAny(name, child))
                return hit;
        return nullptr;
    }
    QString textOf(const QString &name, QQuickItem *at = nullptr) const
    {
        QQuickItem *i = find(name, at);
        return i ? i->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    QString focusName() const { return QuickItems::focusName(*window); }
    // Where the focus is, for a failure's message: the focus item and its ancestors, the window's state.
    QString focusChain() const
    {
        QStringList chain;
        for (QQuickItem *i = window->activeFocusItem(); i; i = i->parentItem())
            chain << QStringLiteral("%1(%2)").arg(QString::fromLatin1(i->metaObject()->className()), i->objectName());
        return QStringLiteral("focus: [%1]; window active %2, focus window %3, phase %4, top %5")
            .arg(chain.join(u" < "))
            .arg(window->isActive())
            .arg(QGuiApplication::focusWindow() == window.get() ? "this"
                 : QGuiApplication::focusWindow()               ? "another"
                                                                : "none")
            .arg(session ? int(session->phase()) : -1)
            .arg(topName());
    }
    // The session's log and the focus, for failure messages.
    QString state() const { return focusChain() + QStringLiteral("; log: ") + describe(log); }

    void key(int k) { QTest::keyClick(window.get(), Qt::Key(k)); }

    // Presses the arrow until the named control has the focus; the focus can land a frame after the key
    // (a list making its next delegate), so each press waits for the move.
    bool walkTo(int arrow, const QString &name, int bound = 12)
    {
        for (int i = 0; i < bound; ++i) {
            if (focusName() == name)
                return true;
            const QString before = focusName();
            key(arrow);
            (void)QTest::qWaitFor([&] { return focusName() != before; }, 500);
        }
        return focusName() == name;
    }

    // Walks the focus to the visible control of that name with the arrows, each press toward it: along
    // the axis it lies furthest on, the other axis when that press moved nothing.
    bool reach(const QString &name, int bound = 30)
    {
        for (int i = 0; i < bound; ++i) {
            if (focusName() == name)
                return true;
            // The key layer reads the layout as the next frame will show it; so does the aim.
            tvfocus::polish(window.get());
            QQuickItem *target = find(name, top());
            QQuickItem *from = _focusedNamed();
            if (!target || !from)
                return false;
            const QPointF d = _centre(target) - _centre(from);
            const bool vertical = std::abs(d.y()) > from->height() / 2;
            const int along = vertical ? (d.y() > 0 ? Qt::Key_Down : Qt::Key_Up)
                                       : (d.x() > 0 ? Qt::Key_Right : Qt::Key_Left);
            if (_press(along))
                continue;
            const bool horizontal = std::abs(d.x()) > from->width() / 2;
            if (!vertical && !horizontal)
                return false;
            const int across = vertical ? (d.x() > 0 ? Qt::Key_Right : Qt::Key_Left)
                                        : (d.y() > 0 ? Qt::Key_Down : Qt::Key_Up);
            if (!_press(across))
                return false;
        }
        return focusName() == name;
    }

    // Back until the page stack is that deep (the player hides its controls or declines its card first).
    bool backTo(int depth, int bound = 8)
    {
        for (int i = 0; i < bound && nav()->depth() > depth; ++i) {
            const int before = nav()->depth();
            key(Qt::Key_Escape);
            (void)QTest::qWaitFor([&] { return nav()->depth() < before; }, 1500);
        }
        return nav()->depth() == depth;
    }

    // --- The on-screen keyboard ----------------------------------------------------------------------------
    InputPanelKeys *keyboard() const { return qobject_cast<InputPanelKeys *>(keyboardprobe::keysOf(window.get())); }
    // Shown and its highlight on a key: a walk over it can start.
    bool keyboardReady() const
    {
        InputPanelKeys *k = keyboard();
        return QGuiApplication::inputMethod()->isVisible() && k && k->current();
    }
    // Types the text with the arrows and OK on the keyboard's keys (letters in either case, digits on
    // the shown layout, blanks on the space bar); false when a key cannot be reached.
    bool typeOnKeyboard(const QString &text)
    {
        for (const QChar c : text) {
            if (!_pressKeyboard([c](QQuickItem *k) {
                    if (c == u' ')
                        return k->property("key").toInt() == Qt::Key_Space;
                    return k->property("text").toString().compare(QString(c), Qt::CaseInsensitive) == 0;
                }))
                return false;
        }
        return true;
    }
    // OK on the keyboard's Enter key, which submits the field.
    bool submitOnKeyboard()
    {
        return _pressKeyboard([](QQuickItem *k) {
            const int code = k->property("key").toInt();
            return code == Qt::Key_Return || code == Qt::Key_Enter;
        });
    }

    // --- The PIN pad ---------------------------------------------------------------------------------------
    // Types four digits on the PIN dialog's pad with the arrows and OK.
    bool typePin(const QString &pin)
    {
        for (const QChar c : pin) {
            if (!reach(QStringLiteral("pinKey-") + c))
                return false;
            key(Qt::Key_Return);
        }
        return true;
    }

private:
    static QPointF _centre(const QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }
    QQuickItem *_focusedNamed() const
    {
        QQuickItem *f = window->activeFocusItem();
        while (f && f->objectName().isEmpty())
            f = f->parentItem();
        return f;
    }
    bool _press(int arrow)
    {
        QQuickItem *before = window->activeFocusItem();
        key(arrow);
        return QTest::qWaitFor([&] { return window->activeFocusItem() != before; }, 500);
    }
    // Moves the keyboard's highlight with the arrows to the first key that matches and presses OK on it.
    template <typename Match>
    bool _pressKeyboard(Match match, int bound = 40)
    {
        InputPanelKeys *keys = keyboard();
        if (!keys)
            return false;
        const auto moved = [&](int arrow) {
            QQuickItem *before = keys->current();
            key(arrow);
            return QTest::qWaitFor([&] { return keys->current() != before; }, 500);
        };
        for (int i = 0; i < bound; ++i) {
            // A press can change the layout (the shift after a first capital): the highlight comes back.
            if (!QTest::qWaitFor([&] { return keys->current() != nullptr; }, 2000))
                return false;
            QQuickItem *target = nullptr;
            for (QQuickItem *k : keys->keys())
                if (match(k)) {
                    target = k;
                    break;
                }
            QQuickItem *at = keys->current();
            if (!target || !at)
                return false;
            if (at == target) {
                key(Qt::Key_Return);
                return true;
            }
            const QPointF d = _centre(target) - _centre(at);
            const bool vertical = std::abs(d.y()) > at->height() / 2;
            const int along = vertical ? (d.y() > 0 ? Qt::Key_Down : Qt::Key_Up)
                                       : (d.x() > 0 ? Qt::Key_Right : Qt::Key_Left);
            const int across = vertical ? (d.x() > 0 ? Qt::Key_Right : Qt::Key_Left)
                                        : (d.y() > 0 ? Qt::Key_Down : Qt::Key_Up);
            if (!moved(along) && !moved(across))
                return false;
        }
        return false;
    }
};
