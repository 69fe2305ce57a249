// The movie and series browser's decisions: the selection (the column's rows, the search, the initial one),
// the 350 ms dwell that selects a resting row (never an adult one), the parental PIN before an adult
// category, the 450 ms search debounce with its generation (a late person answer is dropped), the filter
// applied at every key, the order dialog's answer, the retry of a failed part, the header and body texts,
// and the grid's own moves. Every delay runs on an injected clock; every continuation checks that the page
// is still open and its generation current.
#pragma once

#include "core/person/person_search.h"
#include "core/time/clock.h"
#include "ui/models/category_column_model.h"
#include "ui/pin/pin_pad.h"
#include "ui/screens/vod/vod_models.h"
#include "ui/screens/vod/vod_rows.h"
#include "ui/session/session_watch.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class AppSession;
class Catalog;

// What the browser's controller works with. Every member may be left empty.
struct VodDeps
{
    AppSession *session = nullptr;  // the session face's session when null
    Clock *clock = nullptr;  // the system clock when null
    ShowPinDialog showPin;  // the PIN dialog over the page's navigator when empty
    // The person search; the session's when empty.
    std::function<QCoro::Task<PersonCredits>(QString query, QString lang)> people;
    // The retry of a failed part and whether one is in flight; the session's loader when empty.
    std::function<QCoro::Task<bool>(QString part)> retryPart;
    std::function<bool(QString part)> partBusy;
};

struct VodDelays
{
    qint64 dwell = 350, search = 450;
};

class VodController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(CategoryColumnModel *categories READ categories CONSTANT)
    Q_PROPERTY(VodGridModel *grid READ grid CONSTANT)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY viewChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY kindChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY kindChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY viewChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY viewChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY viewChanged)
    Q_PROPERTY(QString filterHint READ filterHint NOTIFY viewChanged)
    Q_PROPERTY(QString filterText READ filterText NOTIFY viewChanged)
    // The filter field is made anew under this name whenever the selection changes.
    Q_PROPERTY(QString filterKey READ filterKey NOTIFY viewChanged)
    Q_PROPERTY(bool orderShown READ orderShown NOTIFY viewChanged)
    Q_PROPERTY(QString orderLabel READ orderLabel NOTIFY viewChanged)
    // [{name, label, current}] of the order dialog, newest, oldest, alphabetical.
    Q_PROPERTY(QVariantList orderOptions READ orderOptions NOTIFY viewChanged)
    // What stands in the content area: Grid, Loading, Failure, Empty, NoResults.
    Q_PROPERTY(Body body READ body NOTIFY viewChanged)
    Q_PROPERTY(QString bodyText READ bodyText NOTIFY viewChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY viewChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY viewChanged)
    Q_PROPERTY(bool retryBusy READ retryBusy NOTIFY viewChanged)
    // The kind's part is still loading: a loading line under the column's rows.
    Q_PROPERTY(bool columnLoading READ columnLoading NOTIFY viewChanged)
    // The column row that takes the first focus ("" once a row was chosen, or for the favourites).
    Q_PROPERTY(QString initialFocusKey READ initialFocusKey NOTIFY viewChanged)

public:
    enum class Body { Grid, Loading, Failure, Empty, NoResults };
    Q_ENUM(Body)

    explicit VodController(QObject *parent = nullptr);
    ~VodController() override;

    // Replaces what the controller works with and draws again.
    void setDeps(VodDeps deps);
    VodDelays delays;

    QString kind() const { return _kind.kind; }
    // Another kind starts over: no selection until the next drawing with a catalog.
    void setKind(const QString &kind);

    CategoryColumnModel *categories() const { return _column; }
    VodGridModel *grid() const { return _grid; }
    bool hasCatalog() const { return _hasCatalog; }
    QString pageTitle() const;
    QString searchHint() const;
    QString selectedKey() const { return _key; }
    QString headerTitle() const { return _headerTitle; }
    QString countText() const;
    QString filterHint() const { return vodFilterHint(_key, _headerTitle); }
    QString filterText() const { return _filter; }
    QString filterKey() const { return QStringLiteral("filter-") + _key; }
    bool orderShown() const { return _key != vodkeys::recent; }
    QString orderLabel() const;
    QVariantList orderOptions() const;
    Body body() const { return _body; }
    QString bodyText() const;
    QString failureTitle() const;
    QString failureText() const { return vodFailureText(_retryFailed, retryBusy()); }
    bool retryBusy() const;
    bool columnLoading() const { return _loading; }
    QString initialFocusKey() const { return _picked || _key == vodkeys::fav ? QString() : _key; }
    QString searchQuery() const { return _query; }
    const PersonCredits &credits() const { return _credits; }
    int generation() const { return _generation; }
    bool picked() const { return _picked; }
    const VodBrowse &browse() const { return _browse; }

    // The grid's columns for the width it is given.
    Q_INVOKABLE int columnsFor(qreal width) const { return vodColumns(width); }
    // The grid's own move from the card at index: the index to focus, or -1 (pass the key on),
    // -2 (nothing), -3 (to the column).
    Q_INVOKABLE int gridStep(int index, int columns, int key) const
    {
        return vodGridStep(index, _grid->count(), columns, key);
    }

    // A column row took the focus: after the dwell its key is selected, unless it is adult.
    Q_INVOKABLE void focusCategory(const QString &key, bool adult);
    // OK or a tap on a column row (an adult one asks the parental PIN first).
    Q_INVOKABLE void select(const QString &key, bool adult = false) { _select(key, adult); }
    // Right on a column row: a pending dwell selects at once; answers whether the grid has cards to focus.
    Q_INVOKABLE bool columnRight();
    // The search field: every edit restarts the debounce; submitting searches at once.
    Q_INVOKABLE void searchEdited(const QString &text);
    Q_INVOKABLE void runSearch(const QString &text);
    // The filter field's text, applied at once.
    Q_INVOKABLE void setFilter(const QString &text);
    // The order button: the view shows the dialog over orderOptions and answers with chooseOrderDone.
    Q_INVOKABLE void chooseOrder();
    // The dialog's answer: an order's name, or anything else for a dismissed dialog.
    Q_INVOKABLE void orderChosen(const QVariant &name);
    Q_INVOKABLE void retry() { _retry(); }
    // OK on a card: its details page.
    Q_INVOKABLE void activate(int row);
    // A card took the focus (its row is kept through a redraw of the same selection); -1: the grid lost it.
    Q_INVOKABLE void cardFocused(int row);

    // Draws again from the session (every notification and language change does).
    Q_INVOKABLE void refresh() { _refresh(false); }
    // The page goes: timers stop, late answers change nothing.
    Q_INVOKABLE void close();

    QCoro::Task<void> _select(QString key, bool adult);
    QCoro::Task<void> _runSearch(QString text);
    QCoro::Task<void> _retry();

signals:
    void kindChanged();
    void viewChanged();
    // The grid is another list or was asked back to its top.
    void gridTopRequested();
    // The view shows the order dialog (720 wide) over orderOptions.
    void orderDialogRequested();
    void filterCleared();
    // The grid's row that should hold the focus again after its rows were replaced.
    void focusCardRequested(int row);
    void openMovieRequested(const TitleRef &movie);
    void openSeriesRequested(const TitleRef &series);

private:
    void _setSession(AppSession *session);
    void _refresh(bool top);
    void _applyFilter();
    void _updateBody();
    VodPrefs _prefs() const;
    ShowPinDialog _pin();
    // The parental gate of a selection key, asked of the key itself.
    bool _adultKey(const QString &key) const;

    QPointer<AppSession> _session;
    SessionWatch _watch;
    Clock *_clock;
    VodDeps _deps;
    ClockTimer _dwell, _debounce;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _open = true;

    VodKind _kind = vodKind(QStringLiteral("movie"));
    QString _key;  // none until the first drawing with a catalog
    bool _picked = false;
    QString _query;
    QString _filter;
    bool _retryFailed = false;
    PersonCredits _credits;
    int _generation = 0;

    VodBrowse _browse;
    VodOrderedPtr _ordered;
    QList<Category> _cats, _visible;
    std::vector<int> _selected;  // the selection's entries before the filter
    bool _hasCatalog = false;
    bool _loading = false, _failed = false;
    QString _headerTitle;
    Body _body = Body::Empty;
    QString _pendingKey;  // the row under the dwell
    QString _focusedKey;  // the card holding the focus, "" when none does

    CategoryColumnModel *_column;
    VodGridModel *_grid;
};
