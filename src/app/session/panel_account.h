// The device and what the panel last said about it: the device address, the device key, the last applied
// panel answer with what comes with it (login options, web address, login source, partner name) and the
// operator messages, with the ones closed in this run. The screens read it; only the session's parts write
// it. Each value has its own signal, emitted by the write that changed it, once, and not at all when the
// value stayed.
//
// GUI thread only.
#pragma once

#include "app/prefs/app_prefs.h"
#include "core/panel/panel_data.h"
#include "core/time/clock.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class PanelAccount : public QObject
{
    Q_OBJECT

public:
    // The preferences (the messages seen for good) and the clock (their end dates) must outlive it.
    PanelAccount(AppPrefs &prefs, Clock *clock, QString webAddress, QObject *parent = nullptr);

    QString mac() const { return _mac; }  // the device address, "" before the start
    QString deviceKey() const { return _deviceKey; }
    const std::optional<PanelData> &answer() const { return _answer; }  // the last applied panel answer
    QList<PanelList> lists() const { return _answer ? _answer->lists : QList<PanelList>(); }
    LoginOptions loginOptions() const { return _loginOptions; }
    QString webAddress() const { return _webAddress; }
    LoginSource loginSource() const { return _loginSource; }
    QString partnerName() const { return _partnerName; }
    const QList<PanelMessage> &messages() const { return _messages; }
    // The first message still to show: not past its end, not seen (once) nor closed in this run.
    std::optional<PanelMessage> nextMessage() const;

    void setMac(const QString &mac);
    void setDeviceKey(const QString &key);
    // Keeps an answer: the answer itself, its device key, messages, login options, web address, login source
    // and partner name, each announced when it differs.
    void keepAnswer(const PanelData &answer);
    void setAnswer(std::optional<PanelData> answer);
    void setLoginOptions(const LoginOptions &options);
    void setWebAddress(const QString &address);
    void setLoginSource(LoginSource source);
    void setPartnerName(const QString &name);
    void setMessages(const QList<PanelMessage> &messages);
    // A message the user closed: gone for good when it shows once, else for this run.
    void closeMessage(const PanelMessage &message);

signals:
    void macChanged();
    void deviceKeyChanged();
    void answerChanged();
    void loginOptionsChanged();
    void webAddressChanged();
    void loginSourceChanged();
    void partnerNameChanged();
    // The messages, or which of them are still to show.
    void messagesChanged();

private:
    AppPrefs &_prefs;
    Clock *_clock;
    QString _mac;
    QString _deviceKey;
    std::optional<PanelData> _answer;
    LoginOptions _loginOptions;
    QString _webAddress;
    LoginSource _loginSource = LoginSource::mac;
    QString _partnerName;
    QList<PanelMessage> _messages;
    QSet<QString> _closedMessages;
};
