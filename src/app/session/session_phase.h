// Where the session stands: the phase the root view shows, the sign-in form of the entry phase (and the
// phase Back returns to from it), and why the list could not be opened in the listIssue phase. Each value
// has its own signal, emitted by the write that changed it and not by one that left it as it was.
// GUI thread only.
#pragma once

#include "app/session/session_enums.h"

#include <QObject>
#include <QString>
#include <optional>

class SessionPhase : public QObject
{
    Q_OBJECT

public:
    // The session phase, in this order.
    enum class Phase { boot, network, entry, listIssue, home };
    Q_ENUM(Phase)

    using QObject::QObject;

    Phase phase() const { return _phase; }
    void setPhase(Phase phase);
    EntryMode entry() const { return _entry; }
    void setEntry(EntryMode mode);
    IssueReason issue() const { return _issue; }
    void setIssue(IssueReason reason);
    // The phase the entry screen's Back returns to; none when the entry phase is where the sign-in stands.
    std::optional<Phase> entryBack() const { return _entryBack; }
    void setEntryBack(std::optional<Phase> back) { _entryBack = back; }

    static QString name(Phase phase);

signals:
    void phaseChanged();
    void entryChanged();
    void issueChanged();

private:
    Phase _phase = Phase::boot;
    EntryMode _entry = EntryMode::mac;
    IssueReason _issue = IssueReason::none;
    std::optional<Phase> _entryBack;
};
