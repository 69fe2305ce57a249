import QtQuick
import Tavlo

// The home screen: the backdrop and hero text of the focused title, the rows of cards and the top bar.
// The controller decides; this file lays out, binds and forwards keys, focus and taps. Back always asks
// whether to leave the application.
FocusScope {
    id: page
    objectName: "homeScreen"

    readonly property alias controller: ctl
    readonly property var lay: ctl.layout(width, height)
    readonly property var hero: ctl.hero

    NavPage.canPop: false
    NavPage.onPopRefused: Nav.askExitApp(page)

    HomeController {
        id: ctl
        onOpenLiveRequested: key => Nav.openLive(page, key)
        onOpenMovieRequested: movie => Nav.openMovie(page, movie)
        onOpenSeriesRequested: series => Nav.openSeries(page, series)
        onOpenPlayerRequested: request => Nav.openPlayer(page, request)
        onFocusCardRequested: (row, index) => page._focusWhenOnTop(row, index)
        onFocusTopBarRequested: page._focusWhenOnTop(-1)
        onRowsChanged: {
            if (noCards)
                page._cardSeen = false
            page._warmRowsOn()
        }
        onMessageRequested: message => page._showMessage(message)
    }

    Component.onCompleted: {
        TavEnv.afterFrame(() => ctl.startMessages(), page)
        _warmRowsOn()
    }
    Component.onDestruction: ctl.close()

    // Under another page or a dialog the rows may change (the player saved a position); the focus they
    // ask for then waits until home is on top again, so nothing under the page on top takes the keys.
    readonly property bool onTop: NavPage.route ? NavPage.route.current : true
    // Until a card had the focus the first card of the first row takes it when it comes; after that a
    // row that comes in above leaves the focus where it is.
    property bool _cardSeen: false
    property var _pendingFocus: null
    function _focusWhenOnTop(row, index) {
        if (onTop) {
            if (row < 0)
                bar.focusHome()
            else
                focusRow(row, index)
            return
        }
        _pendingFocus = row < 0 ? { bar: true } : { id: rowList.model.keyAt(row), index: index }
    }
    onOnTopChanged: {
        if (!onTop)
            return
        TavEnv.afterFrame(() => {
            if (!page.onTop)
                return
            const pending = page._pendingFocus
            page._pendingFocus = null
            if (pending && pending.bar) {
                bar.focusHome()
            } else if (pending) {
                const row = rowList.model.rowOf(pending.id)
                page.focusRow(row >= 0 ? row : ctl.downFromTopBar(), row >= 0 ? pending.index : undefined)
            } else if (!page._cardSeen && !ctl.noCards) {
                page.focusRow(ctl.downFromTopBar())
            }
        }, page)
    }

    // The rows' list may make its rows anew (a layout change that moved them all); the focused card goes
    // with them and the focus is left on the bare list. It goes back to the card the focused row
    // remembers (the same card, by its key, or its nearest), else to the first row with cards.
    readonly property Item _focusItem: Window.activeFocusItem
    on_FocusItemChanged: if (_focusItem === rowList) TavEnv.afterFrame(() => page._refocusRows(), page)
    function _refocusRows() {
        if (!page.onTop || page.Window.activeFocusItem !== rowList)
            return
        // A move under way (its row scrolled in, its card not yet focused) goes on to where it went.
        const to = page._headingTo
        const row = to ? rowList.model.rowOf(to.id) : -1
        if (row >= 0) {
            page.focusRow(row, to.index)
            return
        }
        const held = ctl.focusedRow()
        page.focusRow(held >= 0 ? held : ctl.downFromTopBar())
    }
    // The row (and card) the last focusRow() went to, until a card takes the focus.
    property var _headingTo: null

    // The rows come in over a few frames: the first frame with rows makes only the rows and cards on
    // screen, then the rows' buffer off screen grows by about a row a frame, so no one frame makes every
    // row's cards. While no row has cards it waits; cards gone (a catalog replaced) start it over.
    property int _warmRows: 0
    property bool _warming: false
    readonly property int _rowPitch: 600
    readonly property int _warmLimit: 4
    function _warmRowsOn() {
        if (ctl.noCards) {
            _warmRows = 0
            return
        }
        if (_warming || _warmRows >= _warmLimit)
            return
        _warming = true
        TavEnv.afterFrame(() => {
            page._warming = false
            if (ctl.noCards)
                return
            page._warmRows += 1
            page._warmRowsOn()
        }, page)
    }

    // Focuses a row's card: the row built and shown, its list at the card, the focus after the frame.
    function focusRow(row, index) {
        if (row < 0 || row >= rowList.count)
            return
        _headingTo = { id: rowList.model.keyAt(row), index: index }
        let view = rowList.itemAtIndex(row)
        if (!view) {
            rowList.positionViewAtIndex(row, ListView.Beginning)
            rowList.forceLayout()
            view = rowList.itemAtIndex(row)
        }
        if (view)
            view.focusCard(index === undefined ? ctl.remembered(view.rowId) : index)  // qmllint disable type
    }

    // The focused card's row moves to the top of the rows area, as far as the list scrolls.
    function revealRow(view) {
        const top = rowList.originY
        const end = Math.max(top, top + rowList.contentHeight - rowList.height)
        const target = Math.max(top, Math.min(view.y, end))
        rowScroll.stop()
        if (TvFocus.revealDuration <= 0) {
            rowList.contentY = target
            return
        }
        rowScroll.to = target
        rowScroll.start()
    }

    // The operator message on show (the dialog's body reads it).
    property var _message: null
    function _showMessage(message) {
        _message = message
        const route = Nav.showV2Dialog(page, messageDialog, 900)
        if (!route) {
            ctl.messageClosed()
            return
        }
        route.completed.connect(() => ctl.messageClosed())
    }
    Component {
        id: messageDialog
        HomeMessage { message: page._message }
    }

    Rectangle {
        anchors.fill: parent
        color: C.bg
    }

    HomeBackdrop {
        id: backdrop
        objectName: "homeBackdrop"
        anchors.right: parent.right
        width: page.lay.backdropWidth
        height: page.lay.backdropHeight
        address: page.hero.backdrop
    }

    HomeHeroText {
        objectName: "homeHero"
        visible: page.hero.has
        x: page.lay.inset
        y: page.lay.heroTop
        width: page.lay.heroWidth
        hero: page.hero
        small: page.lay.heroSmall
        room: page.lay.rowsTop - page.lay.heroTop - 8
    }

    Item {
        id: rowsArea
        y: page.lay.rowsTop
        width: page.width
        // Never negative while the page is laid out for the first time: a list laid out at a negative
        // height moves its origin, and the first row's reveal then scrolls to where no row is.
        height: Math.max(0, page.height - y)

        LoadingLine {
            objectName: "homeLoading"
            visible: rowList.count === 0
            x: 72
            y: 20
        }

        ListView {
            id: rowList
            objectName: "homeRows"
            anchors.fill: parent
            visible: count > 0
            // Rows scrolled up go under the hero's edge, not over its words.
            clip: true
            model: ctl.rows
            keyNavigationEnabled: false
            // No current row: a list hands the focus to its current item whenever rows come or go above.
            currentIndex: -1
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: page._warmRows * page._rowPitch
            header: Item { width: 1; height: 10 }
            footer: Item { width: 1; height: 400 }
            delegate: HomeRow {
                width: rowList.width
                controller: ctl
                takesFirstFocus: page.onTop && !page._cardSeen
                mayFocus: page.onTop
                cardsAhead: page._warmRows > 0
                onCardFocused: (view, tapped) => {
                    page._cardSeen = true
                    page._headingTo = null
                    if (!tapped)
                        page.revealRow(view)
                }
            }

            NumberAnimation {
                id: rowScroll
                objectName: "homeRowScroll"
                target: rowList
                property: "contentY"
                duration: 180
                easing.type: Easing.OutCubic
            }

            Keys.onPressed: event => {
                if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
                    return
                const down = event.key === Qt.Key_Down
                const from = page._focusedRow()
                if (from < 0)
                    return
                const to = ctl.rowStep(from, down)
                if (to >= 0) {
                    page.focusRow(to)
                    event.accepted = true
                } else if (to === -2) {
                    event.accepted = true
                }
                // Up off the first row: the key layer moves the focus up into the top bar.
            }
        }
    }

    function _focusedRow() {
        for (let i = 0; i < rowList.count; ++i) {
            const v = rowList.itemAtIndex(i)
            if (v && v.activeFocus)
                return i
        }
        return -1
    }

    HomeTopBar {
        id: bar
        objectName: "homeTopBar"
        x: page.lay.inset
        y: page.lay.barTop
        width: page.width - 2 * page.lay.inset
        height: page.lay.barHeight
        compact: page.lay.compact
        noCards: ctl.noCards
        onActiveFocusChanged: if (activeFocus) ctl.rowsBlurred()
        onLiveChosen: Nav.openLive(page)
        onMoviesChosen: Nav.openVod(page, "movie")
        onSeriesChosen: Nav.openVod(page, "series")
        onSearchChosen: Nav.openSearch(page)
        onSettingsChosen: Nav.openSettings(page)
        Keys.onPressed: event => {
            // One group: Left and Right stop at the bar's ends.
            if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                event.accepted = TvFocus.leaves(bar, event.key)
                return
            }
            if (event.key !== Qt.Key_Down)
                return
            const row = ctl.downFromTopBar()
            if (row >= 0) {
                page.focusRow(row)
                event.accepted = true
            }
        }
    }
}
