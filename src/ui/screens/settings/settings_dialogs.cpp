/*
 * Supplies the default functions behind the settings screen's questions, clipboard and page stack.
 * The confirmation and the password question go through showBody(), which opens a dialog body over
 * the screen's view and waits for its result, while the PIN step uses the PIN dialogs directly. A
 * view that is gone, a dialog that cannot open and a dismissal all end as a refusal, so callers
 * handle one negative case.
 */
#include "ui/screens/settings/settings_dialogs.h"

#include "ui/content/dialog_result.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/pin/pin_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>

QString SettingsPasswordCheck::check(const QString &password) const
{
    // With no check function the answer is "-": any text that is not empty counts as a refusal, so
    // no password is accepted.
    if (!_check)
        return QStringLiteral("-");
    // The function returns no value for an accepted password, which becomes "" here; a refusal
    // text is passed on as it is.
    return _check(password).value_or(QString());
}

namespace {

// The parameters are taken by value because the coroutine outlives the caller's expression and
// needs its own copies across the wait. Each step that fails returns an invalid QVariant, the same
// as a dialog closed without a value.
QCoro::Task<QVariant> showBody(QPointer<QQuickItem> view, QString type, QVariantMap properties, qreal width)
{
    if (!view)
        co_return QVariant();
    QQmlComponent *body = Nav::instance()->typeComponent(view, type);
    if (!body)
        co_return QVariant();
    QPointer<NavRoute> route = Nav::instance()->showV2Dialog(view, body, width);
    if (!route)
        co_return QVariant();
    setBodyProperties(route, properties);
    co_return co_await routeResult(route);
}

}  // namespace

void settingsDefaultDialogs(SettingsController *screen, SettingsDeps &deps)
{
    // The functions are stored in the screen's own deps and may run or resume late, so they hold a
    // guarded pointer and test it instead of keeping the screen alive.
    QPointer<SettingsController> self(screen);
    if (!deps.confirm)
        deps.confirm = [self](QString title, QString message, QString yes, QString yesIcon) -> QCoro::Task<bool> {
            QVariantMap properties;
            properties.insert(QStringLiteral("title"), title);
            properties.insert(QStringLiteral("message"), message);
            properties.insert(QStringLiteral("yes"), yes);
            properties.insert(QStringLiteral("yesIcon"), yesIcon);
            // If the screen is gone a null view is passed; showBody() then returns at once and the
            // answer is false.
            auto task = showBody(self ? self->view() : nullptr, QStringLiteral("SettingsConfirm"), properties, 820);
            const QVariant r = co_await std::move(task);
            // Back gives no value: not confirmed.
            co_return r.typeId() == QMetaType::Bool &&r.toBool();
        };
    if (!deps.askPinStep)
        deps.askPinStep = [self](QString title, QString message,
                                 PinPadController::Check check) -> QCoro::Task<std::optional<QString>> {
            if (!self || !self->view())
                co_return std::nullopt;
            auto task = ::askPinStep(PinDialogs::showOver(self->view()), title, message, std::move(check));
            const std::optional<QString> pin = co_await std::move(task);
            co_return pin;
        };
    if (!deps.askPassword)
        deps.askPassword = [self](QString title, QString message, QString yes,
                                  SettingsDeps::PasswordCheck check) -> QCoro::Task<bool> {
            if (!self || !self->view())
                co_return false;
            // The checker belongs to the screen, so it is destroyed with it if the dialog is still
            // waiting. The guard is null in that case and the delete below does nothing; otherwise
            // the delete frees the checker as soon as the dialog has answered.
            auto *checker = new SettingsPasswordCheck(std::move(check), self);
            QPointer<SettingsPasswordCheck> guard(checker);
            QVariantMap properties;
            properties.insert(QStringLiteral("title"), title);
            properties.insert(QStringLiteral("message"), message);
            properties.insert(QStringLiteral("yes"), yes);
            // Handed over as a QObject pointer so that the QML dialog can call check() on it.
            properties.insert(QStringLiteral("checker"), QVariant::fromValue<QObject *>(checker));
            auto task = showBody(self->view(), QStringLiteral("SettingsPasswordDialog"), properties, 820);
            const QVariant r = co_await std::move(task);
            delete guard.data();
            co_return r.typeId() == QMetaType::Bool &&r.toBool();
        };
    if (!deps.copyText)
        deps.copyText = [](const QString &text) {
            if (QClipboard *c = QGuiApplication::clipboard())
                c->setText(text);
        };
    if (!deps.closeAboveFirst)
        deps.closeAboveFirst = [self] {
            if (!self || !self->view())
                return;
            if (Navigator *nav = Nav::instance()->navigatorFor(self->view()))
                nav->popToFirst();
        };
}
