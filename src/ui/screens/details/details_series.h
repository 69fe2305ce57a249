// The series details page: the series found in the open catalog by the id it was opened with, its
// seasons and episodes fetched (a failure is logged and offers Try again), the watch button that
// continues where the history stands, the season tabs, the episode cards of the chosen season with the
// first scroll of their row, and the versions, cast and similar series. Each episode's request carries
// a link to the next episode of its season, which answers none once the page has closed.
#pragma once

#include "core/details/details_info.h"
#include "ui/screens/details/details_page.h"

#include <QCoroTask>
#include <QVariantMap>
#include <optional>

class SeriesDetailsController : public DetailsPage
{
    Q_OBJECT
    QML_ELEMENT
    // The series as the card that opened the page made it.
    Q_PROPERTY(TitleRef series READ series WRITE setSeries NOTIFY seriesChanged)
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(DetailsSeasonsModel *seasons READ seasons CONSTANT)
    Q_PROPERTY(DetailsEpisodesModel *episodes READ episodes CONSTANT)
    // The shown season's index, clamped to the seasons (0 without any).
    Q_PROPERTY(int selectedSeason READ selectedSeason NOTIFY seasonChanged)
    // Another key whenever the episode row is made anew ("season-" + index).
    Q_PROPERTY(QString rowKey READ rowKey NOTIFY seasonChanged)
    // The versions line shows (the header grows by its height).
    Q_PROPERTY(bool hasVersions READ hasVersions NOTIFY linesChanged)

public:
    // What shows below the header (the page's state).
    enum State { Loading, Failed, Empty, Loaded };
    Q_ENUM(State)

    explicit SeriesDetailsController(QObject *parent = nullptr);

    TitleRef series() const { return _arg; }
    void setSeries(const TitleRef &series);
    int state() const { return int(_state()); }
    DetailsSeasonsModel *seasons() const { return _seasons; }
    DetailsEpisodesModel *episodes() const { return _episodes; }
    int selectedSeason() const;
    QString rowKey() const { return QStringLiteral("season-") + QString::number(selectedSeason()); }
    bool hasVersions() const { return versions()->count() > 0; }

    tavlo::ui::TextStyle headingStyle(bool tall) const override;
    // The heading takes three lines at the page's size (only in the tall layout).
    Q_INVOKABLE bool longTitle(const QString &title, qreal pageWidth, qreal pageHeight) const;
    void start() override;
    // "watch", "myList" or "retry".
    Q_INVOKABLE void press(const QString &key);
    // A season tab took the focus or was chosen.
    Q_INVOKABLE void selectSeason(int index);
    // OK on an episode card of the shown season.
    Q_INVOKABLE void playCard(int index);
    // The episode to show first when the row is made, and the row's offset from its start for that.
    Q_INVOKABLE int startIndex() const { return _rowStart; }
    Q_INVOKABLE qreal firstOffset(qreal viewport) const;
    // The card of the episode the history now holds for this series, in the shown season, or -1: back
    // from the player (which may have gone on to the next episodes) the focus goes to it.
    Q_INVOKABLE int watchedCard() const;

    // One episode's request, none when it cannot be built.
    std::optional<PlayRequest> request(int season, int episode, bool ask = false, qint64 startMs = 0) const;
    const SeriesItem &item() const { return _item; }
    const std::optional<SeriesInfo> &info() const { return _info; }
    std::optional<EpisodePlace> resume() const { return _resumePlace; }
    bool moved() const { return _moved; }
    bool failed() const { return _failed; }
    int infoRequests() const { return _requests; }
    int infoAnswers() const { return _answers; }

signals:
    void seriesChanged();
    void stateChanged();
    void seasonChanged();
    // After the frame that follows a failure (Try again) or a retry (the watch button).
    void focusRetryRequested();
    void focusWatchRequested();

protected:
    void _build() override;
    std::optional<TitleRef> _versionArg(int index) const override;
    std::optional<TitleRef> _similarArg(int index) const override;

private:
    SeriesState _state() const;
    QCoro::Task<void> _load();
    void _playEpisode(int season, int episode);
    void _rebuildRow();

    TitleRef _arg;
    SeriesItem _fromArg;
    SeriesItem _item;
    std::optional<SeriesInfo> _info;
    int _selected = 0;
    bool _moved = false;
    bool _failed = false;
    bool _started = false;
    int _requests = 0;
    int _answers = 0;
    int _rowStart = 0;
    int _infoGeneration = 0;
    std::pair<int, int> _row{-1, -1};  // (info generation, season) the episode row was made for
    std::optional<WatchEntry> _entry;
    std::optional<EpisodePlace> _resumePlace;
    DetailsSeasonsModel *_seasons;
    DetailsEpisodesModel *_episodes;
    DetailsIdIndex<SeriesItem> _index;
    DetailsRelated<SeriesItem> _related;
};
