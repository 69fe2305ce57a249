/*
 * Answers each setting when asked; a usable environment value wins over the built-in default,
 * while version and language are fixed. The PIN and the host list are checked as they are read,
 * whereas panelSecret() returns its text unchecked and hasPanelSecret() judges the form.
 */
#include "core/config/config.h"

#include <QRegularExpression>

#ifndef TAVLO_PANEL_SECRET
#define TAVLO_PANEL_SECRET ""
#endif

namespace {
QString env(const char *name) { return qEnvironmentVariable(name); }
}  // namespace

namespace config {

QString version() { return QStringLiteral("2.0.3"); }

QString defaultLang() { return QStringLiteral("pt"); }

QString defaultPin()
{
    const QString v = env("TAVLO_DEFAULT_PIN");
    // \z matches only at the very end; $ would also accept a line break after the four digits.
    static const QRegularExpression four(QStringLiteral("^[0-9]{4}\\z"));
    if (four.match(v).hasMatch())
        return v;
    return QStringLiteral("0000");
}

QStringList panelHosts()
{
    const QString v = env("TAVLO_PANEL_HOSTS");
    if (!v.isEmpty()) {
        QStringList hosts;
        for (const QString &h : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString t = h.trimmed();
            // Blank pieces take none of the four places: " ,a,b" gives a and b. Hosts past the
            // fourth are dropped.
            if (!t.isEmpty() && hosts.size() < 4)
                hosts.append(t);
        }
        // A value of nothing but commas and blanks falls through to the defaults.
        if (!hosts.isEmpty())
            return hosts;
    }
    return {QStringLiteral("p1.tavlo.tv"), QStringLiteral("p2.tavlo.tv"), QStringLiteral("p3.tavlo.tv"),
            QStringLiteral("p4.tavlo.tv")};
}

QString panelSecret()
{
    const QString v = env("TAVLO_PANEL_SECRET");
    if (!v.isEmpty())
        return v;
    return QStringLiteral(TAVLO_PANEL_SECRET);
}

bool hasPanelSecret()
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_]{64}\\z"));
    return form.match(panelSecret()).hasMatch();
}

QString webAddress()
{
    const QString v = env("TAVLO_WEB_ADDRESS");
    if (!v.isEmpty())
        return v;
    return QStringLiteral("https://tavlo.tv/lists");
}

}  // namespace config
