// The live stream format setting: auto, HLS only or transport stream only; stored by value name.
#pragma once

#include <QString>

enum class StreamFormat { automatic, hls, ts };  // value names "auto", "hls", "ts"

namespace StreamFormatX {
inline QString name(StreamFormat f)
{
    switch (f) {
    case StreamFormat::hls: return QStringLiteral("hls");
    case StreamFormat::ts: return QStringLiteral("ts");
    case StreamFormat::automatic: break;
    }
    return QStringLiteral("auto");
}
// "hls" and "ts" in any letter case; anything else is auto.
inline StreamFormat parse(const QString &s)
{
    if (s.compare(QLatin1String("hls"), Qt::CaseInsensitive) == 0)
        return StreamFormat::hls;
    if (s.compare(QLatin1String("ts"), Qt::CaseInsensitive) == 0)
        return StreamFormat::ts;
    return StreamFormat::automatic;
}
}  // namespace StreamFormatX
