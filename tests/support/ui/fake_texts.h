// English texts for the keys the UI's C++ builds, with the "{name}" substitution, installed in place of the
// strings layer so tests read real sentences.
#pragma once

#include "ui/content/ui_text.h"

#include <QHash>

inline void installFakeTexts(QString lang = QStringLiteral("en"))
{
    static const QHash<QString, QString> en{
        {QStringLiteral("fl_ver_leg"), QStringLiteral("Subtitled")},
        {QStringLiteral("next_up_in"), QStringLiteral("Next episode in {n} s")},
        {QStringLiteral("pin_confirm_wrong"), QStringLiteral("Wrong PIN.")},
        {QStringLiteral("fl_history_movies"), QStringLiteral("Movies")},
        {QStringLiteral("fl_history_series"), QStringLiteral("Series")},
        {QStringLiteral("fl_history_live"), QStringLiteral("Channels")},
        {QStringLiteral("fl_history_channel"), QStringLiteral("Channel {id}")},
        {QStringLiteral("fl_history_done"), QStringLiteral("History updated.")},
        {QStringLiteral("fl_history_remove_text"), QStringLiteral("Remove {title}?")},
        {QStringLiteral("fl_history_remove_title"), QStringLiteral("Remove from history?")},
        {QStringLiteral("fl_history_clear_title"), QStringLiteral("Clear all history?")},
        {QStringLiteral("fl_upd_downloading"), QStringLiteral("Downloading… {p}%")},
        {QStringLiteral("fl_upd_title"), QStringLiteral("New version {v}")},
    };
    UiText::instance()->install(
        [](const QString &key, const QVariantMap &args) {
            QString s = en.value(key, key);
            for (auto it = args.cbegin(); it != args.cend(); ++it)
                s.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
            return s;
        },
        [lang] { return lang; });
}
