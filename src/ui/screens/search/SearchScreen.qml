import QtQuick
import Tavlo

// The search page: the field, then the rows of live channels, movies and series that match. The field has
// the first focus; no card takes it by itself. Every rule is the controller's; this file lays out, binds
// and forwards keys, focus and taps.
FocusScope {
    id: page
    objectName: "searchScreen"

    // The initial query ("" for none).
    property string query: ""
    readonly property alias controller: ctl

    SearchController {
        id: ctl
        onOpenLiveRequested: key => Nav.openLive(page, key)
        onOpenMovieRequested: movie => Nav.openMovie(page, movie)
        onOpenSeriesRequested: series => Nav.openSeries(page, series)
    }

    // The field shows the initial query without a second search (its change signal is for edits only).
    Component.onCompleted: field.text = ctl.start(page.query)
    Component.onDestruction: ctl.close()

    // The search field has had the focus since a card last had it.
    property bool _leftField: false

    // The row that takes the focus moves to the top of the list, as far as the list scrolls.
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

    // The first card of the first row, when there are results.
    function focusResults() {
        if (ctl.body !== SearchController.Rows || rowList.count === 0)
            return
        rowList.positionViewAtBeginning()
        const row = rowList.itemAtIndex(0)
        if (row)
            row.focusFirst()  // qmllint disable type
    }

    Rectangle {
        anchors.fill: parent
        color: C.bg
    }

    Item {
        id: header
        x: 72
        y: 44
        width: page.width - 144
        height: 76
        TavText {
            id: title
            objectName: "searchTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.tr("search")
            style: C.t(48, { w: 800 })
        }
        V2Search {
            id: field
            objectName: "searchField"
            anchors.left: title.right
            anchors.leftMargin: 48
            anchors.right: clock.left
            anchors.rightMargin: 48
            anchors.verticalCenter: parent.verticalCenter
            hint: Strings.tr("search")
            fieldHeight: 76
            fontSize: 28
            autofocus: true
            onFocusedChanged: if (focused) page._leftField = true
            onChanged: text => ctl.changed(text)
            // The keyboard's search key would otherwise change nothing on screen (the results came
            // with the typing): a submitted search with results takes the focus to them.
            onSubmitted: text => {
                ctl.submit(text)
                TavEnv.afterFrame(() => page.focusResults(), page)
            }
        }
        TavClock {
            id: clock
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            timeSize: 34
            dateSize: 22
            showDate: false
        }
    }

    // The on-screen keyboard's height: the results end above its keys.
    readonly property TavCanvas _canvas: Nav.canvasOf(page)
    readonly property real _inset: _canvas ? _canvas.keyboardInset : 0

    Item {
        id: body
        objectName: "searchBody"
        y: header.y + header.height + 40
        width: page.width
        height: Math.max(0, page.height - y - page._inset)

        TavText {
            objectName: "searchBodyText"
            visible: ctl.body !== SearchController.Rows
            x: 72
            width: page.width - 144
            wrapMode: Text.Wrap
            text: ctl.bodyText
            style: C.t(26, { color: ctl.body === SearchController.Hint ? C.muted : C.secondary })
        }

        ListView {
            id: rowList
            objectName: "searchRows"
            anchors.fill: parent
            visible: ctl.body === SearchController.Rows
            clip: true
            model: ctl.rows
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 1600
            footer: Item { width: 1; height: 60 }
            delegate: SearchRow {
                width: rowList.width
                controller: ctl
                onCardFocused: (view, tapped) => {
                // Down from the wide field would pick the card nearest its middle, somewhere along the
                // row: the results are entered at their first card.
                const fromField = page._leftField
                page._leftField = false
                if (fromField && !tapped && !(view === rowList.itemAtIndex(0) && view.firstHasFocus())) {
                    Qt.callLater(page.focusResults)
                    return
                }
                if (!tapped)
                    page.revealRow(view)
            }
            }
            NumberAnimation {
                id: rowScroll
                target: rowList
                property: "contentY"
                duration: 180
                easing.type: Easing.OutCubic
            }
        }
    }
}
