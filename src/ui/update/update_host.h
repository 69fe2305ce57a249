// Where the update prompt lives: the host decides when a published offer is shown (never while a video
// screen is open, one prompt at a time, after the next frame), and the root's update part builds the
// actions for an offer over one update downloader made on first need.
#pragma once

#include "core/update/app_update.h"
#include "core/update/update_downloader.h"
#include "ui/update/update_prompt.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class Frames;
class AppSession;
class TavEnv;
class UpdateOfferHolder;

class UpdateHostController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool scheduled READ scheduled NOTIFY scheduledChanged)

public:
    using ActionsFactory = std::function<UpdateActions(const AppUpdate &offer)>;
    // Opens the prompt (960 wide, not dismissible) and completes when it has closed.
    using ShowPrompt = std::function<QCoro::Task<void>(AppUpdate offer, UpdateActions actions)>;

    // env: whose open video screens hold the prompt back.
    UpdateHostController(UpdateOfferHolder *offer, ActionsFactory factory, ShowPrompt show, TavEnv *env,
                         QObject *parent = nullptr);

    // A prompt is scheduled or showing.
    bool scheduled() const { return _scheduled; }
    // Where the prompt waits for the next frame; the default waits for the next turn of the event loop.
    void setFrames(Frames *frames) { _frames = frames; }
    // Listens to another offer holder from now on.
    void setOfferHolder(UpdateOfferHolder *offer);

    void _check();

signals:
    void scheduledChanged();

private:
    QCoro::Task<void> _show();
    void _setScheduled(bool on);

    QPointer<UpdateOfferHolder> _offer;
    QPointer<TavEnv> _env;
    ActionsFactory _factory;
    ShowPrompt _show_;
    Frames *_frames = nullptr;
    bool _scheduled = false;
};

// The root view's part of the update: the actions of an offer and the one downloader behind them.
class RootUpdate : public QObject
{
    Q_OBJECT
public:
    // directory: where packages are kept; by default "updates" in the application-support directory.
    explicit RootUpdate(AppSession *session, QString directory = QString(), QObject *parent = nullptr);

    UpdateActions updateActions(const AppUpdate &offer);
    // Made on first use, then always the same.
    UpdateDownloader *downloader();
    bool hasDownloader() const { return _downloader != nullptr; }

private:
    QPointer<AppSession> _session;
    QString _directory;
    UpdateDownloader *_downloader = nullptr;
    std::shared_ptr<AndroidUpdateInstaller> _installer;
};
