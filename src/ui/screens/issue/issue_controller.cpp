/*
 * Decides what the screen for a lost network or a failed list says and offers, and carries out its
 * buttons. decide maps plain facts to string keys and button names without needing a session;
 * content collects those facts from the members and translates the result. act takes a button name
 * back and turns it into a call on the session, the exit or the logout task. The constructor fills
 * in default dependencies, which a later setDeps replaces.
 */
#include "ui/screens/issue/issue_controller.h"

#include "app/session/app_session.h"
#include "core/config/config.h"
#include "core/device/app_exit.h"
#include "ui/strings/tav_strings.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Takes its argument by value, so the weak pointer lives in the coroutine's own frame and does not
// depend on the controller. A session already gone becomes an ordinary failed outcome, which
// _logout reports like any other.
QCoro::Task<Outcome> sessionLogout(QPointer<AppSession> s)
{
    if (!s)
        co_return Outcome::sessionGone();
    auto task = s->logoutPartner();
    co_return co_await std::move(task);
}

}  // namespace

IssueController::IssueController(QObject *parent) : QObject(parent)
{
    // Run with empty dependencies first, so that the exit and the session are looked up even if
    // setDeps is never called again.
    setDeps({});
    // content translates at each call and keeps nothing, so a change of facts or of language only
    // has to announce that it should be read again.
    connect(this, &IssueController::factsChanged, this, &IssueController::contentChanged);
    connect(Strings::changes(), &StringsCore::langChanged, this, &IssueController::contentChanged);
}

void IssueController::setDeps(IssueDeps deps)
{
    // deps is moved from here; everything below has to read _deps.
    _deps = std::move(deps);
    // Held weakly: the session may end before the screen does.
    _sessionRef = _deps.session ? _deps.session : SessionFace::instance()->session();
    // act calls exit without a null check and relies on this default.
    if (!_deps.exit)
        _deps.exit = AppExit::application();
}

AppSession *IssueController::_session() const { return _sessionRef.data(); }

// The two enums are matched by number, so a reason added to one must get the same value in the
// other.
QString IssueController::reasonName(SessionFace::IssueReason reason) { return issueReasonName(::IssueReason(int(reason))); }

IssueContent IssueController::decide(const IssueFacts &f)
{
    IssueContent c;
    // Without a list issue the reason, source and permissions play no part: the network page is
    // always the same.
    if (!f.listIssue) {
        c.title = QStringLiteral("network_title");
        c.status = QStringLiteral("offline_status");
        c.amber = true;
        c.steps = {QStringLiteral("network_step1"), QStringLiteral("network_step2")};
        c.gap = 64;
        c.buttons = {QStringLiteral("retry"), QStringLiteral("exit")};
        return c;
    }
    // An expired list takes precedence over its source: it gets the expiry help even when it came
    // from a partner.
    const bool expired = f.reason == QLatin1String("expired");
    const bool partner = f.source == QLatin1String("partner");
    c.title = QStringLiteral("list_error_title");
    c.status = QStringLiteral("list_error_status");
    c.help = expired   ? QStringLiteral("list_error_help")
             : partner ? QStringLiteral("list_help_partner")
                       : QStringLiteral("list_help_mac");
    c.gap = 48;
    c.buttons << QStringLiteral("retry");
    // Exactly one case can add a button: another list for an unexpired list of one's own, logout
    // for an unexpired partner list, partner entry for an expired one where allowed. Expired with
    // partner and demo allowed gives retry, partner, demo, exit.
    if (!expired && !partner)
        c.buttons << QStringLiteral("otherList");
    else if (!expired && partner)
        c.buttons << QStringLiteral("logout");
    else if (expired && f.partnerAllowed)
        c.buttons << QStringLiteral("partner");
    if (f.canDemo)
        c.buttons << QStringLiteral("demo");
    c.buttons << QStringLiteral("exit");
    return c;
}

QString IssueController::panelHintFor(const QString &webAddress)
{
    QString hint = Strings::tr(QStringLiteral("panel_hint"));
    const QString configured = config::webAddress();
    // Both must be non-empty: replacing an empty string would insert the address around every
    // character, and an empty replacement would cut the address out of the hint.
    if (!configured.isEmpty() && !webAddress.isEmpty())
        hint.replace(configured, webAddress);
    return hint;
}

QVariantMap IssueController::content() const
{
    IssueFacts f;
    f.listIssue = _phase == SessionFace::Phase::ListIssue;
    f.reason = reasonName(_reason);
    f.source = _source;
    f.partnerAllowed = _partnerAllowed;
    f.canDemo = _canDemo;
    const IssueContent c = decide(f);
    QStringList paragraphs;
    if (!f.listIssue) {
        paragraphs << Strings::tr(QStringLiteral("network_text"));
    } else {
        // The reason comes first, then the help. The key chosen by decide also settles which
        // argument its text needs; a partner without a name gets a text that does not mention one.
        paragraphs << listIssueReasonText(f.reason);
        if (c.help == QLatin1String("list_help_partner"))
            paragraphs << (_partnerName.isEmpty() ? Strings::tr(QStringLiteral("list_help_partner_noname"))
                                                  : Strings::tr(c.help, {{QStringLiteral("name"), _partnerName}}));
        else if (c.help == QLatin1String("list_help_mac"))
            paragraphs << Strings::tr(c.help, {{QStringLiteral("url"), _webAddress}});
        else
            paragraphs << Strings::tr(c.help);
    }
    QStringList steps;
    for (const QString &k : c.steps)
        steps << Strings::tr(k);
    // Titles and steps go out translated, buttons as plain names, because act compares against
    // those same names.
    return {{QStringLiteral("title"), Strings::tr(c.title)},
            {QStringLiteral("status"), Strings::tr(c.status)},
            {QStringLiteral("amber"), c.amber},
            {QStringLiteral("paragraphs"), paragraphs},
            {QStringLiteral("steps"), steps},
            {QStringLiteral("gap"), c.gap},
            {QStringLiteral("buttons"), c.buttons}};
}

// Width picks the columns and height only the vertical measures. A width of 1000 stacks both parts
// at 1000 - 72 = 928; 1416 gives 624 and 528 side by side; from 1750 on they stay at 820 and 784.
// At 1200 the columns already stand side by side, and a height of 900 no longer counts as low.
QVariantMap IssueController::layout(qreal width, qreal height)
{
    const bool compact = width < 1200;
    const bool big = width >= 1750;
    const bool low = height < 900;
    const qreal d = compact ? 36 : 72;
    const qreal textWidth = compact ? width - 2 * d : big ? 820 : 0.52 * (width - 216);
    const qreal cardWidth = compact ? width - 2 * d : big ? 784 : 0.44 * (width - 216);
    return {{QStringLiteral("d"), d},
            {QStringLiteral("textWidth"), textWidth},
            {QStringLiteral("cardWidth"), cardWidth},
            {QStringLiteral("cardMinHeight"), big && !low ? 680 : 0},
            {QStringLiteral("stacked"), compact},
            {QStringLiteral("top"), big && !low ? 200 : 150},
            {QStringLiteral("textTop"), big && !low ? 50 : 0},
            {QStringLiteral("cardPad"), low ? 48 : 64},
            {QStringLiteral("dividerGap"), low ? 32 : 48}};
}

void IssueController::act(const QString &button)
{
    AppSession *s = _session();
    // Exit and logout come before the session check, so exit works without a session and logout
    // can still report its failure. The other buttons do nothing without one.
    if (button == QLatin1String("exit")) {
        _deps.exit->quit();
        return;
    }
    if (button == QLatin1String("logout")) {
        // A second press while a logout runs is ignored.
        if (!_busy)
            _logout();
        return;
    }
    if (!s)
        return;
    if (button == QLatin1String("retry"))
        s->retry();
    else if (button == QLatin1String("otherList"))
        s->openEntry(std::nullopt, AppSession::Phase::listIssue);
    else if (button == QLatin1String("partner"))
        s->openEntry(EntryMode::partner, AppSession::Phase::listIssue);
    else if (button == QLatin1String("demo"))
        s->startDemo();
}

QCoro::Task<void> IssueController::_logout()
{
    // The controller can be destroyed while the logout is awaited, so no member may be touched
    // after co_await until self has been checked.
    QPointer<IssueController> self(this);
    _busy = true;
    emit busyChanged();
    auto task = _deps.logout ? _deps.logout() : sessionLogout(_session());
    const Outcome out = co_await std::move(task);
    if (!self)
        co_return;
    // Cleared on success and failure alike, and before the toast, so the buttons work again by the
    // time the error shows. The error is itself a string key, translated here.
    _busy = false;
    emit busyChanged();
    if (!out.isOk())
        emit toastRequested(Strings::tr(QStringLiteral("sorry")), Strings::tr(out.error()));
}
