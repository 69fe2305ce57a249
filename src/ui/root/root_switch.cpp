#include "ui/root/root_switch.h"

#include "ui/canvas/tav_env.h"
#include "ui/nav/navigator.h"

int RootSwitch::fadeMsDefault = 220;

RootSwitch::RootSwitch(QObject *parent) : QObject(parent) {}

QString RootSwitch::keyFor(SessionFace::Phase phase)
{
    switch (phase) {
    case SessionFace::Phase::Boot: return QStringLiteral("boot");
    case SessionFace::Phase::Entry: return QStringLiteral("entry");
    case SessionFace::Phase::Network: return QStringLiteral("issue-network");
    case SessionFace::Phase::ListIssue: return QStringLiteral("issue-listIssue");
    case SessionFace::Phase::Home: return QStringLiteral("home");
    }
    return QStringLiteral("boot");
}

bool RootSwitch::fades(const QString &from, const QString &to)
{
    return !from.isEmpty() && from != to;
}

void RootSwitch::setNavigator(Navigator *nav)
{
    if (_nav == nav)
        return;
    _nav = nav;
    emit navigatorChanged();
}

void RootSwitch::setPhase(SessionFace::Phase phase)
{
    const bool wasHome = _shown && _phase == SessionFace::Phase::Home;
    const QString before = _key;
    _phase = phase;
    _shown = true;
    _key = keyFor(phase);
    // After the frame that shows the new first page: every page pushed from home, dialogs included,
    // closes, whatever their guards say.
    if (wasHome && phase != SessionFace::Phase::Home) {
        QPointer<Navigator> nav = _nav;
        TavEnv::instance()->afterFrame(this, [nav] {
            if (nav)
                nav->popToFirst();
        });
    }
    if (before == _key)
        return;
    emit keyChanged();
    emit switched(_key, fades(before, _key));
}
