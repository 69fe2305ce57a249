import QtQuick
import Tavlo

// The live TV screen: the browser (header, category column, channel column, video box, info panel) and the
// full-screen overlay over the same video box. Every rule is the controller's; this file lays out, binds
// and forwards keys and taps.
FocusScope {
    id: page

    property var groupKey: null
    // Tests and the screenshot renderer put their own controller settings here before the first frame.
    readonly property alias controller: ctl
    readonly property LiveBrowser browser: ctl.browser
    readonly property LiveFullScreen overlay: ctl.overlay
    readonly property bool full: ctl.overlay.fullScreen
    readonly property bool compact: ctl.breakpoints.compact

    // The page's geometry: wide, the video box at the top right above the info panel and the two columns
    // at its left; compact, the video box across the page above the columns.
    // Compact, the box spans the page only while the columns below it keep room for their search fields
    // and two whole channel rows; a short page gets a smaller box, centred.
    readonly property real compactRoom: Math.max(0, height - 112 - 24 - 372)
    readonly property real videoW: compact ? Math.min(width - 72, 16 * compactRoom / 9)
                                           : Math.min(648, Math.max(480, 0.3375 * width))
    readonly property real videoH: compact ? 9 * videoW / 16 : 364 * videoW / 648
    readonly property real videoX: compact ? (width - videoW) / 2 : width - 72 - videoW
    readonly property real videoY: compact ? 112 : (height < 1000 ? 120 : 140)
    readonly property real margin: compact ? 36 : 72
    readonly property real headerTop: compact ? 28 : 44
    readonly property real catW: compact ? 250 : Math.min(400, Math.max(300, 0.208 * width))
    readonly property real columnsTop: compact ? videoY + videoH + 24 : videoY
    readonly property real chanX: margin + catW + (compact ? 20 : 32)
    readonly property real chanW: compact ? width - margin - chanX : videoX - 32 - chanX
    // Where the supervisor's video view goes.
    readonly property alias videoSlot: videoSlot

    // Back in full screen clears the OSD focus or leaves full screen; Back in the channel search field with
    // a query goes to its results. Elsewhere it closes the screen.
    NavPage.canPop: !page.full && !(chanSearch.focused && chanSearch.text.trim().length > 0)
    NavPage.onPopRefused: {
        if (page.full)
            ctl.overlay.back()
        else
            ctl.browser.searchBack(chanSearch.text)
    }

    LiveController {
        id: ctl
        groupKey: page.groupKey ? String(page.groupKey) : ""
        pageSize: Qt.size(page.width, page.height)
    }
    Connections {
        target: ctl.browser
        function onFocusRowRequested(row) { page._focusRow(row) }
        function onFocusCatRequested(row) { page._focusCat(row) }
        function onFocusSomethingRequested() { page._focusSomething() }
        function onFocusResultsRequested() { page._focusResults() }
    }
    Connections {
        target: ctl.overlay
        function onFocusScreenRequested() { screenHandle.forceActiveFocus() }
        function onToastRequested(key) { Nav.showToast(page, Strings.tr(key)) }
        function onResolutionRequested() { page._openResolution() }
    }

    // The player's resolutions, highest first ({ id, label }), and the fixed one's id ("" for automatic);
    // a choice goes back to the player (the track id, "auto" for automatic).
    property var resolutionTracks: ctl.overlay.resolutionTracks
    property string fixedTrackId: ctl.overlay.fixedTrackId
    signal resolutionChosen(string trackId)
    onResolutionChosen: trackId => ctl.overlay.chooseResolution(trackId)

    // Another page over this one stops the player; its leaving reopens the channel.
    RouteAware {
        onCovered: ctl.covered = true
        onUncovered: ctl.covered = false
    }

    function _openResolution() {
        if (resolutionTracks.length === 0)
            return
        const route = Nav.showV2Dialog(page, resolutionDialog, 1040)
        if (!route)
            return
        route.completed.connect(function(result) {
            if (result !== undefined && result !== null && String(result).length > 0)
                page.resolutionChosen(String(result))
            ctl.overlay.armOsd()
        })
    }
    Component {
        id: resolutionDialog
        LiveResolutionDialog { tracks: page.resolutionTracks; fixedId: page.fixedTrackId }
    }

    // Parts of the page are made one per frame after its first (the channel list, the clock, the info panel,
    // the video's lines, the full-screen overlay): made with the page, their first creation held the screen
    // for over a hundred milliseconds. The columns and the keys are there from the first frame.
    property int partsMade: 0
    readonly property int partCount: 5
    readonly property bool partsReady: partsMade >= partCount
    function _makeNextPart() {
        TavEnv.afterFrame(function() {
            page.partsMade += 1
            if (!page.partsReady)
                page._makeNextPart()
        }, page)
    }

    Component.onCompleted: {
        page._makeNextPart()
        // The supervisor counts the screen among the video screens and plays the opening channel.
        ctl.open()
        TavEnv.afterFrame(function() {
            // The selected list's item holds the first focus unless a channel was asked for (its row takes it).
            // A key pressed before this frame moved it on already: that move stands.
            if (ctl.browser.categoryTakesFocus && !page._within(Window.activeFocusItem, catColumn)) {
                const row = ctl.browser.categories.rowOf(ctl.browser.selectedKey)
                if (row >= 0)
                    page._focusCat(row)
            }
            ctl.openInitial()
        }, page)
    }
    Component.onDestruction: ctl.close()

    // The programme guide of the described channel, once the guide page exists in the module.
    function _openGuide() {
        const key = ctl.browser.described.key
        const guidePage = Nav.typeComponent(page, "EpgScreen")
        const nav = Nav.navigatorFor(page)
        if (!key || !guidePage || !nav)
            return
        nav.push(Nav.fadeRoute(guidePage, { channel: key }))
    }

    // Jumps a list so that row stands near its top, within its whole scroll range (its margins included:
    // a list left a few units off its rest position takes rows inserted at its top as inserted above it).
    function _jump(list, row, pitch) {
        const start = list.originY - list.topMargin
        const end = Math.max(start, list.originY + list.contentHeight + list.bottomMargin - list.height)
        list.contentY = ctl.browser.scrollTarget(row, pitch, start, end)
    }
    // A row asked for before the channel list is made: focused once it is, unless the focus moved meanwhile.
    property int _pendingRow: -1
    property Item _pendingFrom: null
    function _focusRow(row) {
        const list = channelList.item
        if (!list && page.partsMade < 1 && ctl.browser.channels.count > 0) {  // qmllint disable type
            page._pendingRow = row
            page._pendingFrom = Window.activeFocusItem
            return
        }
        if (!list)
            return _focusSomething()
        page._jump(list, row, 100)
        TavEnv.afterFrame(function() {
            // Leaving full screen can make the list anew within that frame: focus the row of the one shown.
            const l = channelList.item
            if (l && l !== list) {
                page._jump(l, row, 100)
                l.forceLayout()
            }
            const it = l ? l.itemAtIndex(row) : null
            if (it && it.visible)
                it.forceActiveFocus()
            else
                page._focusSomething()
        }, page)
    }
    function _focusCat(row) {
        page._jump(catList, row, 68)
        const before = Window.activeFocusItem
        TavEnv.afterFrame(function() {
            // A key moved the focus within the column meanwhile: the viewer's move stands.
            if (Window.activeFocusItem !== before && page._within(Window.activeFocusItem, catColumn))
                return
            const it = catList.itemAtIndex(row)
            if (it)
                it.forceActiveFocus()
        }, page)
    }
    // The search's results: their first row, or the field keeps the focus when there are none.
    function _focusResults() {
        const list = channelList.item
        const it = list ? list.itemAtIndex(0) : null  // qmllint disable type
        if (it)
            page._focusRow(0)
    }
    // Item has no ancestor test in QML here: walk up the parents.
    function _within(item, container) {
        for (let p = item; p; p = p.parent)
            if (p === container)
                return true
        return false
    }
    function _holds(item) { return page._within(item, page) }
    function _focusSomething() {
        const f = Window.activeFocusItem
        if (f && f !== screenHandle && page._holds(f))
            return
        const it = channelList.item ? channelList.item.itemAtIndex(0) : null  // qmllint disable type
        // Before the list's rows are in, the selected category holds the focus: any other would be
        // selected once the focus rests on it.
        const selectedCat = catList.itemAtIndex(ctl.browser.categories.rowOf(ctl.browser.selectedKey))
        if (it)
            it.forceActiveFocus()
        else if (selectedCat)
            selectedCat.forceActiveFocus()
        else if (catList.itemAtIndex(0))
            catList.itemAtIndex(0).forceActiveFocus()
        else
            catSearch.input.forceActiveFocus()
    }

    // The screen's own focus handle: holds the keys in full screen.
    Item {
        id: screenHandle
        anchors.fill: parent
        activeFocusOnTab: false
        focus: false
    }

    Keys.onPressed: event => {
        if (ctl.overlay.onKey(event.key, false))
            event.accepted = true
    }
    Keys.onReleased: event => {
        if (ctl.overlay.fullScreen)
            event.accepted = ctl.overlay.onKey(event.key, true)
    }

    Rectangle { anchors.fill: parent; color: C.bg }

    // --- Browser ------------------------------------------------------------------------------------
    Item {
        id: browser
        anchors.fill: parent
        enabled: !page.full
        visible: ctl.hasCatalog

        Item {
            id: header
            x: page.margin
            y: page.headerTop
            width: page.width - 2 * page.margin
            height: 64
            TavText {
                anchors.verticalCenter: parent.verticalCenter
                style: C.t(40, { w: 800 })
                text: Strings.tr("live")
            }
            Loader {
                objectName: "clockPart"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                active: page.partsMade >= 2
                sourceComponent: TavClock {
                    showDate: true
                    timeSize: 28
                    dateSize: 22
                }
            }
        }

        // Category column.
        Item {
            id: catColumn
            objectName: "catColumn"
            x: page.margin
            y: page.columnsTop
            width: page.catW
            height: page.height - y

            V2Search {
                id: catSearch
                width: parent.width
                hint: Strings.tr("search_category")
                onChanged: text => ctl.browser.catFilter = text
            }
            ListView {
                id: catList
                objectName: "catList"
                anchors.top: catSearch.bottom
                anchors.topMargin: 12
                width: parent.width
                height: parent.height - y
                clip: true
                keyNavigationEnabled: false
                // No current row: a list hands the focus to its current item as it is made and when rows
                // come or go above it, which moved the focus (and the dwell) onto the first entry.
                currentIndex: -1
                cacheBuffer: 68 * 4
                topMargin: 4
                bottomMargin: 40
                model: ctl.browser.categories
                delegate: V2Item {
                    id: catItem
                    required property string key
                    required label
                    required property int count
                    required property bool locked
                    // The row's selected role by the model, so that it drives the item's own selected mark.
                    required property var model
                    selected: model.selected
                    objectName: "cat-" + key
                    width: catList.width
                    icon: locked ? "lock" : ""
                    trailing: String(count)
                    required property int index
                    autofocus: ctl.browser.categoryTakesFocus && selected
                    action: function() { ctl.browser.selectCat(key, locked) }
                    onFocusGained: ctl.browser.focusCat(key, locked)
                    Keys.onPressed: event => {
                        event.accepted = ctl.browser.catsKey(event.key, index)
                    }
                }
            }
        }

        // Channel column.
        Item {
            id: chanColumn
            objectName: "chanColumn"
            x: page.chanX
            y: page.columnsTop
            width: page.chanW
            height: page.height - y

            V2Search {
                id: chanSearch
                objectName: "chanSearch"
                width: parent.width
                hint: Strings.tr("search_channel")
                onChanged: text => ctl.browser.channelEdited(text)
                onSubmitted: text => ctl.browser.runSearch(text)
            }
            Item {
                id: titleLine
                anchors.top: chanSearch.bottom
                anchors.topMargin: 16
                width: parent.width
                height: 40
                TavText {
                    id: countText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    style: C.t(20, { color: C.muted, tabular: true })
                    text: ctl.browser.countText
                }
                TavText {
                    anchors.left: parent.left
                    anchors.right: countText.left
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    style: C.t(26, { w: 700 })
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: ctl.browser.listTitle
                }
            }
            TavText {
                anchors.top: titleLine.bottom
                anchors.topMargin: 40
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: ctl.browser.channels.count === 0  // qmllint disable type
                style: C.t(24, { color: C.muted })
                text: ctl.browser.emptyText
            }
            // Until the list is made, in the frame after the page's first: the loading line's look without its
            // pulse, which would only ask for frames while the first one is drawn.
            Rectangle {
                objectName: "chanLoading"
                height: 6
                radius: 3
                color: C.w(0.10)
                anchors.top: titleLine.bottom
                anchors.topMargin: 24
                width: parent.width
                visible: page.partsMade < 1 && ctl.browser.channels.count > 0  // qmllint disable type
            }
            // One list per list key, so each starts at its top.
            Loader {
                id: channelList
                anchors.top: titleLine.bottom
                anchors.topMargin: 8
                width: parent.width
                height: parent.height - y
                readonly property bool wanted: page.partsMade >= 1 && ctl.browser.channels.count > 0  // qmllint disable type
                active: wanted
                property string listKey: ctl.browser.selectedKey
                onListKeyChanged: if (active) { active = false; active = Qt.binding(() => channelList.wanted) }
                onLoaded: {
                    const row = page._pendingRow
                    page._pendingRow = -1
                    if (row >= 0 && Window.activeFocusItem === page._pendingFrom)
                        page._focusRow(row)
                }
                sourceComponent: ListView {
                    objectName: "list-" + ctl.browser.selectedKey
                    clip: true
                    keyNavigationEnabled: false
                    currentIndex: -1
                    cacheBuffer: 100 * 3
                    topMargin: 4
                    bottomMargin: 40
                    model: ctl.browser.channels
                    delegate: LiveChannelRow {
                        width: ListView.view ? ListView.view.width : 0
                        browser: ctl.browser
                    }
                }
            }
        }

        // Info panel (wide only).
        Loader {
            id: infoPanel
            objectName: "infoPanel"
            x: page.videoX
            y: page.videoY + page.videoH + 24
            width: page.videoW
            height: page.height - y - 24
            visible: ctl.breakpoints.infoPanel
            active: page.partsMade >= 3
            sourceComponent: LiveInfoPanel {
                objectName: "infoPanelBody"
                width: infoPanel.width
                height: infoPanel.height
                browser: ctl.browser
                upNext: ctl.breakpoints.upNext
                onGuideRequested: page._openGuide()
            }
        }
    }

    // --- Video box (inline, or the whole page in full screen) --------------------------------------
    Item {
        id: videoBox
        objectName: "videoBox"
        x: page.full ? 0 : page.videoX
        y: page.full ? 0 : page.videoY
        width: page.full ? page.width : page.videoW
        height: page.full ? page.height : page.videoH
        visible: ctl.hasCatalog

        readonly property LiveSupervisor sup: ctl.supervisor

        Rectangle {
            id: videoFrame
            anchors.fill: parent
            radius: page.full ? 0 : 20
            color: C.black
            // Rounded in the browser, square in full screen.
            layer.enabled: !page.full && video.visible
            layer.effect: RoundClip { radius: 20 }

            VideoView {
                id: video
                objectName: "video"
                anchors.fill: parent
                controller: videoBox.sup ? videoBox.sup.controller : null
                visible: videoBox.sup !== null && videoBox.sup.videoVisible
                fit: ctl.videoFit
                fillColor: "transparent"
                wakeLock: true
                subtitlesVisible: false
            }
            Item { id: videoSlot; anchors.fill: parent }
        }

        // The video's lines and badges.
        Loader {
            id: videoMarks
            objectName: "videoMarks"
            anchors.fill: parent
            active: page.partsMade >= 4
            sourceComponent: Item {
                width: videoMarks.width
                height: videoMarks.height
                // The stream's subtitle line: white on a translucent band, centred, 24 above the bottom.
                Rectangle {
                    readonly property string line: video.visible ? video.subtitleText : ""
                    visible: line.length > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 24
                    width: Math.min(subtitleText.implicitWidth + 32, parent.width - 48)
                    height: subtitleText.implicitHeight + 12
                    radius: 8
                    color: C.k(0.55)
                    TavText {
                        id: subtitleText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, videoMarks.width - 80)
                        text: parent.line
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        style: C.t(32, { w: 600 })
                    }
                }

                LiveSpinner { supervisor: videoBox.sup }
                LiveReconnectLine { supervisor: videoBox.sup; fullScreen: page.full }
                LiveFailurePanel { supervisor: videoBox.sup; fullScreen: page.full }

                TavText {
                    anchors.centerIn: parent
                    visible: ctl.playingKey === ""
                    style: C.t(32, { color: C.muted, w: 700 })
                    text: Strings.tr("live")
                }
                Row {
                    x: 20
                    y: 20
                    spacing: 10
                    visible: !page.full && ctl.playingKey !== ""
                    V2Badge { label: Strings.tr("live_badge"); kind: BadgeKind.Live }
                    V2Badge { label: ctl.variantLabel; kind: BadgeKind.Glass; visible: ctl.variantLabel.length > 0 }
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: ctl.overlay.tapVideo()
        }
    }

    Loader {
        id: overlayLoader
        anchors.fill: parent
        objectName: "overlayPart"
        visible: page.full
        active: page.partsMade >= 5
        sourceComponent: LiveOverlay {
            width: overlayLoader.width
            height: overlayLoader.height
            full: ctl.overlay
            variantLabel: ctl.variantLabel
        }
    }
}
