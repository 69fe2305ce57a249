// The palette (C) and the text-style builder (t) of the kit. Every colour of the interface comes from
// here; every text style is built by t() so that the family, the weights and the tabular figures stay
// one decision.
#pragma once

#include "ui/kit/text_style.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavlo::ui {

class C : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(C)
    QML_SINGLETON

    Q_PROPERTY(QColor bg READ bgColor CONSTANT)  // page and canvas; content on a highlighted control
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)  // dialogs, sheets, toasts
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)  // primary buttons, progress, checked radio, cursor
    Q_PROPERTY(QColor selectedFill MEMBER selectedFill CONSTANT)  // a selected list row
    Q_PROPERTY(QColor frame MEMBER frame CONSTANT)  // artwork frames, chips, fields at rest
    Q_PROPERTY(QColor placeholder MEMBER placeholder CONSTANT)  // behind network images; focused field
    Q_PROPERTY(QColor searchHighlight MEMBER searchHighlight CONSTANT)
    Q_PROPERTY(QColor white MEMBER white CONSTANT)  // default text; highlighted fill; outer art ring
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)  // bodies, plain row labels, button values
    Q_PROPERTY(QColor muted MEMBER muted CONSTANT)  // field labels, hints, dates, counts
    Q_PROPERTY(QColor trailingHighlighted MEMBER trailingHighlighted CONSTANT)
    Q_PROPERTY(QColor radioRing MEMBER radioRing CONSTANT)
    Q_PROPERTY(QColor live MEMBER live CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor info MEMBER info CONSTANT)  // informative icons in screens
    Q_PROPERTY(QColor heart MEMBER heart CONSTANT)
    Q_PROPERTY(QColor star MEMBER star CONSTANT)
    Q_PROPERTY(QColor shadow MEMBER shadow CONSTANT)  // under highlighted controls
    Q_PROPERTY(QColor shadowDeep MEMBER shadowDeep CONSTANT)  // under dialogs, toasts, highlighted art
    Q_PROPERTY(QColor black MEMBER black CONSTANT)  // behind video
    Q_PROPERTY(QColor selection MEMBER selection CONSTANT)  // selected text in fields
    Q_PROPERTY(QColor amber MEMBER amber CONSTANT)  // a warning mark
    Q_PROPERTY(QColor current MEMBER current CONSTANT)  // the current choice among the overlay's tiles
    Q_PROPERTY(QColor bright MEMBER bright CONSTANT)  // text over video
    Q_PROPERTY(QColor bootTop MEMBER bootTop CONSTANT)  // the start screen's backdrop, top to bottom
    Q_PROPERTY(QColor bootMiddle MEMBER bootMiddle CONSTANT)
    Q_PROPERTY(QColor bootBottom MEMBER bootBottom CONSTANT)
    Q_PROPERTY(QColor entryTop MEMBER entryTop CONSTANT)  // the entry screen's backdrop, over bg

public:
    static constexpr QRgb Bg = 0xFF0A0C10;
    static inline const QColor surface = QColor::fromRgba(0xFF12151C);
    static inline const QColor accent = QColor::fromRgba(0xFF2E7BFF);
    static inline const QColor selectedFill = QColor::fromRgba(0x2E2E7BFF);
    static inline const QColor frame = QColor::fromRgba(0xFF1A1E27);
    static inline const QColor placeholder = QColor::fromRgba(0xFF232834);
    static inline const QColor searchHighlight = QColor::fromRgba(0xFF161B24);
    static inline const QColor white = QColor::fromRgba(0xFFFFFFFF);
    static inline const QColor secondary = QColor::fromRgba(0xFFC4C8D0);
    static inline const QColor muted = QColor::fromRgba(0xFF8C929E);
    static inline const QColor trailingHighlighted = QColor::fromRgba(0xFF4A505C);
    static inline const QColor radioRing = QColor::fromRgba(0xFF5E6470);
    static inline const QColor live = QColor::fromRgba(0xFFE0212F);
    static inline const QColor error = QColor::fromRgba(0xFFFF8A92);
    static inline const QColor info = QColor::fromRgba(0xFF8FB8FF);
    static inline const QColor heart = QColor::fromRgba(0xFFFF3B47);
    static inline const QColor star = QColor::fromRgba(0xFFFFC53D);
    static inline const QColor shadow = QColor::fromRgba(0x80000000);
    static inline const QColor shadowDeep = QColor::fromRgba(0x99000000);
    static inline const QColor black = QColor::fromRgba(0xFF000000);
    static inline const QColor selection = QColor::fromRgba(0x662E7BFF);
    static inline const QColor amber = QColor::fromRgba(0xFFF5A524);
    static inline const QColor current = QColor::fromRgba(0xFF9FD0FF);
    static inline const QColor bright = QColor::fromRgba(0xFFE4E6EB);
    static inline const QColor bootTop = QColor::fromRgba(0xFF0F2350);
    static inline const QColor bootMiddle = QColor::fromRgba(0xFF0A1224);
    static inline const QColor bootBottom = QColor::fromRgba(0xFF05070B);
    static inline const QColor entryTop = QColor::fromRgba(0xFF0F1A33);

    // The page background with this opacity (clamped to [0, 1]).
    Q_INVOKABLE static QColor b(qreal opacity);
    // White with this opacity (clamped to [0, 1]).
    Q_INVOKABLE static QColor w(qreal opacity);
    // Black with this opacity (clamped to [0, 1]): veils over video.
    Q_INVOKABLE static QColor k(qreal opacity);
    // The text style in QML: C.t(size, {color, height, spacing, tabular, w}); C++ calls tavlo::ui::t().
    Q_INVOKABLE static tavlo::ui::TextStyle t(qreal size, const QVariantMap &named = {});

    static C *create(QQmlEngine *, QJSEngine *);

private:
    explicit C(QObject *parent = nullptr) : QObject(parent) {}
    static QColor bgColor() { return QColor::fromRgba(Bg); }
};

}  // namespace tavlo::ui
