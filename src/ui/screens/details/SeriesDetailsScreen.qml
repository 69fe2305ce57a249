import QtQuick
import Tavlo

// The series details page: the picture at the top right, the heading, meta row, plot and buttons, the
// other versions, then the episodes' part (loading, Try again, no episodes, or the season tabs over the
// episode cards), the cast and similar series. The controller decides; the line navigator moves the
// focus between the lines and brings each into view.
FocusScope {
    id: page
    objectName: "seriesDetailsScreen"

    // As Nav.openSeries gives it.
    property titleRef series
    readonly property alias controller: ctl
    readonly property alias navigator: nav
    readonly property bool tall: height >= 1000
    readonly property var header: ctl.header
    readonly property bool longTitle: ctl.longTitle(header.title, width, height)

    SeriesDetailsController {
        id: ctl
        series: page.series
        onOpenPlayerRequested: request => Nav.openPlayer(page, request)
        onOpenTitleRequested: (title, replace) => Nav.openSeries(page, title, replace)
        onOpenSearchRequested: query => Nav.openSearch(page, query)
        onFocusRetryRequested: if (retryButton.visible) retryButton.forceActiveFocus()
        onFocusWatchRequested: {
            const b = mainButtons.buttonAt(0)
            if (b)
                b.forceActiveFocus()
        }
        onSeasonChanged: episodeList.startAtFirst()
    }
    LineNav {
        id: nav
        page: page
        flickable: scroll
        lines: ctl.lines
    }

    // Back from the player, which may have gone on by itself: an episode card that had the focus hands it
    // to the card of the episode watched last.
    RouteAware {
        onUncovered: TavEnv.afterFrame(() => page._focusWatched(), page)
    }
    function _focusWatched() {
        if (nav.currentLine() !== "episodes")
            return
        const i = ctl.watchedCard()
        if (i < 0 || i >= episodeList.count)
            return
        episodeList.positionViewAtIndex(i, ListView.Contain)
        episodeList.forceLayout()
        const card = episodeList.itemAtIndex(i)
        if (card && !card.activeFocus)
            card.forceActiveFocus()
    }

    Component.onCompleted: ctl.start()
    Component.onDestruction: ctl.close()

    Rectangle {
        anchors.fill: parent
        color: C.bg
    }
    DetailsBackdrop {
        objectName: "seriesBackdrop"
        anchors.right: parent.right
        width: page.width * 0.78
        height: width * 844 / 1500
        address: page.header.picture
        fadeMs: 0
        fadeFrom: 0.45
    }

    Flickable {
        id: scroll
        objectName: "seriesScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusScope {
            id: body
            width: scroll.width
            height: column.y + column.height + 72
            focus: true
            Keys.onPressed: event => event.accepted = nav.key(event.key)

            Column {
                id: column
                y: page.tall ? (page.longTitle ? 72 : 96) : 56
                width: parent.width
                spacing: 40

                Item {
                    objectName: "seriesHeader"
                    width: parent.width
                    height: Math.max(headerColumn.height,
                                     page.tall ? (page.longTitle ? 498 : 474) + (ctl.hasVersions ? 86 : 0) : 0)

                    Column {
                        id: headerColumn
                        width: parent.width
                        spacing: 22

                        TavText {
                            objectName: "seriesTitle"
                            x: 72
                            width: Math.min(1320, page.width - 144)
                            text: page.header.title
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            style: ctl.headingStyle(page.tall)
                        }
                        DetailsMetaRow {
                            objectName: "seriesMeta"
                            x: 72
                            width: Math.min(1320, page.width - 144)
                            items: page.header.meta
                            rating: page.header.rating
                            tags: page.header.tags
                        }
                        TavText {
                            objectName: "seriesPlot"
                            visible: text.length > 0
                            x: 72
                            width: Math.min(820, page.width - 144)
                            text: page.header.plot
                            wrapMode: Text.Wrap
                            maximumLineCount: page.longTitle ? 2 : 4
                            elide: Text.ElideRight
                            style: C.t(24, { height: 1.45, color: C.secondary })
                        }
                        Item {
                            id: buttonsLine
                            objectName: "line-buttons"
                            x: 72
                            width: Math.min(1320, page.width - 144)
                            height: mainButtons.height + 6
                            Component.onCompleted: nav.line("buttons", buttonsLine)
                            DetailsMainButtons {
                                id: mainButtons
                                objectName: "seriesButtons"
                                y: 6
                                width: parent.width
                                model: ctl.buttons
                                buttonHeight: 72
                                padding: 32
                                fontSize: 24
                                onPressed: key => ctl.press(key)
                            }
                        }
                        DetailsButtonLine {
                            id: versionsLine
                            objectName: "line-versions"
                            visible: ctl.versions.count > 0  // qmllint disable type
                            width: parent.width
                            title: Strings.tr("fl_other_versions")
                            model: ctl.versions
                            onActivated: index => ctl.openVersion(index)
                            Component.onCompleted: nav.line("versions", versionsLine)
                        }
                    }
                }

                // Loading, or the series has no episodes.
                Item {
                    visible: ctl.state === SeriesDetailsController.Loading || ctl.state === SeriesDetailsController.Empty
                    width: parent.width
                    height: 48
                    LoadingLine {
                        objectName: "seriesLoading"
                        visible: ctl.state === SeriesDetailsController.Loading
                        x: 72
                    }
                    TavText {
                        objectName: "seriesNoSeasons"
                        visible: ctl.state === SeriesDetailsController.Empty
                        x: 72
                        text: Strings.tr("no_seasons")
                        style: C.t(26, { color: C.secondary })
                    }
                }

                Column {
                    id: retryLine
                    objectName: "line-retry"
                    visible: ctl.state === SeriesDetailsController.Failed
                    x: 72
                    width: parent.width - 144
                    spacing: 14
                    Component.onCompleted: nav.line("retry", retryLine)
                    TavText {
                        objectName: "retryTitle"
                        text: Strings.tr("fl_series_error")
                        style: C.t(30, { w: 800 })
                    }
                    TavText {
                        objectName: "retryText"
                        text: Strings.tr("fl_series_error_text")
                        style: C.t(24, { color: C.secondary })
                    }
                    Item { width: 1; height: 6 }
                    V2Button {
                        id: retryButton
                        objectName: "retryButton"
                        label: Strings.tr("retry")
                        icon: "refresh"
                        buttonHeight: 72
                        padding: 32
                        fontSize: 24
                        action: () => ctl.press("retry")
                    }
                }

                ListView {
                    id: seasonTabs
                    objectName: "line-seasons"
                    visible: ctl.state === SeriesDetailsController.Loaded
                    width: parent.width
                    height: 64
                    orientation: ListView.Horizontal
                    model: ctl.seasons
                    spacing: 24
                    leftMargin: 72
                    rightMargin: 72
                    keyNavigationEnabled: false
                    boundsBehavior: Flickable.StopAtBounds
                    cacheBuffer: 1200
                    Component.onCompleted: nav.line("seasons", seasonTabs, () => seasonTabs.itemAtIndex(ctl.selectedSeason))
                    // Rows that came while the view was hidden are laid out once it shows.
                    onVisibleChanged: if (visible) forceLayout()
                    delegate: DetailsSeasonTab {
                        required property int index
                        required property string key
                        required label
                        required selected
                        objectName: "season-" + key
                        onFocusGained: ctl.selectSeason(index)
                        onTapped: ctl.selectSeason(index)
                    }
                }

                ListView {
                    id: episodeList
                    objectName: "line-episodes"
                    visible: ctl.state === SeriesDetailsController.Loaded
                    width: parent.width
                    height: 380
                    orientation: ListView.Horizontal
                    model: ctl.episodes
                    spacing: 32
                    leftMargin: 72
                    rightMargin: 72
                    keyNavigationEnabled: false
                    boundsBehavior: Flickable.StopAtBounds
                    cacheBuffer: 900
                    onVisibleChanged: if (visible) startAtFirst()
                    Component.onCompleted: {
                        nav.line("episodes", episodeList)
                        startAtFirst()
                    }
                    // A row made anew starts at its start episode; the focus stays where it is.
                    function startAtFirst() {
                        forceLayout()
                        contentX = -leftMargin + ctl.firstOffset(width)
                    }
                    delegate: DetailsEpisodeCard {
                        required property int index
                        required property string key
                        required image
                        required initials
                        required title
                        required meta
                        required plot
                        required hasProgress
                        required progress
                        objectName: "episode-" + key
                        onTapped: ctl.playCard(index)
                    }
                }

                DetailsButtonLine {
                    id: castLine
                    objectName: "line-cast"
                    visible: ctl.cast.count > 0  // qmllint disable type
                    width: parent.width
                    title: Strings.tr("cast")
                    model: ctl.cast
                    onActivated: index => ctl.openCredit(index)
                    Component.onCompleted: nav.line("cast", castLine)
                }
                DetailsSimilarRow {
                    id: similarLine
                    objectName: "line-similar"
                    visible: ctl.similar.count > 0  // qmllint disable type
                    width: parent.width
                    title: Strings.tr("fl_similar")
                    model: ctl.similar
                    onActivated: index => ctl.openSimilar(index)
                    Component.onCompleted: nav.line("similar", similarLine)
                }
            }
        }
    }
}
