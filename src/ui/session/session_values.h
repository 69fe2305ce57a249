// The values the session's face shows, each with named members: the open-progress steps, the operator
// message to show, the catalog's counts, the update offer and the panel's lists.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The marks of the list opening's steps; a step that has not arrived is "".
struct SessionSteps
{
    Q_GADGET
    QML_VALUE_TYPE(sessionSteps)
    Q_PROPERTY(QString server MEMBER server)
    Q_PROPERTY(QString live MEMBER live)
    Q_PROPERTY(QString movies MEMBER movies)
    Q_PROPERTY(QString series MEMBER series)
    Q_PROPERTY(QString cats MEMBER cats)
    Q_PROPERTY(QString ready MEMBER ready)
    Q_PROPERTY(bool empty READ isEmpty)
public:
    QString server, live, movies, series, cats, ready;

    // From the open list's steps by their keys ("server", "live", "movies", "series", "cats", "ready");
    // other keys are not steps.
    static SessionSteps fromHash(const QHash<QString, QString> &steps);
    // The mark of the step named key; "" while it has not arrived or for a key that is no step.
    QString value(const QString &key) const;
    bool has(const QString &key) const { return !value(key).isEmpty(); }
    bool isEmpty() const;
    bool operator==(const SessionSteps &) const = default;
};

// The operator message to show, in the language shown; shown is false when there is none.
struct SessionMessage
{
    Q_GADGET
    QML_VALUE_TYPE(sessionMessage)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(bool warning MEMBER warning)
    Q_PROPERTY(bool once MEMBER once)
public:
    bool shown = false;
    QString id, title, body;
    bool warning = false;
    bool once = false;
    bool operator==(const SessionMessage &) const = default;
};

// How many channels, movies, series and categories of each the open catalog holds; all 0 without one.
struct SessionCounts
{
    Q_GADGET
    QML_VALUE_TYPE(sessionCounts)
    Q_PROPERTY(int live MEMBER live)
    Q_PROPERTY(int movies MEMBER movies)
    Q_PROPERTY(int series MEMBER series)
    Q_PROPERTY(int liveCats MEMBER liveCats)
    Q_PROPERTY(int vodCats MEMBER vodCats)
    Q_PROPERTY(int seriesCats MEMBER seriesCats)
public:
    int live = 0, movies = 0, series = 0;
    int liveCats = 0, vodCats = 0, seriesCats = 0;
    bool operator==(const SessionCounts &) const = default;
};

// The update offered; offered is false without one.
struct SessionUpdateOffer
{
    Q_GADGET
    QML_VALUE_TYPE(sessionUpdateOffer)
    Q_PROPERTY(bool offered MEMBER offered)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(bool required MEMBER required)
    Q_PROPERTY(QString notes MEMBER notes)
public:
    bool offered = false;
    QString version;
    bool required = false;
    QString notes;
    bool operator==(const SessionUpdateOffer &) const = default;
};

// One of the panel's lists.
struct SessionListEntry
{
    Q_GADGET
    QML_VALUE_TYPE(sessionListEntry)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
public:
    QString id, name;
    bool operator==(const SessionListEntry &) const = default;
};
