/*
 * Creates the history controller and answers its confirmation requests with a dialog. Each request
 * goes through the lambda to _ask(), which finds the view's engine, shows the dialog body, gives
 * it the three texts and waits for the route's result. With no view, engine or component the
 * answer is false, so nothing is removed.
 */
#include "ui/history/history_panel_source.h"

#include "ui/content/dialog_result.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/session/session_face.h"

#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>

HistoryPanelSource::HistoryPanelSource(QObject *parent) : QObject(parent)
{
    QPointer<HistoryPanelSource> self(this);
    // QML makes the source with no arguments: its session is the face's, read once here.
    _controller = new HistoryPanelController(
        SessionFace::instance()->session(),
        [self](const QString &action, const QString &text, const QString &title) -> QCoro::Task<bool> {
            // The lambda is not a coroutine itself, so a refusal has to be wrapped in a small one
            // that completes with false.
            if (!self)
                return []() -> QCoro::Task<bool> { co_return false; }();
            return self->_ask(action, text, title);
        },
        this);
}

void HistoryPanelSource::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    emit viewChanged();
}

QCoro::Task<bool> HistoryPanelSource::_ask(QString action, QString text, QString title)
{
    QQmlEngine *engine = _view ? qmlEngine(_view) : nullptr;
    if (!engine)
        co_return false;
    QQmlComponent *body = Nav::instance()->typeComponentIn(engine, QStringLiteral("HistoryConfirmDialog"));
    if (!body)
        co_return false;
    QPointer<NavRoute> route = Nav::instance()->showV2Dialog(_view, body, 820);
    setBodyProperties(
        route, {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}, {QStringLiteral("action"), action}});
    // Only a real bool that is true counts as yes; a string or number that would merely convert to
    // true does not.
    const QVariant result = co_await routeResult(route);
    // Back or a tap outside gives no answer: not confirmed.
    co_return result.typeId() == QMetaType::Bool &&result.toBool();
}
