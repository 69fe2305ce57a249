// The list the session has open: the panel's list entry, whether it is the demo, the account's login, its
// client and sign-in answer, the catalog, the open-progress steps and the live grouping of the catalog.
// Each kind of change has its own signal, emitted by the write that changed it, once, and not at all when
// the write left the value as it was:
// - listChanged: the list entry, the demo flag, the login, the client or the sign-in answer;
// - catalogChanged: a catalog was opened or dropped;
// - partArrived(part): a part the catalog loaded in the background ("vod", "series") landed or failed;
// - stepsChanged: the open-progress steps.
// GUI thread only.
#pragma once

#include "app/prefs/app_prefs.h"
#include "core/catalog/records.h"
#include "core/live/live_groups.h"
#include "core/panel/panel_data.h"
#include "core/xtream/xtream_client.h"
#include "core/xtream/xtream_login.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class OpenList : public QObject
{
    Q_OBJECT

public:
    // The preferences (quality tags and the grouping setting of the live grouping) must outlive the part.
    explicit OpenList(AppPrefs &prefs, QObject *parent = nullptr);
    ~OpenList() override;

    // --- The list and its account ---
    const std::optional<PanelList> &current() const { return _current; }
    bool isDemo() const { return _demo; }
    // A new opening: the list entry and the demo flag, the steps cleared.
    void begin(std::optional<PanelList> list, bool demo);
    void setDemo(bool demo);
    const std::optional<XtreamLogin> &login() const { return _login; }
    void setLogin(std::optional<XtreamLogin> login);
    // The account's client; null while none is open. Its requests are its own business, not a change here.
    XtreamClient *client() { return _client ? &*_client : nullptr; }
    const XtreamClient *client() const { return _client ? &*_client : nullptr; }
    const std::optional<XtreamAuth> &auth() const { return _auth; }
    // The client and the answer it signed in with, in one change.
    void setAccount(std::optional<XtreamClient> client, std::optional<XtreamAuth> auth = std::nullopt);
    void setClient(std::optional<XtreamClient> client);

    // --- The catalog ---
    const std::shared_ptr<Catalog> &catalog() const { return _catalog; }
    void setCatalog(std::shared_ptr<Catalog> catalog);
    // A background part of the open catalog landed (or failed).
    void partLanded(const QString &part);

    // --- The open-progress steps: "server", "live", "movies", "series", "cats", "ready" ---
    const QHash<QString, QString> &steps() const { return _steps; }
    void setStep(const QString &key, const QString &value);
    void setSteps(QHash<QString, QString> steps);

    // --- The live grouping ---
    QStringList qualityTags() const;
    // The live grouping of the open catalog; the same build until the catalog, its live list, the quality
    // tags or the grouping setting change.
    LiveBuildPtr liveBuild();
    // The same when it is made already (kept, or built off the GUI thread and landed); else null, with its
    // build started off the GUI thread, and liveBuildLanded() emitted when it lands.
    LiveBuildPtr liveBuildIfMade();
    // Builds the grouping of cat's live list off the GUI thread, for liveBuild() to take when it matches.
    void warmLiveBuild(const std::shared_ptr<Catalog> &cat);
    // The same for the live list about to replace cat's; completes once the build is kept, or is not
    // wanted any more.
    QCoro::Task<void> warmLiveBuild(const std::shared_ptr<Catalog> &cat, SharedList<LiveStream> live);
    // The build made off the GUI thread and not yet taken by liveBuild(); null when none waits.
    LiveBuildPtr warmedLiveBuild() const { return _warmBuild; }

signals:
    void listChanged();
    void catalogChanged();
    void partArrived(const QString &part);
    void stepsChanged();
    // A grouping built off the GUI thread landed: liveBuild() returns it now.
    void liveBuildLanded();

private:
    // What the cached live grouping was built from. The catalog is held weakly (an old catalog is never
    // kept alive by the cache); the live list by identity, so a refresh with as many channels rebuilds.
    struct _LiveKey
    {
        std::weak_ptr<Catalog> catalog;
        SharedList<LiveStream> live;
        qsizetype count = 0;
        QString tags;
        bool grouping = true;
        bool same(const _LiveKey &o) const;
    };
    _LiveKey _liveKeyFor(const std::shared_ptr<Catalog> &cat) const;
    QCoro::Task<void> _warm(_LiveKey key);

    AppPrefs &_prefs;
    std::optional<PanelList> _current;
    bool _demo = false;
    std::optional<XtreamLogin> _login;
    std::optional<XtreamClient> _client;
    std::optional<XtreamAuth> _auth;
    std::shared_ptr<Catalog> _catalog;
    QHash<QString, QString> _steps;

    std::optional<_LiveKey> _liveCacheKey;
    LiveBuildPtr _liveCache;
    std::optional<_LiveKey> _warmKey;
    LiveBuildPtr _warmBuild;  // built off the GUI thread and not yet taken by liveBuild()
    std::optional<_LiveKey> _warmPending;  // the build in flight
    quint64 _warmGeneration = 0;
};
