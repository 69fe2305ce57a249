/*
 * Turns the session's steps into what the boot screen draws: rows with a state and a value text, a
 * progress fraction, and sizes clamped to the canvas. New steps enter through the controller,
 * which passes them to its rows model before it signals, so rows and progress agree when bindings
 * read them. The model keeps its own copy of the steps to rebuild its texts when the language
 * changes.
 */
#include "ui/screens/boot/boot_controller.h"

#include "core/config/config.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

namespace {

// Matched to rowKeys() by index, so both lists must keep the same order and length.
const QStringList &labelKeys()
{
    static const QStringList keys{QStringLiteral("open_server"), QStringLiteral("open_live"), QStringLiteral("movies"),
                                  QStringLiteral("series"), QStringLiteral("open_categories")};
    return keys;
}

}  // namespace

static BootStepsModel::State stateOf(const SessionSteps &steps, int row)
{
    const QStringList &keys = BootStepsModel::rowKeys();
    if (steps.has(keys.at(row)))
        return BootStepsModel::Done;
    // A missing step is current only when every row before it is done, so at most one row is
    // current. With server and movies present, live is current, series and cats wait, and movies
    // still shows as done.
    for (int i = 0; i < row; ++i)
        if (!steps.has(keys.at(i)))
            return BootStepsModel::Waiting;
    return BootStepsModel::Current;
}

static QString valueOf(const SessionSteps &steps, const QString &key)
{
    if (!steps.has(key))
        return {};
    const QString v = steps.value(key);
    if (v == QLatin1String("connected"))
        return Strings::tr(QStringLiteral("open_connected"));
    if (v == QLatin1String("bg"))
        return Strings::tr(QStringLiteral("open_background"));
    if (v == QLatin1String("fail"))
        return Strings::tr(QStringLiteral("open_not_loaded"));
    // Anything but the three words above is taken as a count; text that is not a number comes back
    // as it is.
    return BootController::count(v, Strings::lang());
}

BootStepsModel::BootStepsModel(QObject *parent)
    : KeyedListModel([](const BootStepRow &r) { return r.key; },
                     {{KeyRole, "key", [](const BootStepRow &r) -> QVariant { return r.key; }},
                      {LabelRole, "label", [](const BootStepRow &r) -> QVariant { return r.label; }},
                      {StateRole, "state", [](const BootStepRow &r) -> QVariant { return r.state; }},
                      {ValueRole, "value", [](const BootStepRow &r) -> QVariant { return r.value; }}},
                     parent)
{
    setRows(rowsFor(_steps));
    // Labels and counts follow the language in place.
    connect(Strings::changes(), &StringsCore::langChanged, this, [this] { setRows(rowsFor(_steps)); });
}

const QStringList &BootStepsModel::rowKeys()
{
    static const QStringList keys{QStringLiteral("server"), QStringLiteral("live"), QStringLiteral("movies"),
                                  QStringLiteral("series"), QStringLiteral("cats")};
    return keys;
}

QList<BootStepRow> BootStepsModel::rowsFor(const SessionSteps &steps)
{
    QList<BootStepRow> rows;
    const QStringList &keys = rowKeys();
    for (int i = 0; i < keys.size(); ++i)
        rows.append({keys.at(i), Strings::tr(labelKeys().at(i)), int(stateOf(steps, i)), valueOf(steps, keys.at(i))});
    return rows;
}

void BootStepsModel::setSteps(const SessionSteps &steps)
{
    if (steps == _steps)
        return;
    _steps = steps;
    setRows(rowsFor(_steps));
}

BootController::BootController(QObject *parent) : QObject(parent) {}

void BootController::setSteps(const SessionSteps &steps)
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
        present += _steps.has(k) ? 1 : 0;
    // The divisor is the length of rowKeys() and must change with it. Steps outside that list,
    // such as ready, do not count: three rows present give 0.6.
    return present / 5.0;
}

QString BootController::count(const QString &text, const QString &lang)
{
    // An integer: an optional sign and digits only.
    const qsizetype start = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    // An empty text or a lone sign has no digits to group.
    if (text.size() <= start)
        return text;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return text;
    const QChar sep = lang == QLatin1String("en") ? u',' : u'.';
    const QString digits = text.mid(start);
    QString out = text.left(start);
    // A separator goes in where the digits left are a multiple of three, but not before the first:
    // 1234567 becomes 1,234,567 in English and -123456 becomes -123.456 elsewhere, the sign
    // staying out of the count.
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

qreal BootController::layoutScale(qreal canvasHeight) { return std::clamp(canvasHeight / 1080.0, 0.62, 1.0); }

qreal BootController::logoHeight(qreal areaHeight, qreal scale)
{
    // The bounds follow the scale, the 385 does not. At scale 1 an area of 600 gives 600 - 58 -
    // 385 = 157, and one of 400 would give -43 and takes the floor of 120. The scale must not be
    // negative, or the bounds would swap, which std::clamp does not allow.
    return std::clamp(areaHeight - 58 * scale - 385, 120 * scale, 301 * scale);
}

qreal BootController::fitScale(qreal boxWidth, qreal boxHeight, qreal width, qreal height)
{
    // A box not laid out yet has no size; 1 leaves it unscaled and avoids dividing by zero.
    if (boxWidth <= 0 || boxHeight <= 0)
        return 1;
    // The tighter side decides: a box of 1000 by 500 in a space of 800 by 450 gives min(0.8, 0.9)
    // = 0.8. Negative space gives 0.
    return std::clamp(std::min(width / boxWidth, height / boxHeight), 0.0, 1.0);
}

QString BootController::version() { return config::version(); }
