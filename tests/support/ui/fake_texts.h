// The texts the UI's C++ builds, in one language (English by default), so tests read real sentences.
#pragma once

#include "ui/strings/tav_strings.h"

inline void installFakeTexts(const QString &lang = QStringLiteral("en")) { Strings::setLang(lang); }
