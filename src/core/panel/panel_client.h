// The one way the program talks to the panel: a request object with the device's identity, posted to an
// endpoint on an ordered list of bases until one gives a usable answer. Each base is called enveloped
// first; an https base that answers 404 takes the plain variant for the rest of the run. Calls never
// throw: the result is always a PanelResponse.
#pragma once

#include "core/json/json.h"
#include "core/panel/panel_envelope.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QCoroTask>
#include <functional>
#include <optional>

struct HttpResponse;

// The eight default bases: for each configured host in order, "https://" + host + "/api" and then
// "http://" + host + "/api".
QStringList defaultPanelBases();

struct PanelResponse
{
    bool failed = false;  // no usable answer: every base failed, or a 5xx ended the call (stop5xx)
    bool notFound = false;  // the endpoint does not exist in the variant that was required
    std::optional<JsonObject> body;  // the answer object

    // The body's "data" member when it is an object.
    std::optional<JsonObject> data() const;

    static const PanelResponse failedResponse;
    static const PanelResponse notFoundResponse;
    // A 5xx answer that named an access error: {"status": "error", "code": code}.
    static PanelResponse _accessServerError(const QString &code);
};

// The identity members of every request, read anew for each call.
struct PanelIdentity
{
    std::function<QString()> mac;  // the device address; "" before it is known
    std::function<QString()> appType;
    // The "device_info" block; nullopt when it cannot be produced (the member is then left out).
    std::function<std::optional<JsonObject>()> deviceInfo;
};

struct PanelPostOptions
{
    JsonObject extra;  // members added to the request object
    int timeoutMs = 15000;  // each single HTTP request
    bool answer4xx = false;  // a 4xx answer carrying an object is returned
    bool accessErrors = false;  // a 5xx naming an access error is remembered and returned at the end
    bool stop5xx = false;  // the first 5xx ends the call with the failed response
    bool v2only = false;  // enveloped variant only: a 404 gives the not-found response
    bool single = false;  // only the first base of the order
    std::optional<int> pin;  // the one base to use; outside the list: all bases
};

class PanelClient : public QObject
{
    Q_OBJECT
public:
    PanelClient(QStringList bases, PanelEnvelope envelope, PanelIdentity identity, QObject *parent = nullptr);

    QCoro::Task<PanelResponse> post(QString path, PanelPostOptions options = {});

    // False when no shared secret is configured: then no call is made and every post fails at once.
    bool isUsable() const { return envelope.isUsable(); }
    // The fixed text reported when no shared secret is configured.
    static QString noSecretText();

    const QStringList bases;
    PanelEnvelope envelope;
    PanelIdentity identity;
    // The base that last gave an answer with a body, or whose access error ended a call.
    std::optional<int> lastGood;

    // The request object of one call (exposed for the tests of its member order).
    JsonObject _request(const JsonObject &extra) const;
    // Whether a base has been switched to the plain variant.
    bool _isV1(const QString &base) const { return _v1Bases.contains(base); }

    // The body of an answer as text, decoded by its content type: UTF-8 for application/json without a
    // charset, a named charset when known, else Latin-1; nullopt when the bytes are not valid in it.
    static std::optional<QString> _bodyText(const HttpResponse &response);

private:
    struct _Attempt
    {
        std::optional<PanelResponse> response;  // none: go on with the next base
        bool accessError = false;  // the response is an access error to remember
    };

    QCoro::Task<_Attempt> _tryBase(int index, QString path, JsonObject request, PanelPostOptions options);
    QCoro::Task<_Attempt> _sendV1(QString base, QString path, JsonObject request, PanelPostOptions options);
    static std::optional<JsonObject> _json(const QString &text);
    static _Attempt _access5xx(const std::optional<JsonObject> &answer);

    QSet<QString> _v1Bases;
    bool _warned = false;
};
