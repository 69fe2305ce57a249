// The panels' actions of the settings screen: language, parental PIN, hidden categories, live options,
// list refresh and list choice.
#include "ui/screens/settings/settings_controller.h"

#include "app/session/app_session.h"
#include "core/config/config.h"
#include "ui/strings/tav_strings.h"

namespace {

QString text(const char *key) { return Strings::tr(QString::fromLatin1(key)); }

// Changes the list from outside the screen, which the first step closes.
QCoro::Task<void> openListDetached(QPointer<AppSession> session, PanelList list)
{
    if (!session)
        co_return;
    auto task = session->changeList(std::move(list));
    co_await std::move(task);
}

}  // namespace

void SettingsController::chooseLanguage(const QString &code)
{
    AppSession *s = session();
    if (!s)
        return;
    s->settings().setLang(code);
    Strings::setLang(s->settings().lang());
}

void SettingsController::chooseFormat(const QString &name)
{
    AppSession *s = session();
    if (!s)
        return;
    s->settings().setStreamFormat(StreamFormatX::parse(name));
}

void SettingsController::focusFormat()
{
    if (!_groupingFocused)
        return;
    _groupingFocused = false;
    emit flagsChanged();
}

void SettingsController::focusGrouping()
{
    if (_groupingFocused)
        return;
    _groupingFocused = true;
    emit flagsChanged();
}

void SettingsController::toggleGrouping()
{
    AppSession *s = session();
    if (!s)
        return;
    // Absent reads as on, so the first toggle stores off.
    s->settings().setGrouping(!s->settings().grouping());
}

void SettingsController::toggleCategory(const QString &id)
{
    AppSession *s = session();
    const QString kind = settingsHideKind(_selected);
    if (!s || kind.isEmpty() || kind != _shownHideKind)
        return;
    const QStringList next = settingsToggledHidden(_catalogIds(kind), s->library().hiddenCategories(kind), id);
    s->library().setHiddenCategories(kind, next);
}

void SettingsController::refresh()
{
    // One refresh at a time from this screen.
    if (_refreshing)
        return;
    _refresh();
}

QCoro::Task<void> SettingsController::_refresh()
{
    QPointer<SettingsController> self(this);
    QPointer<AppSession> s(session());
    _refreshing = true;
    emit flagsChanged();
    bool ok = false;
    if (s) {
        auto task = s->refreshList();
        ok = co_await std::move(task);
    }
    if (!_alive(self))
        co_return;
    _refreshing = false;
    emit flagsChanged();
    _toast(ok ? QStringLiteral("list_updated") : QStringLiteral("list_update_failed"));
}

void SettingsController::chooseList(int index)
{
    AppSession *s = session();
    const QList<PanelList> lists = s ? s->account().lists() : QList<PanelList>();
    if (index < 0 || index >= lists.size())
        return;
    const PanelList list = lists.at(index);
    const bool current = s->list().current() && !s->list().current()->id.isEmpty() && s->list().current()->id == list.id;
    if (current)
        return;
    QPointer<AppSession> guard(s);
    const auto closeAboveFirst = _deps.closeAboveFirst;
    // This screen goes with the pages above the first: nothing of it is touched after this line.
    if (closeAboveFirst)
        closeAboveFirst();
    openListDetached(guard, list);
}

void SettingsController::changePin() { _changePin(); }

QCoro::Task<void> SettingsController::_changePin()
{
    QPointer<SettingsController> self(this);
    QPointer<AppSession> s(session());
    if (!s || !_deps.askPinStep)
        co_return;
    const QString title = text("change_pin");
    // The stored PIN is read at the moment of the check. Every awaited call is a named task: the compiler
    // destroys temporaries of an awaited expression twice.
    const PinPadController::Check currentCheck = [s](const QString &pin) -> std::optional<QString> {
        if (s && s->prefs.parentalPinMatches(pin))
            return std::nullopt;
        return text("pin_wrong");
    };
    auto first = _deps.askPinStep(title, text("current_pin") + QStringLiteral(" · ") + text("change_pin_text"),
                                  currentCheck);
    const std::optional<QString> current = co_await std::move(first);
    if (!current || !_alive(self) || !s)
        co_return;
    auto second = self->_deps.askPinStep(title, text("new_pin"), PinPadController::Check());
    const std::optional<QString> fresh = co_await std::move(second);
    if (!fresh || !_alive(self) || !s)
        co_return;
    const QString chosen = *fresh;
    const PinPadController::Check sameCheck = [chosen](const QString &pin) -> std::optional<QString> {
        if (pinEquals(pin, chosen))
            return std::nullopt;
        return text("pin_mismatch");
    };
    auto third = self->_deps.askPinStep(title, text("confirm_pin"), sameCheck);
    const std::optional<QString> again = co_await std::move(third);
    if (!again || !_alive(self) || !s)
        co_return;
    // The adult unlock of this run stays as it is.
    s->prefs.setParentalPin(chosen);
    if (_alive(self))
        self->_toast(QStringLiteral("pin_saved"));
}

void SettingsController::forgotPin() { _forgotPin(); }

QCoro::Task<void> SettingsController::_forgotPin()
{
    QPointer<SettingsController> self(this);
    QPointer<AppSession> s(session());
    if (!s)
        co_return;
    // The reset is proven by the open list's account password; without an open account there is none.
    if (!s->list().client()) {
        _toast(QStringLiteral("fl_forgot_pin_no_list"));
        co_return;
    }
    auto question = _deps.confirm(text("forgot_pin"), text("forgot_pin_ask"), text("forgot_pin_confirm"), QString());
    const bool yes = co_await std::move(question);
    if (!yes || !_alive(self) || !s)
        co_return;
    const SettingsDeps::PasswordCheck check = [s](const QString &password) -> std::optional<QString> {
        // Neither the typed nor the account's password is logged or kept.
        if (!s || !s->list().client())
            return text("fl_forgot_pin_no_list");
        if (settingsSecretEquals(password, s->list().client()->login().password))
            return std::nullopt;
        return text("fl_forgot_pin_wrong");
    };
    auto ask = self->_deps.askPassword(text("forgot_pin"), text("fl_forgot_pin_password"), text("forgot_pin_confirm"),
                                       check);
    const bool proven = co_await std::move(ask);
    if (!proven || !s)
        co_return;
    // Confirmed: stored even when the screen closed meanwhile.
    s->prefs.setParentalPin(config::defaultPin());
    s->library().setAdultUnlocked(false);
    if (_alive(self))
        self->_toast(QStringLiteral("pin_reset_done"));
}
