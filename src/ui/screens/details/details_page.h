// What the movie and the series details pages share: the session they follow (every notification, a
// catalog part that lands and a language change draw them again), the header they show, the lines the
// navigator walks, the versions, the cast and the similar titles, and the intents that open other pages.
// Every continuation checks that the page is still open.
#pragma once

#include "ui/content/content_rules.h"
#include "ui/content/title_ref.h"
#include "ui/kit/text_style.h"
#include "ui/screens/player/play_request.h"
#include "ui/screens/details/details_models.h"
#include "ui/screens/details/details_rows.h"
#include "ui/session/session_watch.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

class AppSession;
class Frames;

// The header as the page draws it: every text already in the language shown.
struct DetailsHeader
{
    Q_GADGET
    QML_VALUE_TYPE(detailsHeader)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QStringList meta MEMBER meta)
    Q_PROPERTY(QString age MEMBER age)
    Q_PROPERTY(QString rating MEMBER rating)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QString genres MEMBER genres)
    Q_PROPERTY(QString plot MEMBER plot)
    Q_PROPERTY(QString picture MEMBER picture)
public:
    QString title;  // the base title: no year, no version words
    QStringList meta;  // the meta row's items
    QString age;
    QString rating;  // as the rating reads, "" for none
    QStringList tags;  // version labels
    QString genres;
    QString plot;
    QString picture;
    bool operator==(const DetailsHeader &) const = default;
};

// What a details page works with; a null member takes its default, set once by setDeps.
struct DetailsDeps
{
    AppSession *session = nullptr;  // the session face's session when null
    Frames *frames = nullptr;  // the canvas's when null
};

class DetailsPage : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(DetailsHeader header READ header NOTIFY headerChanged)
    Q_PROPERTY(DetailsButtonsModel *buttons READ buttons CONSTANT)
    Q_PROPERTY(DetailsButtonsModel *versions READ versions CONSTANT)
    Q_PROPERTY(DetailsButtonsModel *cast READ cast CONSTANT)
    Q_PROPERTY(DetailsPostersModel *similar READ similar CONSTANT)
    // The lines on the page, top to bottom, for the navigator.
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    explicit DetailsPage(QObject *parent = nullptr);
    ~DetailsPage() override;

    // Before start (tests); draws again from the session given.
    void setDeps(DetailsDeps deps);

    DetailsHeader header() const { return _header; }
    DetailsButtonsModel *buttons() const { return _buttons; }
    DetailsButtonsModel *versions() const { return _versions; }
    DetailsButtonsModel *cast() const { return _cast; }
    DetailsPostersModel *similar() const { return _similar; }
    QStringList lines() const { return _lines; }
    bool isOpen() const { return _open; }

    // The heading's style in the tall (at least 1000 units high) or the short layout.
    Q_INVOKABLE virtual tavlo::ui::TextStyle headingStyle(bool tall) const = 0;

    // The page opened: the fetch starts (once).
    Q_INVOKABLE virtual void start() = 0;
    // OK on a version (replaces this page), a cast name (search) or a similar title (pushed).
    Q_INVOKABLE void openVersion(int index);
    Q_INVOKABLE void openCredit(int index);
    Q_INVOKABLE void openSimilar(int index);
    // The page goes: nothing follows the session any more, late answers change nothing.
    Q_INVOKABLE void close();

    // Draws everything again from the session.
    Q_INVOKABLE void refresh();

signals:
    void headerChanged();
    void linesChanged();
    void openPlayerRequested(const PlayRequest &request);
    // replace: in this page's place.
    void openTitleRequested(const TitleRef &title, bool replace);
    void openSearchRequested(const QString &query);

protected:
    virtual void _build() = 0;
    // A related title, by index into the kept versions or similar titles.
    virtual std::optional<TitleRef> _versionArg(int index) const = 0;
    virtual std::optional<TitleRef> _similarArg(int index) const = 0;

    void _setHeader(const DetailsHeader &header);
    void _setLines(const QStringList &lines);
    void _setCredits(const QString &director, const QString &cast);
    // The related titles for the open catalog's lists of the page's kind (none without a catalog), and the
    // versions line and similar row made from them; image gives a title's picture.
    template <class T, class Fields, class ImageOf>
    void _showRelated(DetailsRelated<T> &related, const T &item, const SharedList<T> &items,
                      const SharedList<Category> &cats, CatalogOrder order, const QStringList &hidden, Fields fields,
                      ImageOf image)
    {
        if (items && cats) {
            related.update(item, items, cats, order, hidden, fields,
                           [](const QList<Category> &c, const QString &id) { return isAdultCategory(c, id); });
        } else {
            related.reset();
        }
        QList<DetailsButton> versionRows;
        for (const T &v : related.versions) {
            DetailsButton b;
            b.key = v.id;
            b.label = detailsVersionLabel(v.name);
            versionRows.append(b);
        }
        versions()->setRows(versionRows);
        QList<DetailsPoster> posters;
        for (const T &v : related.similar)
            posters.append(DetailsPoster{v.id, image(v), splitYear(v.name).first});
        similar()->setRows(posters);
    }
    // Toggles the favourite, then tells every screen.
    void _toggleFavorite(const QString &kind, const QString &id);

    QPointer<AppSession> _session;
    Frames *_frames = nullptr;
    SessionWatch _watch;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _open = true;

private:
    DetailsHeader _header;
    QStringList _lines;
    QStringList _creditNames;
    DetailsButtonsModel *_buttons;
    DetailsButtonsModel *_versions;
    DetailsButtonsModel *_cast;
    DetailsPostersModel *_similar;
};

// The header's version labels.
QStringList detailsTagLabels(const QStringList &tags);
