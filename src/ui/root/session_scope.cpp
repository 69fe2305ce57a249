#include "ui/root/session_scope.h"

#include <QLoggingCategory>
#include <QQmlEngine>

#include "app/session/app_session.h"

namespace {
Q_LOGGING_CATEGORY(lcScope, "tavlo.session")
}  // namespace

SessionScope::SessionScope(QObject *parent) : QObject(parent)
{
    connect(SessionFace::instance(), &SessionFace::attachedChanged, this, &SessionScope::_reread);
    connect(SessionFace::instance(), &SessionFace::panelChanged, this, &SessionScope::_reread);
    _reread();
}

void SessionScope::_reread()
{
    AppSession *s = SessionFace::instance()->session();
    const QString key = s ? s->account().deviceKey() : QString();
    if (key == _deviceKey)
        return;
    _deviceKey = key;
    emit deviceKeyChanged();
}

SessionScope *SessionScope::instance()
{
    static SessionScope *scope = new SessionScope;
    return scope;
}

SessionScope *SessionScope::create(QQmlEngine *, QJSEngine *)
{
    SessionScope *s = instance();
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

SessionFace *SessionScope::face()
{
    SessionFace *f = SessionFace::instance();
    if (!f->attached()) {
        qCCritical(lcScope, "no session is attached");
        return nullptr;
    }
    return f;
}

QObject *SessionScope::of(QObject *) const { return face(); }

QObject *SessionScope::read(QObject *) const { return face(); }
