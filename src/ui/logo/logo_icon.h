// The opening logo's painter and its settings. LogoIcon paints the icon (outer ring, inner arc, play
// triangle) for one moment of the timeline; it repaints only when what it draws changes.
#pragma once

#include "ui/logo/logo_timeline.h"

#include <QObject>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Settings of the opening logo. Qt offers no reduced-motion query, so it is a setting of our own: on, the
// logo shows its end state at once (TAVLO_REDUCED_MOTION=1 turns it on at start).
class LogoMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY changed)
    Q_PROPERTY(int startDelayMs MEMBER startDelayMs NOTIFY changed)
    Q_PROPERTY(int runMs MEMBER runMs NOTIFY changed)

public:
    static LogoMotion *instance();
    static LogoMotion *create(QQmlEngine *, QJSEngine *);
    bool reducedMotion() const { return _reduced; }
    void setReducedMotion(bool on);
    int startDelayMs = logo::startDelayMs;
    int runMs = logo::runMs;

signals:
    void changed();

private:
    explicit LogoMotion(QObject *parent = nullptr);
    bool _reduced = false;
};

class LogoIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The animation's value, 0..1 over its run.
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(qreal ring READ ring NOTIFY valueChanged)
    Q_PROPERTY(qreal arc READ arc NOTIFY valueChanged)
    Q_PROPERTY(qreal pop READ pop NOTIFY valueChanged)
    Q_PROPERTY(qreal word READ word NOTIFY valueChanged)
    // How many times the icon was painted (the tests read it).
    Q_PROPERTY(int paints READ paints)

public:
    explicit LogoIcon(QQuickItem *parent = nullptr);

    qreal value() const { return _value; }
    void setValue(qreal value);
    qreal ring() const { return _frame.ring; }
    qreal arc() const { return _frame.arc; }
    qreal pop() const { return _frame.pop; }
    qreal word() const { return _frame.word; }
    int paints() const { return _paints; }

    void paint(QPainter *painter) override;

signals:
    void valueChanged();

private:
    qreal _value = 0;
    LogoFrame _frame;
    int _paints = 0;
};
