/*
 * Shows a held update offer in one prompt at a time and builds the actions that prompt uses.
 * _check looks for an offer with no video screen open and schedules _show, which runs the prompt
 * and checks again once it closes. The scheduled flag is held along that whole path and keeps a
 * second prompt out. RootUpdate makes the actions, which hold guarded pointers because they can be
 * called after the session or the root is gone.
 */
#include "ui/update/update_host.h"

#include "app/session/app_session.h"
#include "ui/canvas/frames.h"
#include "ui/canvas/tav_env.h"

#include <QStandardPaths>
#include <QTimer>

UpdateHostController::UpdateHostController(UpdateOfferHolder *offer, ActionsFactory factory, ShowPrompt show, TavEnv *env,
                                           QObject *parent)
    : QObject(parent), _env(env), _factory(std::move(factory)), _show_(std::move(show))
{
    connect(_env, &TavEnv::videoScreensChanged, this, &UpdateHostController::_check);
    // This ends in _check(), so an offer already held at construction is scheduled without waiting
    // for a change.
    setOfferHolder(offer);
}

void UpdateHostController::setOfferHolder(UpdateOfferHolder *offer)
{
    // Without this, changes of the previous holder would go on triggering checks.
    if (_offer)
        disconnect(_offer, nullptr, this, nullptr);
    _offer = offer;
    if (_offer)
        connect(_offer, &UpdateOfferHolder::changed, this, &UpdateHostController::_check);
    _check();
}

void UpdateHostController::_setScheduled(bool on)
{
    if (_scheduled == on)
        return;
    _scheduled = on;
    emit scheduledChanged();
}

void UpdateHostController::_check()
{
    if (_scheduled || !_offer || !_offer->value() || (_env && _env->videoScreens() > 0))
        return;
    _setScheduled(true);
    // The callback may come after this object is destroyed; the guard then makes it do nothing.
    QPointer<UpdateHostController> self(this);
    auto action = [self] {
        if (self)
            self->_show();
    };
    if (_frames)
        _frames->afterFrame(this, action);
    else
        QTimer::singleShot(0, this, action);
}

QCoro::Task<void> UpdateHostController::_show()
{
    // Checked again because the offer may have been withdrawn or a video opened since scheduling.
    // The flag must be released here, or every later _check() would return at once.
    if (!_offer || !_offer->value() || (_env && _env->videoScreens() > 0)) {
        _setScheduled(false);
        co_return;
    }
    QPointer<UpdateHostController> self(this);
    bool failed = false;
    try {
        // Copied, since the holder may be changed or cleared while the prompt is open.
        const AppUpdate offer = *_offer->value();
        UpdateActions actions = _factory(offer);
        co_await _show_(offer, std::move(actions));
    } catch (...) {
        // That showing ends; the next change of the offer or of the video screens checks again.
        failed = true;
    }
    // The await lasts as long as the prompt does, and this object may be destroyed meanwhile, so
    // no member may be touched before this test.
    if (!self)
        co_return;
    // Cleared before the new check, which returns early while the flag is set. After a failure
    // there is no new check, as it could repeat the same failure in a loop.
    self->_setScheduled(false);
    // An offer still held (the prompt was removed from outside) is shown again.
    if (!failed)
        self->_check();
}

namespace {

// Free coroutines over values: an action may outlive the record that held it.
QCoro::Task<std::optional<QString>> downloadFor(QPointer<RootUpdate> root, QPointer<AppSession> session, AppUpdate offer,
                                                UpdateDownloader::Progress progress)
{
    if (!root || !session)
        co_return std::nullopt;
    // Read before the await, while the session is known to exist.
    const QStringList origins = session->updateFallbackOrigins();
    co_return co_await root->downloader()->download(std::move(offer), origins, std::move(progress));
}

QCoro::Task<void> snoozeFor(QPointer<AppSession> session, AppUpdate offer)
{
    if (session)
        co_await session->snoozeUpdate(std::move(offer));
}

}  // namespace

RootUpdate::RootUpdate(AppSession *session, QString directory, QObject *parent)
    : QObject(parent), _session(session), _directory(std::move(directory))
{
}

UpdateDownloader *RootUpdate::downloader()
{
    if (!_downloader) {
        QString dir = _directory;
        if (dir.isEmpty())
            dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/updates");
        _downloader = new UpdateDownloader(dir, this);
        _downloader->idleTimeoutMs = 30000;
    }
    return _downloader;
}

UpdateActions RootUpdate::updateActions(const AppUpdate &offer)
{
    QPointer<RootUpdate> self(this);
    // The clean-up runs on a later turn of the event loop and is never awaited; its failure is ignored.
    QTimer::singleShot(0, this, [self, version = offer.version] {
        if (self)
            self->downloader()->cleanup(version);
    });
    // Made for the first offer and shared by the actions of later ones.
    if (!_installer)
        _installer = std::make_shared<AndroidUpdateInstaller>();
    QPointer<AppSession> session = _session;
    UpdateActions a;
    a.download = [self, session, offer](UpdateDownloader::Progress progress) {
        return downloadFor(self, session, offer, std::move(progress));
    };
    a.installer = _installer;
    a.later = [session, offer] { return snoozeFor(session, offer); };
    // Clearing the offer keeps the host's check after the prompt closes from showing it again.
    a.continueRun = [session] {
        if (session)
            session->updateOffer->set(std::nullopt);
    };
    a.manualPermission = _session && _session->platform.fireTv;
    return a;
}
