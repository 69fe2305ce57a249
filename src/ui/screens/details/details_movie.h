// The movie details page: the movie found in the open catalog by the id it was opened with (what the
// argument holds until then, or when the catalog has no such id), its details fetched once, the buttons
// that play it or change the user's list, and its versions, cast and similar titles.
#pragma once

#include "core/details/details_info.h"
#include "ui/screens/details/details_page.h"

#include <QCoroTask>
#include <QVariantMap>

class MovieDetailsController : public DetailsPage
{
    Q_OBJECT
    QML_ELEMENT
    // The movie as the card that opened the page made it.
    Q_PROPERTY(TitleRef movie READ movie WRITE setMovie NOTIFY movieChanged)
    // From the page's opening until the details fetch ended, with or without an answer.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit MovieDetailsController(QObject *parent = nullptr);

    TitleRef movie() const { return _arg; }
    void setMovie(const TitleRef &movie);
    bool loading() const { return _loading; }

    tavlo::ui::TextStyle headingStyle(bool tall) const override;
    void start() override;
    // A button of the buttons line: "watch", "fromStart" or "myList".
    Q_INVOKABLE void press(const QString &key);

    const VodItem &item() const { return _item; }
    const MovieInfo &info() const { return _info; }
    const DetailsRelated<VodItem> &related() const { return _related; }
    int infoRequests() const { return _requests; }
    // Fetches that ended, also after the page closed (tests wait on it).
    int infoAnswers() const { return _answers; }

signals:
    void movieChanged();
    void loadingChanged();

protected:
    void _build() override;
    std::optional<TitleRef> _versionArg(int index) const override;
    std::optional<TitleRef> _similarArg(int index) const override;

private:
    QCoro::Task<void> _load();
    void _play(qint64 startMs);

    TitleRef _arg;
    VodItem _fromArg;
    VodItem _item;
    MovieInfo _info;
    bool _loading = true;
    bool _started = false;
    int _requests = 0;
    int _answers = 0;
    std::optional<WatchEntry> _resume;
    DetailsIdIndex<VodItem> _index;
    DetailsRelated<VodItem> _related;
};
