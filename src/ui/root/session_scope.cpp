/*
 * Guards the way from QML to the session: both lookups end in one check, which logs and answers
 * null while no session is attached. A copy of the device key is kept beside it, read at
 * construction and again on two of the face's signals.
 */
#include "ui/root/session_scope.h"

#include <QLoggingCategory>
#include <QQmlEngine>

#include "app/session/app_session.h"

namespace {
Q_LOGGING_CATEGORY(lcScope, "tavlo.session")
}  // namespace

SessionScope::SessionScope(SessionFace *face, QObject *parent) : QObject(parent), _face(face)
{
    connect(_face, &SessionFace::attachedChanged, this, &SessionScope::_reread);
    connect(_face, &SessionFace::panelChanged, this, &SessionScope::_reread);
    _reread();
}

void SessionScope::_reread()
{
    // Without a session the key is empty, so a detach clears the one kept.
    AppSession *s = _face->session();
    const QString key = s ? s->account().deviceKey() : QString();
    if (key == _deviceKey)
        return;
    _deviceKey = key;
    emit deviceKeyChanged();
}

SessionScope *SessionScope::instance()
{
    // QML's singleton reads the application's one face; this is the one place the scope is made over it.
    static SessionScope *scope = new SessionScope(SessionFace::instance());
    return scope;
}

SessionScope *SessionScope::create(QQmlEngine *, QJSEngine *)
{
    SessionScope *s = instance();
    // The static pointer in instance() outlives any engine, so an engine must not delete the
    // object when it goes.
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

SessionFace *SessionScope::face() const
{
    SessionFace *f = _face;
    if (!f->attached()) {
        qCCritical(lcScope, "no session is attached");
        return nullptr;
    }
    return f;
}

QObject *SessionScope::of(QObject *) const { return face(); }

QObject *SessionScope::read(QObject *) const { return face(); }
