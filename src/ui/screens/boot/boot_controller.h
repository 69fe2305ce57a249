// The boot screen's rules: the five rows of the list opening (done, current, waiting, with their value
// texts), the progress bar's value, the "all set" line, the grouped counts and the layout numbers.
#pragma once

#include "ui/models/keyed_list_model.h"
#include "ui/session/session_values.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// One row of the list opening: its step, its label, where it stands and its value text.
struct BootStepRow
{
    QString key;
    QString label;
    int state = 0;  // BootStepsModel::State
    QString value;
    bool operator==(const BootStepRow &) const = default;
};

class BootStepsModel : public KeyedListModel<BootStepRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by BootController")

public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, StateRole, ValueRole };
    enum State { Waiting, Current, Done };
    Q_ENUM(State)

    explicit BootStepsModel(QObject *parent = nullptr);
    static const QStringList &rowKeys();
    // The five rows for the session's steps, in the current language.
    static QList<BootStepRow> rowsFor(const SessionSteps &steps);

    void setSteps(const SessionSteps &steps);

private:
    SessionSteps _steps;
};

class BootController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BootStepsModel *rows READ rows CONSTANT)
    // The session's open-progress steps.
    Q_PROPERTY(SessionSteps steps READ steps WRITE setSteps NOTIFY stepsChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stepsChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY stepsChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stepsChanged)

public:
    explicit BootController(QObject *parent = nullptr);

    BootStepsModel *rows() { return &_rows; }
    SessionSteps steps() const { return _steps; }
    void setSteps(const SessionSteps &steps);
    bool empty() const { return _steps.isEmpty(); }
    qreal progress() const;
    bool ready() const { return _steps.has(QStringLiteral("ready")); }

    // An integer text with a separator before every group of three digits ("," in English, "." else);
    // any other text unchanged.
    Q_INVOKABLE static QString count(const QString &text, const QString &lang);
    // The page's scale for a canvas H high: clamp(H / 1080, 0.62, 1).
    Q_INVOKABLE static qreal layoutScale(qreal canvasHeight);
    // The logo's height in a content area areaHeight high.
    Q_INVOKABLE static qreal logoHeight(qreal areaHeight, qreal scale);
    // The factor (at most 1) that fits a box into the space left.
    Q_INVOKABLE static qreal fitScale(qreal boxWidth, qreal boxHeight, qreal width, qreal height);
    Q_INVOKABLE static QString version();

signals:
    void stepsChanged();

private:
    SessionSteps _steps;
    BootStepsModel _rows;
};
