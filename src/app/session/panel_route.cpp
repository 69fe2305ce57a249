#include "app/session/panel_route.h"

#include "core/text/text.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// A number read from its text: an optional sign, digits with an optional fraction and exponent, or the
// words of infinity; blanks around it are allowed. NaN counts as no number.
std::optional<double> numberFromText(const QString &raw)
{
    const QString t = text::trim(raw);
    if (t == QLatin1String("Infinity") || t == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (t == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    static const QRegularExpression form(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    if (!form.match(t).hasMatch())
        return std::nullopt;
    const QByteArray bytes = t.toLatin1();
    // strtod gives +-HUGE_VAL (infinity) on overflow and 0 on underflow: both are fine here.
    return std::strtod(bytes.constData(), nullptr);
}

}  // namespace

namespace panelroute {

qint64 ttlSeconds(const JsonValue &ttl, qint64 fallback, qint64 cap)
{
    const std::optional<double> n = numberFromText(ttl.text());
    if (!n || !(*n > 0))
        return fallback;
    // Clamped before the conversion: "1e400" reads as infinity and must not overflow an integer.
    if (*n >= double(cap))
        return cap;
    return qint64(std::floor(*n));
}

QString cleanHost(const QString &raw)
{
    static const QRegularExpression form(QStringLiteral("^(?:[a-z0-9.\\-]+|\\[[0-9a-f:.]+\\])(?::[0-9]{1,5})?\\z"));
    const QString t = text::trim(raw).toLower();
    return form.match(t).hasMatch() ? t : QString();
}

QString authority(const QString &url)
{
    static const QRegularExpression form(QStringLiteral("^https?://([^/?#@]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(url);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString withAuthority(const QString &server, const QString &authority)
{
    static const QRegularExpression split(QStringLiteral("^(https?://)([^/?#]+)(.*)\\z"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression port(QStringLiteral(":[0-9]+\\z"));
    const QRegularExpressionMatch m = split.match(server);
    if (!m.hasMatch())
        return server;
    QString host = authority;
    if (!port.match(authority).hasMatch()) {
        const QRegularExpressionMatch old = port.match(m.captured(2));
        if (old.hasMatch())
            host += old.captured(0);
    }
    return m.captured(1) + host + m.captured(3);
}

}  // namespace panelroute
