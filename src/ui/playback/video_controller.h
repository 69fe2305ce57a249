// What a video view shows: one player, with the output and decoding it was tuned with. A player's picture
// has one render context, so one view at a time shows it: the live preview and full screen are one view
// laid out anew, never two.
#pragma once

#include "ui/playback/player.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QObject;

class VideoController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the playback glue")
    Q_PROPERTY(Player *player READ player CONSTANT)

public:
    // Sets vo, hwdec and vid "auto" on the player (video on). Parented to the player.
    VideoController(Player *player, const QString &vo, const QString &hwdec);

    Player *player() const { return _player; }
    QString vo() const { return _vo; }
    QString hwdec() const { return _hwdec; }

    // The view that shows the picture; false when another view already does.
    bool claim(QObject *view);
    void release(QObject *view);
    QObject *view() const { return _view; }

private:
    QPointer<Player> _player;
    QString _vo;
    QString _hwdec;
    QPointer<QObject> _view;
};
