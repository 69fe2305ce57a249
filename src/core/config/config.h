// Settings of the implementation, in one place. Each can be overridden by an environment variable, for
// tests and the demo services. The panel's shared secret is never committed: it comes from the
// environment or from the build (-DTAVLO_PANEL_SECRET=...), and is never logged, shown, sent or stored.
#pragma once

#include <QString>
#include <QStringList>

namespace config {
QString version();  // "2.0.3"
QString defaultLang();  // "pt"
QString defaultPin();  // four digits; TAVLO_DEFAULT_PIN
// The four panel hosts in order, each "host" or "host:port"; TAVLO_PANEL_HOSTS (comma-separated, at most 4).
QStringList panelHosts();
// The envelope's shared secret (64 of A-Z a-z 0-9 _), or empty when none is configured; TAVLO_PANEL_SECRET.
QString panelSecret();
// True when panelSecret() has the required form.
bool hasPanelSecret();
// Where the user adds lists, before the panel names one; TAVLO_WEB_ADDRESS.
QString webAddress();
}  // namespace config
