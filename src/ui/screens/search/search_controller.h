// The search screen's decisions: the initial query (searched at once, without a second search when the
// field shows it), the 350 ms typing debounce, a submit that searches at once, the person search whose
// answer counts only for the latest search, the results drawn again at every session notification, the
// state of the body (hint, nothing found, rows), and the page each card opens.
#pragma once

#include "core/person/person_search.h"
#include "core/time/clock.h"
#include "ui/content/title_ref.h"
#include "ui/screens/search/search_models.h"
#include "ui/screens/search/search_rows.h"
#include "ui/session/session_watch.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class AppSession;

// What the search screen's controller works with. Every member may be left empty.
struct SearchDeps
{
    AppSession *session = nullptr;  // the session face's session when null
    Clock *clock = nullptr;  // the system clock when null
    // The person search; the session's when empty.
    std::function<QCoro::Task<PersonCredits>(QString query, QString lang)> people;
};

struct SearchDelays
{
    qint64 debounce = 350;
};

class SearchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SearchRowsModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY resultsChanged)
    // What the body shows: Hint (fewer than two folded characters), NoResults, Rows.
    Q_PROPERTY(Body body READ body NOTIFY resultsChanged)
    Q_PROPERTY(QString bodyText READ bodyText NOTIFY resultsChanged)

public:
    enum class Body { Hint, NoResults, Rows };
    Q_ENUM(Body)

    explicit SearchController(QObject *parent = nullptr);
    ~SearchController() override;

    void setDeps(SearchDeps deps);
    SearchDelays delays;

    SearchRowsModel *rowsModel() const { return _model; }
    QString query() const { return _query; }
    Body body() const { return _body; }
    QString bodyText() const;
    const PersonCredits &credits() const { return _credits; }
    int generation() const { return _generation; }
    const SearchResults &results() const { return _results; }

    // The page's initial query: trimmed; a non-empty one is searched at once. Answers the text the field
    // shows.
    Q_INVOKABLE QString start(const QString &query);
    // Every edit of the field.
    Q_INVOKABLE void changed(const QString &text);
    // The field's submit, and the debounce's end.
    Q_INVOKABLE void submit(const QString &text) { _submit(text); }
    // OK on a card.
    Q_INVOKABLE void activate(const QString &rowId, const QString &key);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void close();

    QCoro::Task<void> _submit(QString text);
    QCoro::Task<void> _people(QString text, int generation);

signals:
    void resultsChanged();
    void openLiveRequested(const QString &groupKey);
    void openMovieRequested(const TitleRef &movie);
    void openSeriesRequested(const TitleRef &series);

private:
    void _setSession(AppSession *session);

    QPointer<AppSession> _session;
    SessionWatch _watch;
    Clock *_clock;
    SearchDeps _deps;
    ClockTimer _debounce;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _open = true;

    QString _query;  // as typed, trimmed: shown in the no-results line
    FoldedQuery _folded;  // what the results are searched with
    PersonCredits _credits;
    int _generation = 0;
    SearchBuilder _builder;
    SearchResults _results;
    Body _body = Body::Hint;
    SearchRowsModel *_model;
};
