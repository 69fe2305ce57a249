/*
 * Stores the three session values that have signals; a setter returns early on an equal value and
 * otherwise stores before it emits, so a slot that reads the value back gets the new one.
 */
#include "app/session/session_phase.h"

void SessionPhase::setPhase(Phase phase)
{
    if (_phase == phase)
        return;
    _phase = phase;
    emit phaseChanged();
}

void SessionPhase::setEntry(EntryMode mode)
{
    if (_entry == mode)
        return;
    _entry = mode;
    emit entryChanged();
}

void SessionPhase::setIssue(IssueReason reason)
{
    if (_issue == reason)
        return;
    _issue = reason;
    emit issueChanged();
}

QString SessionPhase::name(Phase phase)
{
    switch (phase) {
    case Phase::boot: return QStringLiteral("boot");
    case Phase::network: return QStringLiteral("network");
    case Phase::entry: return QStringLiteral("entry");
    case Phase::listIssue: return QStringLiteral("listIssue");
    case Phase::home: return QStringLiteral("home");
    }
    // Reached just by a value outside the enum.
    return {};
}
