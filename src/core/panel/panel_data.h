// The panel's answers as plain records, and how the program reads them. Every reader is tolerant: a member
// of the wrong type counts as absent, a record that lacks what it needs is dropped, nothing throws.
#pragma once

#include "core/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class LoginSource { mac, partner, demo };
enum class PanelOutcome { pending, approved, noList };

// "LoginSource.mac", "PanelOutcome.noList", ... for diagnostics.
QString loginSourceName(LoginSource source);
QString panelOutcomeName(PanelOutcome outcome);

struct PanelList
{
    QString id;
    QString url;  // never empty
    QString name;  // may be empty

    static std::optional<PanelList> fromJson(const JsonValue &value);
    JsonObject toJson() const;
    bool operator==(const PanelList &) const = default;
};

struct PanelMessage
{
    QString id;  // not empty
    QString title;  // at most 60 UTF-16 units
    QString body;  // at most 10 lines and 400 UTF-16 units
    QString titleEn;
    QString bodyEn;
    bool warning = false;
    bool once = false;  // once closed, never shown again on this device
    std::optional<QDateTime> until;  // not shown after it

    static std::optional<PanelMessage> fromJson(const JsonValue &value);
    QString titleFor(const QString &lang) const;
    QString bodyFor(const QString &lang) const;

    static QString _cut(const JsonValue &value, qsizetype n);
    static QString _body(const JsonValue &value);
    static QString _lines(QString text);

    bool operator==(const PanelMessage &) const = default;
};

struct LoginOptions
{
    bool mac = true;
    bool partner = false;
    bool demo = true;

    static LoginOptions fromJson(const JsonValue &value);
    QString toString() const;  // "LoginOptions(mac: true, partner: false, demo: true)"
    bool operator==(const LoginOptions &) const = default;
};

struct PanelDecision
{
    PanelOutcome outcome = PanelOutcome::pending;
    std::optional<PanelList> list;  // the list to open for approved
};

struct PanelData
{
    QString deviceKey;
    bool hasOwnPlaylist = false;
    QList<PanelList> lists;
    LoginOptions loginOptions;
    QString webAddress;
    LoginSource loginSource = LoginSource::mac;
    QString partnerName;
    QStringList qualityTags;
    QString demoUrl;
    QList<PanelMessage> messages;  // at most three
    QStringList homeLiveChannels;  // at most thirty

    // The "data" object of an answer.
    static PanelData fromJson(const JsonObject &data);

    // The access error an answer names ("generic" for an unknown one), or nullopt when it names none.
    static std::optional<QString> accessError(const std::optional<JsonObject> &answer);
    // The "code" of an answer whose "status" is "error" ("generic" when it has none), else nullopt.
    static std::optional<QString> errorCode(const std::optional<JsonObject> &answer);
    // Whether a data object is an answer the session can apply.
    static bool isAccessData(const std::optional<JsonObject> &data);
    // The translation key shown for a list-removal error code.
    static QString removeErrKey(const QString &code);

    // Which list to open, given the stored active list id.
    PanelDecision decide(const QString &activeId) const;

    // The thirteen known access error codes, in order.
    static const QStringList accessCodes;

    static QStringList _homeLive(const JsonValue &value);

    bool operator==(const PanelData &) const = default;
};

struct TmdbPick
{
    qint64 id = 0;  // above 0
    QString title;  // not empty
    QString originalTitle;
    qint64 year = 0;  // 0 when unknown

    static std::optional<TmdbPick> fromJson(const JsonValue &value);
    JsonObject toJson() const;
    bool operator==(const TmdbPick &) const = default;
};

struct TmdbFeatured
{
    QList<TmdbPick> movies;
    QList<TmdbPick> series;

    static TmdbFeatured fromJson(const JsonValue &value);
    JsonObject toJson() const;
    bool isEmpty() const { return movies.isEmpty() && series.isEmpty(); }
    bool operator==(const TmdbFeatured &) const = default;
};
