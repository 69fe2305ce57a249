/*
 * Turns an animation value into the painted icon and holds the process-wide motion settings.
 * LogoIcon::setValue() converts the value to a LogoFrame through logo::frameAt(), and paint()
 * draws from that stored frame alone, so the frame has to be stored before a repaint is requested.
 * LogoMotion is a separate singleton shared by C++ and QML; LogoIcon does not consult it.
 */
#include "ui/logo/logo_icon.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

LogoMotion::LogoMotion(QObject *parent) : QObject(parent)
{
    _reduced = qEnvironmentVariableIntValue("TAVLO_REDUCED_MOTION") == 1;
}

LogoMotion *LogoMotion::instance()
{
    static LogoMotion *motion = new LogoMotion;
    return motion;
}

LogoMotion *LogoMotion::create(QQmlEngine *, QJSEngine *)
{
    LogoMotion *m = instance();
    // QML gets the same object as C++, so the engine must not own it; otherwise it could delete
    // what instance() still hands out.
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

void LogoMotion::setReducedMotion(bool on)
{
    if (_reduced == on)
        return;
    _reduced = on;
    emit changed();
}

LogoIcon::LogoIcon(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void LogoIcon::setValue(qreal value)
{
    value = std::clamp(value, qreal(0), qreal(1));
    if (value == _value)
        return;
    _value = value;
    const LogoFrame f = logo::frameAt(value * logo::runSeconds);
    // The word field is left out because paint() does not use it: in the last 0.2 s only word
    // changes, and valueChanged goes out without a repaint.
    const bool repaint = f.ring != _frame.ring || f.arc != _frame.arc || f.pop != _frame.pop;
    _frame = f;
    if (repaint)
        update();
    emit valueChanged();
}

void LogoIcon::paint(QPainter *p)
{
    ++_paints;
    // Logo units: the box is 386.16 x 452; the icon is a 100-unit square, three times enlarged, at
    // (52.08, 12).
    p->setRenderHint(QPainter::Antialiasing);
    p->scale(width() / 386.16, height() / 452.0);
    p->translate(52.08, 12);
    p->scale(3, 3);

    QLinearGradient blue(QPointF(10, 10), QPointF(90, 90));
    blue.setColorAt(0, QColor(0x7a, 0xb0, 0xff));
    blue.setColorAt(1, QColor(0x2e, 0x7b, 0xff));
    QLinearGradient teal(QPointF(60, 25), QPointF(80, 75));
    teal.setColorAt(0, QColor(0x03, 0xda, 0xc6));
    teal.setColorAt(1, QColor(0x5a, 0x97, 0xff));

    // The ring opens at the lower left and runs clockwise almost all the way round.
    constexpr double ringStart = 225, ringSpan = -320;
    if (_frame.ring > 0) {
        QPen pen(QBrush(blue), 11, Qt::SolidLine, Qt::RoundCap);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        const QRectF r(50 - 43, 50 - 43, 86, 86);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so a
        // negative span runs clockwise: ring 0.5 gives -160 × 16 = -2560.
        p->drawArc(r, int(ringStart * 16), int(ringSpan * _frame.ring * 16));
    }
    // The inner arc: the right half of a smaller circle, from the top down.
    if (_frame.arc > 0) {
        QPen pen(QBrush(teal), 7, Qt::SolidLine, Qt::RoundCap);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        const QRectF r(50 - 27, 50 - 27, 54, 54);
        p->drawArc(r, 90 * 16, int(-180 * _frame.arc * 16));
    }
    if (_frame.pop > 0) {
        p->save();
        // Scales about (56, 50) rather than the origin: at pop 1.12 the tip at x 68 lands on 56 +
        // 12 × 1.12 = 69.44.
        p->translate(56, 50);
        p->scale(_frame.pop, _frame.pop);
        p->translate(-56, -50);
        QPainterPath tri;
        tri.moveTo(46, 36);
        tri.lineTo(68, 50);
        tri.lineTo(46, 64);
        tri.closeSubpath();
        QPen round(QBrush(blue), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(round);
        p->setBrush(QBrush(blue));
        p->drawPath(tri);
        p->restore();
    }
}
