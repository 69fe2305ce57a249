// What the settings tests stand on: a session over the fake panel and a fake account server, opened
// home on the first of the panel's lists, and scripted dialogs in place of the kit's.
#pragma once

#include "support/ui/service_fakes.h"
#include "session/session_fixture.h"
#include "support/await_task.h"
#include "ui/screens/settings/settings_controller.h"

#include <QList>
#include <QStringList>
#include <functional>

struct SettingsSession
{
    // lists: the names of the panel's lists (ids "1", "2", ...), the first opened; partner: signed in
    // through a partner named partnerName.
    // https: the panel is reached over https, where a call it does not know answers 404 on both variants.
    explicit SettingsSession(QStringList lists = {QStringLiteral("Casa")}, bool partner = false,
                             QString partnerName = QStringLiteral("Acme"), bool https = false)
        : env(QList<bool>{https}), xt(3, QStringLiteral("u"), QStringLiteral("s3cret"))
    {
        QList<JsonObject> panelLists;
        for (int i = 0; i < lists.size(); ++i)
            panelLists.append(FakePanel::list(QString::number(i + 1), xt.listUrl(), lists[i]));
        JsonObject extra;
        if (partner) {
            extra.insert(QStringLiteral("login_source"), QStringLiteral("partner"));
            extra.insert(QStringLiteral("partner_name"), partnerName);
        }
        env.answerLists(panelLists, true, extra);
    }

    // Starts the session and waits until the list is open at home.
    bool open()
    {
        env.make();
        return env.startHome();
    }
    AppSession &session() { return *env.session; }

    SessionEnv env;
    AccountServer xt;
};

// The dialogs as the user answers them: each question takes the next scripted answer.
struct ScriptedDialogs
{
    // One PIN or password dialog: the entries typed in turn; when none passes the check the dialog is
    // dismissed. during runs while the dialog is open (before the first entry).
    struct Entry
    {
        QStringList typed;
        std::function<void()> during;
    };

    QList<std::optional<bool>> confirms;  // none: dismissed with Back
    QList<Entry> pins;
    QList<Entry> passwords;
    QStringList asked;  // every dialog's title and message, in order
    QStringList refusals;  // every refusal a check gave
    QStringList copied;
    HeldFrames frames;  // afterFrame actions waiting
    int closedAboveFirst = 0;
    bool keyMode = true;

    void runFrames() { frames.runAll(); }

    static std::optional<QString> pass(const Entry &e, const std::function<std::optional<QString>(const QString &)> &check,
                                       QStringList &refusals)
    {
        if (e.during)
            e.during();
        for (const QString &t : e.typed) {
            const std::optional<QString> refused = check ? check(t) : std::nullopt;
            if (!refused)
                return t;
            refusals.append(*refused);
        }
        return std::nullopt;
    }

    SettingsDeps deps(AppSession *session)
    {
        SettingsDeps d;
        d.session = session;
        d.keyMode = [this] { return keyMode; };
        d.frames = &frames;
        d.confirm = [this](QString title, QString message, QString, QString) -> QCoro::Task<bool> {
            asked.append(title + QStringLiteral(" | ") + message);
            const std::optional<bool> answer = confirms.isEmpty() ? std::nullopt : confirms.takeFirst();
            co_return answer.value_or(false);
        };
        d.askPinStep = [this](QString title, QString message,
                              PinPadController::Check check) -> QCoro::Task<std::optional<QString>> {
            asked.append(title + QStringLiteral(" | ") + message);
            if (pins.isEmpty())
                co_return std::nullopt;
            const Entry e = pins.takeFirst();
            co_return pass(e, check, refusals);
        };
        d.askPassword = [this](QString title, QString message, QString,
                               SettingsDeps::PasswordCheck check) -> QCoro::Task<bool> {
            asked.append(title + QStringLiteral(" | ") + message);
            if (passwords.isEmpty())
                co_return false;
            const Entry e = passwords.takeFirst();
            co_return pass(e, check, refusals).has_value();
        };
        d.copyText = [this](const QString &text) { copied.append(text); };
        d.closeAboveFirst = [this] { ++closedAboveFirst; };
        return d;
    }
};
