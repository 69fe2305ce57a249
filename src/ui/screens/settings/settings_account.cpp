/*
 * Reads the signed-in account through the settings screen's session, turns it into the texts and
 * button choice that QML binds to, and runs the two confirmed actions. The session is fetched
 * again at each call, and a missing one gives empty texts and no button. Sign-out and removal
 * share one path: ask, check again, raise the busy flag, await the session, then lower the flag
 * and set the message.
 */
#include "ui/screens/settings/settings_account.h"

#include "app/session/app_session.h"
#include "core/config/config.h"
#include "core/device/device_identity.h"
#include "ui/strings/tav_strings.h"
#include "ui/screens/settings/settings_controller.h"

namespace {
QString text(const char *key) { return Strings::tr(QString::fromLatin1(key)); }
}  // namespace

AccountPanelController::AccountPanelController(SettingsController *screen) : QObject(screen), _screen(screen) {}

bool AccountPanelController::_open() const { return _screen->isOpen(); }

QString AccountPanelController::partnerName() const
{
    AppSession *s = _screen->session();
    // The name is given for a partner sign-in alone; any other source gives "", which hides the
    // line.
    if (!s || s->account().loginSource() != LoginSource::partner)
        return {};
    return s->account().partnerName();
}

QString AccountPanelController::_macDisplay() const
{
    AppSession *s = _screen->session();
    return s && !s->account().mac().isEmpty() ? DeviceIdentity::display(s->account().mac()) : QString();
}

QString AccountPanelController::_deviceKey() const
{
    AppSession *s = _screen->session();
    return s ? s->account().deviceKey() : QString();
}

QString AccountPanelController::versionText() const { return accountVersionText(config::version(), accountDesktopType()); }

AccountButton AccountPanelController::button() const
{
    AppSession *s = _screen->session();
    // Without a session the answer is none, so offersLogout() and offersRemoval() are both false.
    return s ? accountButton(s->account().loginSource(), s->canRemoveList()) : AccountButton::none;
}

void AccountPanelController::copy()
{
    const auto &copyText = _screen->deps().copyText;
    if (!copyText)
        return;
    // Copies the raw address and key, not the values that macText() and keyText() pass through
    // accountFactValue().
    copyText(accountCopyText(_macDisplay(), _deviceKey()));
    if (_open())
        emit _screen->toastRequested(text("fl_account_copied"));
}

void AccountPanelController::logout()
{
    if (!_signingOut)
        _logout();
}

QCoro::Task<void> AccountPanelController::_logout()
{
    // The controller can be destroyed while the coroutine is suspended, so self must be tested
    // after each co_await before a member is touched.
    QPointer<AccountPanelController> self(this);
    auto question = _screen->deps().confirm(text("logout_title"), text("logout_text"), text("logout"),
                                            QStringLiteral("logout"));
    const bool yes = co_await std::move(question);
    // The busy flag is tested again because it rises only after the answer: two presses could both
    // pass logout() and open two questions, and only the first yes goes on.
    if (!yes || !self || !_open() || _signingOut)
        co_return;
    QPointer<AppSession> s(_screen->session());
    if (!s)
        co_return;
    _signingOut = true;
    _message.clear();
    emit flagsChanged();
    auto task = s->logoutPartner();
    const Outcome out = co_await std::move(task);
    if (!self || !_open())
        co_return;
    _signingOut = false;
    _message = out.isOk() ? QString() : text("logout_err");
    emit flagsChanged();
}

void AccountPanelController::removeList()
{
    if (!_removing)
        _removeList();
}

QCoro::Task<void> AccountPanelController::_removeList()
{
    QPointer<AccountPanelController> self(this);
    auto question = _screen->deps().confirm(text("remove_title"), text("remove_text"), text("remove_confirm"),
                                            QStringLiteral("trash"));
    const bool yes = co_await std::move(question);
    if (!yes || !self || !_open() || _removing)
        co_return;
    QPointer<AppSession> s(_screen->session());
    if (!s)
        co_return;
    _removing = true;
    _message.clear();
    emit flagsChanged();
    auto task = s->removeList();
    const Outcome out = co_await std::move(task);
    if (!self || !_open())
        co_return;
    _removing = false;
    // The outcome carries a string key here, translated for display, whereas sign-out shows one
    // fixed text for every failure.
    _message = out.isOk() ? QString() : Strings::tr(out.error());
    emit flagsChanged();
    // The removal may have changed what canRemoveList() answers, so QML has to read the offered
    // button again.
    emit factsChanged();
    // The removal button is gone ("remove_soon"): the focus would be left on nothing.
    if (!out.isOk() && s && !s->canRemoveList())
        _screen->afterFrame([screen = _screen] { emit screen->focusMenuRequested(); });
}
