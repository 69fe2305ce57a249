// The application's root view in a window over a session that no server backs: the tests set the
// session's state and phase themselves and notify. Transitions take no time, the logo shows its end.
#pragma once

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/quick_items.h"
#include "ui/canvas/tav_env.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/logo/logo_icon.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/root/root_switch.h"
#include "ui/root/root_view.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The screens' tests set the session's phase themselves, through the session's public phase part (the
// session tests have their own probe, in another binary).
struct SessionProbe
{
    // As the session's own phase change: the phase, then the notification (also when the phase stays).
    static void setPhase(AppSession &s, AppSession::Phase p)
    {
        s.stage().setPhase(p);
        s.notify();
    }
};

struct RootScene
{
    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<AppPrefs> prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>());
    std::unique_ptr<AppSession> session;
    QQuickWindow window;
    std::unique_ptr<RootView> view;

    explicit RootScene(QSize size = QSize(1920, 1080))
    {
        SessionOptions options;
        options.panelBases = QStringList{QStringLiteral("http://127.0.0.1:9")};
        session = std::make_unique<AppSession>(dir.path() + QStringLiteral("/lists"), log, PlatformInfo(), *prefs, options);
        session->accountForSetUp().setMac(QStringLiteral("1a:2b:3c:4d:5e:6f"));
        session->accountForSetUp().setWebAddress(QStringLiteral("https://add.example"));
        SessionFace::setSession(session.get());
        window.resize(size);
        window.show();
        view = std::make_unique<RootView>(&window);
    }
    ~RootScene()
    {
        view.reset();
        SessionFace::setSession(nullptr);
        TvKeys::instance()->setScope(nullptr);
    }

    static void instant()
    {
        Nav *nav = Nav::instance();
        nav->pageInMs = nav->pageOutMs = nav->dialogMs = nav->sheetMs = nav->fieldMs = 0;
        TvFocus::instance()->setRevealDuration(0);
        RootSwitch::fadeMsDefault = 0;
        LogoMotion::instance()->setReducedMotion(true);
        TvKeys::install(false);
    }

    bool ready() { return view->show(false) && QTest::qWaitForWindowActive(&window); }
    void phase(AppSession::Phase p) { SessionProbe::setPhase(*session, p); }
    Navigator *nav() const { return qobject_cast<Navigator *>(view->root()->property("navigator").value<QObject *>()); }
    QQuickItem *item(const QString &name) const { return find(view->root(), name); }
    static QQuickItem *find(QQuickItem *at, const QString &name) { return QuickItems::findVisible(at, name); }
    // The page the switch shows.
    QQuickItem *page() const
    {
        QQuickItem *root = view->root()->findChild<QQuickItem *>(QStringLiteral("tavRoot"));
        return root ? root->property("current").value<QQuickItem *>() : nullptr;
    }
    QString focusName() const { return QuickItems::focusName(window); }
    void key(int key) { QTest::keyClick(&window, Qt::Key(key)); }
    // Presses the arrow until the named control has the focus; false after a bound of presses.
    bool walkTo(int arrow, const QString &name, int bound = 12)
    {
        for (int i = 0; i < bound; ++i) {
            if (focusName() == name)
                return true;
            key(arrow);
        }
        return focusName() == name;
    }
    // Reaches a control of a wrapping row: along the row, then down to the next row and along it.
    bool reach(const QString &name)
    {
        return walkTo(Qt::Key_Right, name, 6) || walkTo(Qt::Key_Down, name, 1) || walkTo(Qt::Key_Left, name, 6) ||
               walkTo(Qt::Key_Right, name, 6);
    }
    QString text(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing>");
    }
};
