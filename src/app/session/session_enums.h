// Closed sets of the session that screens and tests test against, with the texts they stand for where a
// text is stored or shown (the preferences' login mode, the open-progress steps).
#pragma once

#include <QString>

// The sign-in form the entry screen shows.
enum class EntryMode { mac, partner };
// Why a list could not be opened (the listIssue phase); none outside it.
enum class IssueReason { none, invalid, refused, expired, down };
// The open-progress steps, and the marks a step holds besides a count.
enum class Step { server, live, movies, series, cats, ready };
enum class StepMark { connected, background, failed, ready };

inline QString entryModeName(EntryMode m)
{
    return m == EntryMode::partner ? QStringLiteral("partner") : QStringLiteral("mac");
}

inline QString issueReasonName(IssueReason r)
{
    switch (r) {
    case IssueReason::invalid: return QStringLiteral("invalid");
    case IssueReason::refused: return QStringLiteral("refused");
    case IssueReason::expired: return QStringLiteral("expired");
    case IssueReason::down: return QStringLiteral("down");
    case IssueReason::none: break;
    }
    return {};
}

inline QString stepKey(Step s)
{
    switch (s) {
    case Step::server: return QStringLiteral("server");
    case Step::live: return QStringLiteral("live");
    case Step::movies: return QStringLiteral("movies");
    case Step::series: return QStringLiteral("series");
    case Step::cats: return QStringLiteral("cats");
    case Step::ready: break;
    }
    return QStringLiteral("ready");
}

inline QString stepMarkText(StepMark m)
{
    switch (m) {
    case StepMark::connected: return QStringLiteral("connected");
    case StepMark::background: return QStringLiteral("bg");
    case StepMark::failed: return QStringLiteral("fail");
    case StepMark::ready: break;
    }
    return QStringLiteral("1");
}
