// The texts of the panel's route answer: the host it names, how long it holds, and the account's server
// address with that host in place of its own.
#pragma once

#include "core/json/json.h"

#include <QString>

namespace panelroute {

// Seconds a route is remembered, from the answer's "ttl" read as a number from its text.
qint64 ttlSeconds(const JsonValue &ttl, qint64 fallback = 3600, qint64 cap = 86400);
// A host with an optional port, lower case; empty when it is anything else (a path, a user part).
QString cleanHost(const QString &text);
// The authority of an http or https address, lower case; empty for anything else.
QString authority(const QString &url);
// server with its authority replaced; the old port stays when the new authority has none.
QString withAuthority(const QString &server, const QString &authority);

}  // namespace panelroute
