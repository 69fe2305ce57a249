// The navigator's warnings (pages and dialogs that cannot be made or found): QT_LOGGING_RULES="tavlo.nav=false"
// turns them off.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNav)
