#include "ui/screens/boot/boot_controller.h"

#include "core/config/config.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

namespace {

const QStringList &labelKeys()
{
    static const QStringList keys{QStringLiteral("open_server"), QStringLiteral("open_live"), QStringLiteral("movies"),
                                  QStringLiteral("series"), QStringLiteral("open_categories")};
    return keys;
}

} // namespace

BootStepsModel::BootStepsModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(Strings::changes(), &StringsCore::langChanged, this, &BootStepsModel::_relabel);
}

const QStringList &BootStepsModel::rowKeys()
{
    static const QStringList keys{QStringLiteral("server"), QStringLiteral("live"), QStringLiteral("movies"),
                                  QStringLiteral("series"), QStringLiteral("cats")};
    return keys;
}

int BootStepsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rowKeys().size());
}

QHash<int, QByteArray> BootStepsModel::roleNames() const
{
    return {{KeyRole, "key"}, {LabelRole, "label"}, {StateRole, "state"}, {ValueRole, "value"}};
}

BootStepsModel::State BootStepsModel::stateAt(int row) const
{
    const QStringList &keys = rowKeys();
    if (_steps.contains(keys.at(row)))
        return Done;
    for (int i = 0; i < row; ++i)
        if (!_steps.contains(keys.at(i)))
            return Waiting;
    return Current;
}

QString BootStepsModel::valueAt(int row) const
{
    const QString key = rowKeys().at(row);
    if (!_steps.contains(key))
        return {};
    const QString v = _steps.value(key).toString();
    if (v == QLatin1String("connected"))
        return Strings::tr(QStringLiteral("open_connected"));
    if (v == QLatin1String("bg"))
        return Strings::tr(QStringLiteral("open_background"));
    if (v == QLatin1String("fail"))
        return Strings::tr(QStringLiteral("open_not_loaded"));
    return BootController::count(v, Strings::lang());
}

QString BootStepsModel::labelAt(int row) const
{
    return Strings::tr(labelKeys().at(row));
}

QVariant BootStepsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case KeyRole: return rowKeys().at(row);
    case LabelRole: return labelAt(row);
    case StateRole: return int(stateAt(row));
    case ValueRole: return valueAt(row);
    }
    return {};
}

void BootStepsModel::setSteps(const QVariantMap &steps)
{
    if (steps == _steps)
        return;
    QList<int> before;
    QStringList values;
    for (int i = 0; i < rowCount(); ++i) {
        before.append(stateAt(i));
        values.append(valueAt(i));
    }
    _steps = steps;
    for (int i = 0; i < rowCount(); ++i)
        if (before.at(i) != stateAt(i) || values.at(i) != valueAt(i))
            emit dataChanged(index(i), index(i), {StateRole, ValueRole});
}

void BootStepsModel::_relabel()
{
    emit dataChanged(index(0), index(rowCount() - 1), {LabelRole, ValueRole});
}

BootController::BootController(QObject *parent) : QObject(parent) {}

void BootController::setSteps(const QVariantMap &steps)
{
    if (steps == _steps)
        return;
    _steps = steps;
    _rows.setSteps(steps);
    emit stepsChanged();
}

qreal BootController::progress() const
{
    int present = 0;
    for (const QString &k : BootStepsModel::rowKeys())
        present += _steps.contains(k) ? 1 : 0;
    return present / 5.0;
}

QString BootController::count(const QString &text, const QString &lang)
{
    // An integer: an optional sign and digits only.
    const qsizetype start = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (text.size() <= start)
        return text;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return text;
    const QChar sep = lang == QLatin1String("en") ? u',' : u'.';
    const QString digits = text.mid(start);
    QString out = text.left(start);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

qreal BootController::layoutScale(qreal canvasHeight)
{
    return std::clamp(canvasHeight / 1080.0, 0.62, 1.0);
}

qreal BootController::logoHeight(qreal areaHeight, qreal scale)
{
    return std::clamp(areaHeight - 58 * scale - 385, 120 * scale, 301 * scale);
}

qreal BootController::fitScale(qreal boxWidth, qreal boxHeight, qreal width, qreal height)
{
    if (boxWidth <= 0 || boxHeight <= 0)
        return 1;
    return std::clamp(std::min(width / boxWidth, height / boxHeight), 0.0, 1.0);
}

QString BootController::version()
{
    return config::version();
}
