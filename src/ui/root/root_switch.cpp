#include "ui/root/root_switch.h"

#include "ui/canvas/frames.h"
#include "ui/nav/navigator.h"

int RootSwitch::fadeMsDefault = 220;
int RootSwitch::retryHoldMsDefault = 900;

RootSwitch::RootSwitch(QObject *parent) : QObject(parent), _frames(Frames::canvas())
{
    _hold.setSingleShot(true);
    connect(&_hold, &QTimer::timeout, this, [this] { _show(_pending); });
}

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

bool RootSwitch::fades(const QString &from, const QString &to) { return !from.isEmpty() && from != to; }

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
    _phase = phase;
    _shown = true;
    // After the frame that shows the new first page: every page pushed from home, dialogs included,
    // closes, whatever their guards say.
    if (wasHome && phase != SessionFace::Phase::Home) {
        QPointer<Navigator> nav = _nav;
        _frames->afterFrame(this, [nav] {
            if (nav)
                nav->popToFirst();
        });
    }
    _pending = keyFor(phase);
    if (!_hold.isActive())
        _show(_pending);
}

void RootSwitch::_show(const QString &key)
{
    const QString before = _key;
    if (before == key)
        return;
    _key = key;
    // A panel that cannot be reached fails a retry within milliseconds: the boot page's "Loading…"
    // stays long enough to be seen, then the latest phase shows.
    if (key == QLatin1String("boot") && before.startsWith(QLatin1String("issue-")) && retryHoldMsDefault > 0)
        _hold.start(retryHoldMsDefault);
    emit keyChanged();
    emit switched(_key, fades(before, _key));
}
