#include "ui/update/update_host_source.h"

#include "ui/canvas/frames.h"
#include "app/session/app_session.h"
#include "ui/canvas/tav_env.h"
#include "ui/content/dialog_result.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/session/session_face.h"

#include <QGuiApplication>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>

UpdateHostSource::UpdateHostSource(QObject *parent) : QObject(parent), _face(SessionFace::instance())
{
    QPointer<UpdateHostSource> self(this);
    _host = new UpdateHostController(
        nullptr, [self](const AppUpdate &offer) { return self ? self->_actions(offer) : UpdateActions(); },
        [self](AppUpdate offer, UpdateActions actions) -> QCoro::Task<void> {
            if (!self)
                return []() -> QCoro::Task<void> { co_return; }();
            return self->_prompt(std::move(offer), std::move(actions));
        },
        TavEnv::instance(), this);
    // Shown once the next frame is on screen, as the root's other after-frame work.
    _host->setFrames(Frames::canvas());
    connect(_host, &UpdateHostController::scheduledChanged, this, &UpdateHostSource::scheduledChanged);
    connect(_face, &SessionFace::attachedChanged, this, &UpdateHostSource::_attach);
    _attach();
}

void UpdateHostSource::_attach()
{
    AppSession *session = _face->session();
    if (session == _session && (_session || !_root))
        return;
    _session = session;
    // The downloader and its client are the session's root's: made again only for another session.
    delete _root;
    _root = session ? new RootUpdate(session, QString(), this) : nullptr;
    _host->setOfferHolder(session ? session->updateOffer : nullptr);
}

void UpdateHostSource::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    emit viewChanged();
    _host->_check();
}

UpdateActions UpdateHostSource::_actions(const AppUpdate &offer)
{
    if (_deps.actions)
        return _deps.actions(offer);
    return _root ? _root->updateActions(offer) : UpdateActions();
}

QCoro::Task<void> UpdateHostSource::_prompt(AppUpdate offer, UpdateActions actions)
{
    QPointer<UpdateHostSource> self(this);
    QPointer<QQuickItem> view = _view;
    QQmlEngine *engine = view ? qmlEngine(view) : nullptr;
    if (!engine)
        co_return;
    QQmlComponent *body = Nav::instance()->typeComponentIn(engine, QStringLiteral("UpdatePromptDialog"));
    if (!body)
        co_return;
    auto *prompt = new UpdatePromptController(std::move(offer), std::move(actions), this);
    QQmlEngine::setObjectOwnership(prompt, QQmlEngine::CppOwnership);
    QPointer<NavRoute> route = Nav::instance()->showV2Dialog(view, body, 960, {{QStringLiteral("dismissible"), false}});
    if (!route) {
        prompt->deleteLater();
        co_return;
    }
    setBodyProperties(route, {{QStringLiteral("controller"), QVariant::fromValue(prompt)}});
    // On the next turn: the request may come from inside the navigator's own refused pop.
    connect(
        prompt, &UpdatePromptController::removeRequested, route,
        [route] {
            if (route)
                route->close();
        },
        Qt::QueuedConnection);
    connect(prompt, &UpdatePromptController::exitRequested, prompt, [view] {
        if (view)
            Nav::instance()->askExitApp(view);
    });
    // Back from the permission setting: the installer may start without a press.
    connect(qApp, &QGuiApplication::applicationStateChanged, prompt, [prompt](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            prompt->resumed();
    });
    QPointer<UpdatePromptController> made(prompt);
    co_await routeResult(route);
    // A download still running checks for its prompt after each wait; its result is dropped.
    if (made)
        made->deleteLater();
}
