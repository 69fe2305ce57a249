// The update prompt: what it may do with one offer (the actions the root view builds), the installer
// reached through the platform's "tavlo/update" channel, and the prompt's state machine from the offer to
// the download, the permission and the installer. The desktop never publishes an offer and nothing answers
// on the channel (every installer call answers false); the prompt is still complete for platforms that do.
#pragma once

#include "core/playback/method_channel.h"
#include "core/update/app_update.h"
#include "core/update/update_downloader.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

// The platform's package installer. A failed call (an error, no native side) and a null answer are false.
class AndroidUpdateInstaller
{
public:
    static QString channelName() { return QStringLiteral("tavlo/update"); }
    // The channel is the platform's unless a test gives its own.
    explicit AndroidUpdateInstaller(MethodChannel *channel = nullptr);

    QCoro::Task<bool> canInstall();
    QCoro::Task<bool> install(QString path);
    QCoro::Task<bool> openInstallSettings();
    QCoro::Task<bool> _call(QString method, QVariantMap arguments = {});

private:
    MethodChannel *_channel;
};

// What the prompt may do with one offer.
struct UpdateActions
{
    // The verified package file, or none; progress sees fractions 0 to 1.
    std::function<QCoro::Task<std::optional<QString>>(UpdateDownloader::Progress)> download;
    std::shared_ptr<AndroidUpdateInstaller> installer;
    // Puts the offer off (the snooze).
    std::function<QCoro::Task<void>()> later;
    // Goes on without updating, for this run.
    std::function<void()> continueRun;
    // With the install permission missing, show the manual way to the setting instead of opening it.
    bool manualPermission = false;
};

class UpdatePromptController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the update host")
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(int attempts READ attempts NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(bool required READ required CONSTANT)
    Q_PROPERTY(QString notes READ notes CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString requiredText READ requiredText NOTIFY textsChanged)
    // The state's message ("" for none), and whether it is drawn as an error.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
    // The state's buttons in order: {uid ("offer-go"), id, label, primary}; the first takes the focus.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)

public:
    enum class State { offer, downloading, failed, permission, permissionManual, installing, installFailed };
    Q_ENUM(State)

    UpdatePromptController(AppUpdate offer, UpdateActions actions, QObject *parent = nullptr);

    State state() const { return _state; }
    QString stateName() const;
    double progress() const { return _progress; }
    // The download's whole percent, rounded down.
    int percent() const;
    int attempts() const { return _attempts; }
    bool running() const { return _running; }
    bool closed() const { return _closed; }
    bool required() const { return _offer.required; }
    QString notes() const;
    QString title() const;
    QString requiredText() const;
    QString message() const;
    bool messageIsError() const;
    QVariantList buttons() const;
    // The ids of the state's buttons, in order.
    QStringList buttonIds() const;
    std::optional<QString> packageFile() const { return _file; }

    // A press of the button with that id in the current state; nothing when it is not there.
    Q_INVOKABLE void press(const QString &id);
    // Back: later for an optional offer; the exit question for a required one.
    Q_INVOKABLE void back();
    // The application resumed (back from the permission setting).
    Q_INVOKABLE void resumed();

signals:
    void changed();
    void textsChanged();
    // Remove the prompt's route, wherever it stands.
    void removeRequested();
    // Ask whether to leave the application.
    void exitRequested();

private:
    struct Button
    {
        QString id;
        QString labelKey;
        bool primary = false;
        void (UpdatePromptController::*action)() = nullptr;
    };
    QList<Button> _buttons() const;
    void _closingButtons(QList<Button> &out) const;

    QCoro::Task<void> _run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> _doStart();
    QCoro::Task<void> _installFile();
    QCoro::Task<void> _doInstall();
    QCoro::Task<void> _doOpenSettings();
    void _start();
    void _install();
    void _openSettings();
    void _later();
    void _continue();
    void _set(State state);

    AppUpdate _offer;
    UpdateActions _actions;
    State _state = State::offer;
    double _progress = 0.0;
    int _attempts = 0;
    bool _running = false;
    bool _closed = false;
    std::optional<QString> _file;
};
