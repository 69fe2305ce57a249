/*
 * Builds play requests from QML values and runs their next functions. fromJs reads a plain object
 * and wraps its next function in a C++ one, which hands each answer to fromVariant; that goes back
 * to fromJs for plain objects, so a chain of episodes unfolds one call at a time.
 */
#include "ui/screens/player/play_request.h"

std::optional<PlayRequest> PlayRequest::callNext() const
{
    if (!hasNext())
        return std::nullopt;
    return (*next)();
}

PlayRequest PlayRequest::fromJs(const QJSValue &v)
{
    PlayRequest r;
    r.kind = v.property(QStringLiteral("kind")).toString();
    // An undefined or null property becomes an empty string here, because QJSValue would otherwise
    // turn it into the text "undefined" or "null".
    auto text = [&](const char *name) {
        const QJSValue p = v.property(QLatin1String(name));
        return p.isUndefined() || p.isNull() ? QString() : p.toString();
    };
    r.kind = text("kind");
    r.id = text("id");
    r.title = text("title");
    r.url = text("url");
    r.subtitle = text("subtitle");
    r.image = text("image");
    r.seriesId = text("seriesId");
    const QJSValue start = v.property(QStringLiteral("startMs"));
    r.startMs = start.isNumber() ? qint64(start.toNumber()) : 0;
    r.ask = v.property(QStringLiteral("ask")).toBool();
    QJSValue next = v.property(QStringLiteral("next"));
    if (next.isCallable()) {
        r.setNext([next]() mutable -> std::optional<PlayRequest> {
            const QJSValue answer = next.call();
            if (answer.isError() || answer.isUndefined() || answer.isNull())
                return std::nullopt;
            return fromVariant(answer.toVariant(QJSValue::RetainJSObjects));
        });
    }
    return r;
}

std::optional<PlayRequest> PlayRequest::fromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<PlayRequest>())
        return value.value<PlayRequest>();
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue js = value.value<QJSValue>();
        if (js.isObject()) {
            // A PlayRequest wrapped in a JS value is also an object. It is unwrapped first, since
            // the gadget has no next property and fromJs would drop its next function.
            const QVariant inner = js.toVariant(QJSValue::RetainJSObjects);
            if (inner.metaType() == QMetaType::fromType<PlayRequest>())
                return inner.value<PlayRequest>();
            return fromJs(js);
        }
    }
    return std::nullopt;
}

QVariant PlayRequests::make(const QJSValue &fields) const { return QVariant::fromValue(PlayRequest::fromJs(fields)); }
