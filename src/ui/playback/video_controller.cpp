/*
 * Sets a player's video output and decoding once, at construction, then lets a single view at a
 * time hold its picture.
 */
#include "ui/playback/video_controller.h"

VideoController::VideoController(Player *player, const QString &vo, const QString &hwdec)
    : QObject(player), _player(player), _vo(vo), _hwdec(hwdec)
{
    if (!player)
        return;
    player->setPlayerProperty(QStringLiteral("vo"), vo);
    player->setPlayerProperty(QStringLiteral("hwdec"), hwdec);
    player->setPlayerProperty(QStringLiteral("vid"), QStringLiteral("auto"));
}

bool VideoController::claim(QObject *view)
{
    // The holder may claim again; a view destroyed without release() reads as null here, so
    // another can claim.
    if (_view && _view != view)
        return false;
    _view = view;
    return true;
}

void VideoController::release(QObject *view)
{
    if (_view == view)
        _view = nullptr;
}
