// The decoder mode and the picture fit, stored by value name.
#pragma once

#include <QString>

enum class VideoMode { automatic, compat };  // value names "auto", "compat"
enum class VideoFit { original, zoom, stretch };

namespace VideoModeX {
inline QString name(VideoMode m) { return m == VideoMode::compat ? QStringLiteral("compat") : QStringLiteral("auto"); }
// Only the exact text "compat" is compat.
inline VideoMode parse(const QString &s) { return s == QLatin1String("compat") ? VideoMode::compat : VideoMode::automatic; }
}  // namespace VideoModeX

namespace VideoFitX {
inline QString name(VideoFit f)
{
    switch (f) {
    case VideoFit::zoom: return QStringLiteral("zoom");
    case VideoFit::stretch: return QStringLiteral("stretch");
    case VideoFit::original: break;
    }
    return QStringLiteral("original");
}
// The value whose name equals the text; original otherwise.
inline VideoFit parse(const QString &s)
{
    if (s == QLatin1String("zoom"))
        return VideoFit::zoom;
    if (s == QLatin1String("stretch"))
        return VideoFit::stretch;
    return VideoFit::original;
}
// original -> zoom -> stretch -> original.
inline VideoFit next(VideoFit f)
{
    switch (f) {
    case VideoFit::original: return VideoFit::zoom;
    case VideoFit::zoom: return VideoFit::stretch;
    case VideoFit::stretch: break;
    }
    return VideoFit::original;
}
inline QString hintKey(VideoFit f) { return QStringLiteral("fl_fit_") + name(f) + QStringLiteral("_hint"); }
}  // namespace VideoFitX
