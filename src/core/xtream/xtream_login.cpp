/*
 * Splits a list URL at its first "?": the query gives the credentials, the text before it the
 * server. Whatever is missing or refused on the way gives nullopt, so a login is never half
 * filled.
 */
#include "core/xtream/xtream_login.h"

#include <QList>

namespace xtream {

QString trimSlashes(QStringView url)
{
    qsizetype n = url.size();
    while (n > 0 && url[n - 1] == u'/')
        --n;
    return url.first(n).toString();
}

bool hasWebScheme(QStringView url)
{
    const qsizetype sep = url.indexOf(u"://");
    // Covers both -1 (no "://") and 0 (nothing before it, as in "://h").
    if (sep <= 0)
        return false;
    const QStringView scheme = url.first(sep);
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 || scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

}  // namespace xtream

std::optional<XtreamLogin> XtreamLogin::fromUrl(QStringView url)
{
    const qsizetype q = url.indexOf(u'?');
    if (q < 0)
        return std::nullopt;
    QString username, password;
    bool haveUser = false, havePass = false;
    for (QStringView part : url.sliced(q + 1).split(u'&')) {
        // Only the first "=" divides the pair, so "password=a=b" gives "a=b".
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = part.first(eq).toString().toLower();
        const QStringView value = part.sliced(eq + 1);
        if (name == u"username") {
            username = value.toString();
            haveUser = true;
        } else if (name == u"password") {
            password = value.toString();
            havePass = true;
        }
    }
    // A later empty pair overwrites an earlier good one, so "password=x&password=" ends here.
    if (!haveUser || !havePass || username.isEmpty() || password.isEmpty())
        return std::nullopt;
    QStringView server = url.first(q);
    if (!xtream::hasWebScheme(server))
        return std::nullopt;
    if (server.endsWith(u"/get.php"))
        server.chop(8);
    return XtreamLogin{xtream::trimSlashes(server), username, password};
}
