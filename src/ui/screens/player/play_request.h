// What on-demand playback starts from: a movie, an episode or a catch-up programme. Built by the screens
// that open the player (in C++ with a next function, or from QML through PlayRequests.make) and handed
// to Nav.openPlayer, which passes it on unchanged.
#pragma once

#include <QJSValue>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

struct PlayRequest
{
    Q_GADGET
    QML_VALUE_TYPE(playRequest)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(qint64 startMs MEMBER startMs)
    Q_PROPERTY(QString seriesId MEMBER seriesId)
    Q_PROPERTY(bool ask MEMBER ask)
    Q_PROPERTY(bool hasNext READ hasNext)

public:
    using Next = std::function<std::optional<PlayRequest>()>;

    QString kind;  // "movie", "episode" or "catchup", the watch-history kinds
    QString id;  // empty for catch-up: never saved to the history
    QString title;
    QString url;
    QString subtitle;
    QString image;
    qint64 startMs = 0;
    QString seriesId;
    bool ask = false;  // offer to resume from the history
    // The following episode's request; empty for movies and catch-up. Shared: copies call the same one.
    std::shared_ptr<const Next> next;

    bool hasNext() const { return next && *next; }
    std::optional<PlayRequest> callNext() const;
    void setNext(Next fn) { next = fn ? std::make_shared<const Next>(std::move(fn)) : nullptr; }

    // From a QML object {kind, id, title, url, subtitle, image, startMs, seriesId, ask, next}; next is a
    // function answering the next request (a PlayRequest or such an object) or null.
    static PlayRequest fromJs(const QJSValue &value);
    // A request carried in a QVariant (the gadget itself, or a QJSValue object).
    static std::optional<PlayRequest> fromVariant(const QVariant &value);
};


// QML: PlayRequests.make({kind: "movie", id: "7", title: "...", url: "..."}) gives the value to open.
class PlayRequests : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PlayRequests(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QVariant make(const QJSValue &fields) const;
};
