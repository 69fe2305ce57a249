// What the history panel's view stands on: the panel's controller over the session the screens show,
// and its question asked with the kit's dialog (820 wide) over the view's navigator.
#pragma once

#include "ui/history/history_panel.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class HistoryPanelSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(HistoryPanelController *controller READ controller CONSTANT)

public:
    explicit HistoryPanelSource(QObject *parent = nullptr);

    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);
    HistoryPanelController *controller() const { return _controller; }

signals:
    void viewChanged();

private:
    QCoro::Task<bool> _ask(QString action, QString text, QString title);

    QPointer<QQuickItem> _view;
    HistoryPanelController *_controller;
};
