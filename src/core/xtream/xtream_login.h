// One IPTV account: server, user name and password, taken from a list URL as plain text.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

struct XtreamLogin
{
    QString server;  // the server's base URL, without a trailing "/"
    QString username;  // not empty; exactly as in the list URL (never decoded or encoded)
    QString password;  // not empty; likewise

    // The account of a list URL: the "username" and "password" pairs of its query (names in any case,
    // values as they stand, the last pair of a name wins), the server being the text before the "?"
    // less one "/get.php" at its end and then every trailing "/". None without a query, without both
    // credentials, or when the URL is not http or https (the player and the network code read file:).
    static std::optional<XtreamLogin> fromUrl(QStringView url);

    bool operator==(const XtreamLogin &) const = default;
};

namespace xtream {
// Removes every trailing "/" ("http://h//" gives "http://h"; "/" gives "").
QString trimSlashes(QStringView url);
// The text is an absolute URL whose scheme is http or https, compared without regard to case.
bool hasWebScheme(QStringView url);
}  // namespace xtream
