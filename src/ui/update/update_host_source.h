// What the update host's view stands on: the host's rules over the session's offer and the video screen
// count, the root's update actions for each offer, and the prompt shown with the kit's dialog (960 wide,
// not dismissible) over the view's navigator, one prompt controller per showing.
#pragma once

#include "ui/update/update_host.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class SessionFace;

// What the update host's view works with. Every member may be left empty.
struct UpdateHostDeps
{
    // The prompt's actions for an offer; the root's download and installer when empty.
    UpdateHostController::ActionsFactory actions;
};

class UpdateHostSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // A prompt is scheduled or showing.
    Q_PROPERTY(bool scheduled READ scheduled NOTIFY scheduledChanged)

public:
    explicit UpdateHostSource(QObject *parent = nullptr);

    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);
    bool scheduled() const { return _host && _host->scheduled(); }
    UpdateHostController *host() const { return _host; }

    // Tests; kept for the view's life.
    void setDeps(UpdateHostDeps deps) { _deps = std::move(deps); }

signals:
    void viewChanged();
    void scheduledChanged();

private:
    void _attach();
    UpdateActions _actions(const AppUpdate &offer);
    QCoro::Task<void> _prompt(AppUpdate offer, UpdateActions actions);

    UpdateHostDeps _deps;
    QPointer<QQuickItem> _view;
    // QML makes the source with no arguments: the face it follows is the application's, taken once.
    SessionFace *_face;
    QPointer<AppSession> _session;
    UpdateHostController *_host = nullptr;
    RootUpdate *_root = nullptr;
};
