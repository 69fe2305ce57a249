// The live screen's browser: the lists (recent, favourites, search, a category) with their adult and
// hidden rules, category selection with its dwell and the parental PIN, the channel search, the focus rest
// that previews a channel, the column key rules, and the channel the info panel describes.
#pragma once

#include "core/live/live_groups.h"
#include "core/time/clock.h"
#include "ui/content/browse_rules.h"
#include "ui/models/category_column_model.h"
#include "ui/screens/live/live_models.h"
#include "ui/screens/live/live_rows.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <optional>

class LiveController;

class LiveBrowser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the live screen's controller makes its browser")
    Q_PROPERTY(LiveChannelsModel *channels READ channels CONSTANT)
    Q_PROPERTY(CategoryColumnModel *categories READ categories CONSTANT)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY listChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY listChanged)
    Q_PROPERTY(QString channelQuery READ channelQuery NOTIFY listChanged)
    // The title over the channel list and in the overlay, and the line of an empty list, in the language.
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    // The selected category item takes the first focus (no channel was asked for, nothing chosen yet,
    // and the selection is not the favourites).
    Q_PROPERTY(bool categoryTakesFocus READ categoryTakesFocus NOTIFY listChanged)
    Q_PROPERTY(QString catFilter READ catFilter WRITE setCatFilter NOTIFY listChanged)
    Q_PROPERTY(bool categoryChosen READ categoryChosen NOTIFY listChanged)
    // The channel the info panel describes, and its programmes now.
    Q_PROPERTY(LiveChannelView described READ described NOTIFY describedChanged)
    Q_PROPERTY(LiveGuideView guide READ guide NOTIFY guideChanged)

public:
    explicit LiveBrowser(LiveController *screen);

    LiveChannelsModel *channels() const { return _channelsModel; }
    CategoryColumnModel *categories() const { return _catsModel; }

    // --- The lists ----------------------------------------------------------------------------------
    // The channels of a list key ("#recent", "#fav", "#search" or a category id).
    QList<LiveGroupPtr> _channels(const QString &key);
    // The parental rule over one channel: false for a channel of an adult category while locked.
    bool allowed(const LiveGroup &group);
    // The same rule over one source: a channel's quality set spans categories by its name.
    bool allowed(const LiveVariant &variant);
    // The channels shown now (the selected list at the last refresh).
    const QList<LiveGroupPtr> &shown() const { return _shown; }

    QString selectedKey() const { return _selected; }
    QString categoryName() const;
    QString channelQuery() const { return _query; }
    QString listTitle() const;
    QString emptyText() const;
    QString countText() const;
    bool categoryTakesFocus() const;
    QString catFilter() const { return _catFilter; }
    void setCatFilter(const QString &text);
    bool categoryChosen() const { return _categoryChosen; }
    LiveChannelView described() const;
    LiveGuideView guide() const;
    LiveGroupPtr describedGroup() const;

    // Recomputes the lists from the session (the page's redraw).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE qreal scrollTarget(int index, qreal pitch, qreal start, qreal end) const
    {
        return liveScrollTarget(index, pitch, start, end);
    }

    // --- Focus and keys -----------------------------------------------------------------------------
    Q_INVOKABLE void focusCat(const QString &key, bool adult);
    Q_INVOKABLE void selectCat(const QString &key, bool adult = false);
    // A key on the category item at row: Right enters the channels; Down on the last item stays (the
    // column is a group of its own). Handled or not.
    Q_INVOKABLE bool catsKey(int key, int row);
    // Right on a category item: handled or not.
    Q_INVOKABLE bool catsRight();
    // Left on a channel row: the category item to focus, or -1 (not handled).
    Q_INVOKABLE int channelsLeft() const;
    // Left on a channel row: asks the view to focus the selected category; false when not handled.
    Q_INVOKABLE bool leftFromRow();
    // A key on a channel row: Left to the category, Up and Down stay within the list's ends. Handled or not.
    Q_INVOKABLE bool rowKey(int key, int row);
    // A key on one of the info panel's pills (first: the leftmost): Up and Down stay in the pills, Left from
    // the first goes to the channel that plays. Handled or not.
    Q_INVOKABLE bool pillKey(int key, bool first);
    // Back while the channel search field holds the focus with a query: the focus goes to the results and
    // the screen stays. Handled or not.
    Q_INVOKABLE bool searchBack(const QString &text);
    Q_INVOKABLE void channelEdited(const QString &text);
    Q_INVOKABLE void runSearch(const QString &text);
    Q_INVOKABLE void rowFocused(int row);
    Q_INVOKABLE void rowBlurred(int row);
    Q_INVOKABLE void activateChannel(int row);
    Q_INVOKABLE void toggleFavorite();
    // A channel row was made: its programmes are wanted (now, or once the guide fetcher is there).
    Q_INVOKABLE void rowShown(int row);

    // --- What the screen tells ----------------------------------------------------------------------
    void focusRow(const LiveGroupPtr &group);
    void focusSomething();
    void openCategory(const QString &id);
    void channelPlayed(const QString &firstStreamId);
    void playStarting();
    void playingChanged();
    void guideFetcherAttached();
    void setClock(Clock *clock);
    void stop();

signals:
    void listChanged();
    void describedChanged();
    void guideChanged();
    // The view scrolls the channel list to the row, then after the frame focuses it (or something).
    void focusRowRequested(int row);
    void focusCatRequested(int row);
    void focusSomethingRequested();
    // The view focuses the channel search field's results or, when there are none, the field stays.
    void focusResultsRequested();

private:
    friend class LiveController;
    QCoro::Task<void> _selectCat(QString key, bool adult);
    void _refresh(bool announce = true);
    void _refreshCats(const QList<Category> &cats);
    QList<LiveGroupPtr> _byIds(const QStringList &ids, const LiveBuild &build);
    bool _allowed(const LiveGroup &group);
    QList<Category> _cats() const;
    QString _initialCat();
    const BrowseRules &_rules();
    QSet<QString> _favoriteIds() const;
    void _wantDescribed();
    void _previewOnStop(const LiveGroupPtr &group);
    void _activateChannel(const LiveGroupPtr &group);
    bool _isOpen() const;

    LiveController *_screen;
    LiveChannelsModel *_channelsModel;
    CategoryColumnModel *_catsModel;

    QString _selected;  // "" until the first refresh with a catalog
    QString _shownKey;  // the key the channel model holds
    bool _categoryChosen = false;
    QString _catFilter;
    QString _query;
    QString _pendingCat;
    LiveGroupPtr _focused;  // kept the focus 220 ms while nothing played
    QString _focusedRowKey;  // the row holding the focus now
    QList<LiveGroupPtr> _shown;
    std::optional<QStringList> _recentIds;
    QStringList _played;
    QSet<QString> _rowsMade;  // keys of the rows made before the guide fetcher was there
    ClockTimer _debounce, _focusInfo, _dwell, _rest;
    QString _searchText;
    // the adult rule over the catalog's current category list
    const void *_rulesFor = nullptr;
    BrowseRules _browse;
};
