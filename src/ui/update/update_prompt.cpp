/*
 * Drives one offer from the question to the platform's package installer, and gives the view the
 * texts and buttons that fit each state. A press looks up the button in the current state's list
 * and calls its action. The download, install and settings actions pass through one gate that runs
 * one of them at a time, while putting the offer off or going on without it closes the prompt from
 * outside that gate. The controller may be destroyed during an awaited call, so steps that touch
 * members after an await check a QPointer first.
 */
#include "ui/update/update_prompt.h"

#include "core/text/text.h"
#include "ui/strings/tav_strings.h"

#include <QMetaEnum>
#include <QPointer>
#include <cmath>

AndroidUpdateInstaller::AndroidUpdateInstaller(MethodChannel *channel)
    : _channel(channel ? channel : &platformChannel(channelName()))
{
}

QCoro::Task<bool> AndroidUpdateInstaller::_call(QString method, QVariantMap arguments)
{
    MethodResult r;
    try {
        r = co_await _channel->invokeMethod(std::move(method), std::move(arguments));
    } catch (...) {
        co_return false;
    }
    // A real boolean true is required: a null answer, the number 1 or the text "true" all fail the
    // type test, though toBool() alone would accept the last two.
    co_return r.ok &&r.value.typeId() == QMetaType::Bool &&r.value.toBool();
}

QCoro::Task<bool> AndroidUpdateInstaller::canInstall() { return _call(QStringLiteral("canInstall")); }

QCoro::Task<bool> AndroidUpdateInstaller::install(QString path)
{
    return _call(QStringLiteral("install"), {{QStringLiteral("path"), path}});
}

QCoro::Task<bool> AndroidUpdateInstaller::openInstallSettings() { return _call(QStringLiteral("openInstallSettings")); }

UpdatePromptController::UpdatePromptController(AppUpdate offer, UpdateActions actions, QObject *parent)
    : QObject(parent), _offer(std::move(offer)), _actions(std::move(actions))
{
    // The install steps use the installer without a null test, so an empty one is replaced here,
    // before a button can be pressed.
    if (!_actions.installer)
        _actions.installer = std::make_shared<AndroidUpdateInstaller>();
    // Labels are translated when they are read, so a change of language needs both signals:
    // textsChanged for the title and the required text, changed for the message and the buttons.
    connect(Strings::changes(), &StringsCore::langChanged, this, [this] {
        emit textsChanged();
        emit changed();
    });
}

QString UpdatePromptController::stateName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(_state)));
}

int UpdatePromptController::percent() const { return int(std::floor(_progress * 100.0)); }

QString UpdatePromptController::notes() const { return text::trim(_offer.notes); }

QString UpdatePromptController::title() const
{
    return Strings::tr(QStringLiteral("fl_upd_title"), {{QStringLiteral("v"), _offer.version}});
}

QString UpdatePromptController::requiredText() const
{
    return _offer.required ? Strings::tr(QStringLiteral("fl_upd_required")) : QString();
}

QString UpdatePromptController::message() const
{
    switch (_state) {
    case State::offer: return QString();
    case State::downloading: return Strings::tr(QStringLiteral("fl_upd_downloading"), {{QStringLiteral("p"), percent()}});
    case State::failed: return Strings::tr(QStringLiteral("fl_upd_failed"));
    case State::permission: return Strings::tr(QStringLiteral("fl_upd_permission"));
    case State::permissionManual: return Strings::tr(QStringLiteral("fl_upd_permission_manual"));
    case State::installing: return Strings::tr(QStringLiteral("fl_upd_installing"));
    case State::installFailed: return Strings::tr(QStringLiteral("fl_upd_install_failed"));
    }
    return QString();
}

bool UpdatePromptController::messageIsError() const { return _state == State::failed || _state == State::installFailed; }

void UpdatePromptController::_closingButtons(QList<Button> &out) const
{
    // An optional offer can be put off from the start; a required one gets its way out after two
    // attempts. When the first download fails the count is 1 and retry stands alone; when the
    // second fails the count is 2 and continue joins it. A press of install counts as well.
    if (!_offer.required)
        out.append({QStringLiteral("later"), QStringLiteral("fl_upd_later"), false, &UpdatePromptController::_later});
    else if (_attempts >= 2)
        out.append(
            {QStringLiteral("continue"), QStringLiteral("fl_upd_continue"), false, &UpdatePromptController::_continue});
}

QList<UpdatePromptController::Button> UpdatePromptController::_buttons() const
{
    using P = UpdatePromptController;
    QList<Button> out;
    switch (_state) {
    case State::offer:
        out.append({QStringLiteral("go"),
                    _offer.required ? QStringLiteral("fl_upd_now_required") : QStringLiteral("fl_upd_now"), true,
                    &P::_start});
        _closingButtons(out);
        break;
    case State::downloading:
        // _closingButtons() would add continue here on a second attempt, so it is not used: a
        // required offer has no button at all while it downloads.
        if (!_offer.required)
            out.append({QStringLiteral("later"), QStringLiteral("fl_upd_later"), false, &P::_later});
        break;
    case State::failed:
        out.append({QStringLiteral("retry"), QStringLiteral("fl_upd_retry"), true, &P::_start});
        _closingButtons(out);
        break;
    case State::permission:
        out.append({QStringLiteral("settings"), QStringLiteral("fl_upd_open_settings"), true, &P::_openSettings});
        out.append({QStringLiteral("install"), QStringLiteral("fl_upd_install"), false, &P::_install});
        _closingButtons(out);
        break;
    case State::permissionManual:
    case State::installing:
        out.append({QStringLiteral("install"), QStringLiteral("fl_upd_install"), true, &P::_install});
        _closingButtons(out);
        break;
    case State::installFailed:
        out.append({QStringLiteral("retry"), QStringLiteral("fl_upd_retry"), true, &P::_install});
        _closingButtons(out);
        break;
    }
    return out;
}

QVariantList UpdatePromptController::buttons() const
{
    QVariantList out;
    // Ids repeat between states, so the uid carries the state: the install button is
    // "permission-install" in one and "installing-install" in another.
    const QString prefix = stateName() + QLatin1Char('-');
    for (const Button &b : _buttons())
        out.append(QVariantMap{{QStringLiteral("uid"), prefix + b.id},
                               {QStringLiteral("id"), b.id},
                               {QStringLiteral("label"), Strings::tr(b.labelKey)},
                               {QStringLiteral("primary"), b.primary}});
    return out;
}

QStringList UpdatePromptController::buttonIds() const
{
    QStringList out;
    for (const Button &b : _buttons())
        out.append(b.id);
    return out;
}

void UpdatePromptController::press(const QString &id)
{
    for (const Button &b : _buttons()) {
        if (b.id == id) {
            (this->*b.action)();
            return;
        }
    }
}

void UpdatePromptController::back()
{
    if (!_offer.required)
        _later();
    else if (!_closed)
        emit exitRequested();
}

void UpdatePromptController::_set(State state)
{
    if (_state == state)
        return;
    _state = state;
    emit changed();
}

QCoro::Task<void> UpdatePromptController::_run(std::function<QCoro::Task<void>()> action)
{
    // A second press while an action is awaited returns here with no effect, and so does one after
    // closing. _later() and _continue() do not come this way, which lets a running download be put
    // off.
    if (_running || _closed)
        co_return;
    QPointer<UpdatePromptController> self(this);
    _running = true;
    emit changed();
    try {
        co_await action();
    } catch (...) {
        // The flag is cleared on failure too, or no button that goes through here would work
        // again.
        if (self) {
            self->_running = false;
            emit self->changed();
        }
        throw;
    }
    if (self) {
        self->_running = false;
        emit self->changed();
    }
}

void UpdatePromptController::_start()
{
    _run([this] { return _doStart(); });
}

void UpdatePromptController::_install()
{
    _run([this] { return _doInstall(); });
}

void UpdatePromptController::_openSettings()
{
    _run([this] { return _doOpenSettings(); });
}

QCoro::Task<void> UpdatePromptController::_doStart()
{
    QPointer<UpdatePromptController> self(this);
    ++_attempts;
    emit changed();
    if (!_file) {
        _progress = 0.0;
        _set(State::downloading);
        emit changed();
        std::optional<QString> file;
        if (_actions.download) {
            auto progress = [self](double fraction) {
                if (!self || self->_closed)
                    return;
                // NaN and infinity become 0 and the rest is held within 0 and 1, so percent()
                // stays between 0 and 100: a fraction of 1.2 shows as 100.
                self->_progress = qBound(0.0, std::isfinite(fraction) ? fraction : 0.0, 1.0);
                emit self->changed();
            };
            try {
                file = co_await _actions.download(progress);
            } catch (...) {
                file.reset();
            }
        }
        // Closed meanwhile: the download's result is dropped (its files stay for the next time).
        if (!self || self->_closed)
            co_return;
        if (!file) {
            self->_set(State::failed);
            co_return;
        }
        self->_file = std::move(file);
    }
    co_await self->_installFile();
}

QCoro::Task<void> UpdatePromptController::_installFile()
{
    if (!_file)
        co_return;
    QPointer<UpdatePromptController> self(this);
    // Installer and path are copied before the first await: the controller may be gone when it
    // resumes, while the installer must last until its call returns.
    const std::shared_ptr<AndroidUpdateInstaller> installer = _actions.installer;
    const QString path = *_file;
    const bool can = co_await installer->canInstall();
    if (!self)
        co_return;
    // A missing permission is no failure: the file is kept, and resumed() or another press of
    // install picks it up.
    if (!can) {
        self->_set(self->_actions.manualPermission ? State::permissionManual : State::permission);
        co_return;
    }
    const bool opened = co_await installer->install(path);
    if (!self)
        co_return;
    self->_set(opened ? State::installing : State::installFailed);
}

QCoro::Task<void> UpdatePromptController::_doInstall()
{
    ++_attempts;
    emit changed();
    co_await _installFile();
}

QCoro::Task<void> UpdatePromptController::_doOpenSettings()
{
    QPointer<UpdatePromptController> self(this);
    const std::shared_ptr<AndroidUpdateInstaller> installer = _actions.installer;
    const bool opened = co_await installer->openInstallSettings();
    // A settings screen that did open leaves the state alone, and resumed() goes on from there; if
    // it did not open, the prompt turns to the manual text.
    if (self && !opened)
        self->_set(State::permissionManual);
}

void UpdatePromptController::_later()
{
    if (_closed)
        return;
    // Closed is set before the await, so a second press or a late download result finds the prompt
    // already shut while the later action is still running.
    _closed = true;
    emit changed();
    QPointer<UpdatePromptController> self(this);
    auto later = _actions.later;
    // The pointer and the function are parameters and not captures: parameters are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement.
    [](QPointer<UpdatePromptController> self, std::function<QCoro::Task<void>()> later) -> QCoro::Task<void> {
        if (later)
            co_await later();
        if (self)
            emit self->removeRequested();
    }(self, later);
}

void UpdatePromptController::_continue()
{
    if (_closed)
        return;
    _closed = true;
    emit changed();
    if (_actions.continueRun)
        _actions.continueRun();
    emit removeRequested();
}

void UpdatePromptController::resumed()
{
    if ((_state != State::permission && _state != State::permissionManual) || !_file || _running)
        return;
    QPointer<UpdatePromptController> self(this);
    const std::shared_ptr<AndroidUpdateInstaller> installer = _actions.installer;
    [](QPointer<UpdatePromptController> self, std::shared_ptr<AndroidUpdateInstaller> installer) -> QCoro::Task<void> {
        // The permission is asked for outside _run(), so coming back without it changes nothing on
        // screen; with it, _installFile() asks once more and installs. The attempt count is left
        // alone, as a return to the application is not a press.
        const bool can = co_await installer->canInstall();
        if (self && can)
            co_await self->_run([p = self.data()] { return p->_installFile(); });
    }(self, installer);
}
