import QtQuick
import Tavlo

// The movie and series browser: the column of selections with the search field, the header with the
// filter and the order button, and the poster grid of the selection. Every rule is the controller's; this
// file lays out, binds and forwards keys, focus and taps.
FocusScope {
    id: page
    objectName: "vodScreen"

    // "movie" or "series".
    property string kind: "movie"
    readonly property alias controller: ctl
    readonly property bool compact: width < 1200
    readonly property real margin: compact ? 36 : 72
    readonly property real columnWidth: 544

    VodController {
        id: ctl
        kind: page.kind
        onGridTopRequested: grid.toTop()
        onOrderDialogRequested: page._openOrder()
        onFilterCleared: page._clearFilter()
        onFocusCardRequested: row => { if (grid.activeFocus) grid.focusCard(row) }
        onOpenMovieRequested: movie => Nav.openMovie(page, movie)
        onOpenSeriesRequested: series => Nav.openSeries(page, series)
        onHasCatalogChanged: page._focusInitial()
    }

    Component.onCompleted: TavEnv.afterFrame(() => { page._shown = true; page._focusInitial() }, page)
    Component.onDestruction: ctl.close()

    // The selection's column row takes the first focus, until the viewer chose a row.
    property bool _initialFocused: false
    // Only after the first frame: the route focuses its page once it is shown.
    property bool _shown: false
    function _focusInitial() {
        if (_initialFocused || !_shown || !ctl.hasCatalog)
            return
        const key = ctl.initialFocusKey
        if (key.length === 0)
            return
        // The column may show its rows a frame later: tried again when they come.
        _initialFocused = column.focusKey(key)
    }
    // The column row of the selection; the search field for the search's results, which have no row.
    function focusColumn() {
        if (column.focusKey(ctl.selectedKey))
            return true
        search.input.forceActiveFocus()
        return true
    }

    // Into the content area: the grid's first shown card, else the retry button, else the filter.
    function _enterContent() {
        if (ctl.body === VodController.Grid)
            return grid.focusFirstShown()
        if (ctl.body === VodController.Failure) {
            failure.focusButton()
            return true
        }
        if (filterLoader.item) {
            filterLoader.item.input.forceActiveFocus()
            return true
        }
        return false
    }

    // From the grid's top row: the order button from the cards below it, else the filter (Right on it
    // goes on to the order button).
    function _enterTools(card) {
        const field = filterLoader.item
        const centre = card.mapToItem(tools, card.width / 2, 0).x
        if (orderButton.visible && (!field || centre >= orderButton.x - tools.spacing / 2)) {
            orderButton.forceActiveFocus()
            return true
        }
        if (!field)
            return false
        field.input.forceActiveFocus()
        return true
    }

    function _openOrder() {
        const route = Nav.showV2Dialog(page, orderDialog, 720)
        if (!route)
            return
        // The dialog's rows take the focus as they are made, before the page's is kept: given back here.
        route.completed.connect(result => {
            ctl.orderChosen(result)
            if (orderButton.visible)
                orderButton.forceActiveFocus()
        })
    }
    Component {
        id: orderDialog
        VodOrderDialog { options: ctl.orderOptions }
    }

    function _clearFilter() {
        if (filterLoader.item)
            filterLoader.item.text = ""
    }

    Rectangle {
        anchors.fill: parent
        color: C.bg
    }
    // The column's darker panel.
    Rectangle {
        visible: !page.compact
        width: page.columnWidth
        height: parent.height
        color: C.k(0.35)
    }

    Item {
        anchors.fill: parent
        visible: ctl.hasCatalog

        // Title and search: in the panel (wide) or on the first line (compact).
        TavText {
            id: pageTitle
            objectName: "vodTitle"
            x: page.margin
            y: page.compact ? 32 : 44
            height: 76
            verticalAlignment: Text.AlignVCenter
            text: ctl.pageTitle
            style: C.t(48, { w: 800 })
        }
        V2Search {
            id: search
            objectName: "vodSearch"
            x: page.compact ? pageTitle.x + pageTitle.width + 40 : page.margin
            y: page.compact ? pageTitle.y : pageTitle.y + pageTitle.height + 24
            width: page.compact ? page.width - x - page.margin : page.columnWidth - 2 * page.margin
            hint: ctl.searchHint
            // A field keeps Left and Right while its cursor can move; past the end of its text Right goes
            // on into the content.
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Right)
                    event.accepted = page._enterContent()
            }
            onChanged: text => ctl.searchEdited(text)
            // A remote leaves a field only by Up and Down, and Down lands on the column, whose dwell
            // would replace the results: a submitted search with results takes the focus to them.
            onSubmitted: text => {
                ctl.runSearch(text)
                if (ctl.selectedKey === "#search" && ctl.grid.count > 0)
                    TavEnv.afterFrame(() => grid.focusCard(0), page)
            }
        }

        VodColumn {
            id: column
            objectName: "vodColumn"
            controller: ctl
            horizontal: page.compact
            x: page.compact ? page.margin : page.margin - 24
            y: search.y + search.height + (page.compact ? 24 : 28)
            width: page.compact ? page.width - 2 * page.margin : page.columnWidth - 2 * page.margin + 48
            height: page.compact ? 64 : page.height - y
            onCountChanged: page._focusInitial()
            onRightPressed: {
                if (ctl.columnRight())
                    TavEnv.afterFrame(() => grid.focusFirstShown(), page)
                else
                    page._enterContent()
            }
        }

        // --- Content area ------------------------------------------------------------------------------
        Item {
            id: content
            x: page.compact ? page.margin : page.columnWidth + 56
            y: page.compact ? column.y + column.height + 28 : 44
            width: page.width - x - page.margin
            height: page.height - y

            Item {
                id: header
                width: parent.width
                height: 76
                TavText {
                    id: headerTitle
                    objectName: "vodHeaderTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, headerRoom.width - countText.implicitWidth - 20)
                    text: ctl.headerTitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    style: C.t(40, { w: 800 })
                }
                TavText {
                    id: countText
                    objectName: "vodCount"
                    anchors.left: headerTitle.right
                    anchors.leftMargin: 20
                    anchors.baseline: headerTitle.baseline
                    visible: ctl.body === VodController.Grid
                    text: ctl.countText
                    style: C.t(24, { w: 600, color: C.muted, tabular: true })
                }
                // What the title may take: the line less the tools beside it (wide).
                Item {
                    id: headerRoom
                    width: page.compact ? header.width : header.width - tools.width - 32
                }
            }

            Row {
                id: tools
                x: page.compact ? 0 : parent.width - width
                y: page.compact ? header.height + 16 : 0
                spacing: 20
                Loader {
                    id: filterLoader
                    width: page.compact ? content.width - (orderButton.visible ? orderButton.width + 20 : 0)
                                        : (ctl.orderShown ? 330 : 420)
                    height: 76
                    // Made anew for every selection, so each starts empty.
                    property string fieldKey: ctl.filterKey
                    onFieldKeyChanged: {
                        // The new field keeps the focus the old one had.
                        const had = item && item.focused
                        active = false
                        active = true
                        if (had && item)
                            item.input.forceActiveFocus()
                    }
                    sourceComponent: V2Search {
                        objectName: "vodFilter"
                        fieldHeight: 76
                        // Past either end of its text: Left back to the column, Right to the order button.
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Left)
                                event.accepted = page.focusColumn()
                            else if (event.key === Qt.Key_Right && orderButton.visible) {
                                orderButton.forceActiveFocus()
                                event.accepted = true
                            }
                        }
                        hint: ctl.filterHint
                        onChanged: text => ctl.setFilter(text)
                        onSubmitted: text => ctl.setFilter(text)
                    }
                }
                V2Button {
                    id: orderButton
                    objectName: "catalog-order"
                    visible: ctl.orderShown
                    icon: "sort"
                    label: ctl.orderLabel
                    action: function() { ctl.chooseOrder() }
                }
            }

            Item {
                id: body
                y: tools.y + tools.height + 32
                width: parent.width
                height: parent.height - y

                Item {
                    x: -12
                    y: -12
                    width: parent.width + 24
                    height: parent.height + 12
                    clip: true
                    VodGrid {
                        id: grid
                        objectName: "vodGrid"
                        x: 12
                        y: 12
                        areaWidth: body.width
                        height: body.height
                        visible: ctl.body === VodController.Grid
                        controller: ctl
                        onLeaveLeft: page.focusColumn()
                        onLeaveUp: card => page._enterTools(card)
                    }
                }
                LoadingLine {
                    objectName: "vodLoading"
                    visible: ctl.body === VodController.Loading
                }
                VodFailure {
                    id: failure
                    objectName: "vodFailure"
                    visible: ctl.body === VodController.Failure
                    width: Math.min(parent.width, 900)
                    controller: ctl
                    onLeftPressed: page.focusColumn()
                }
                TavText {
                    objectName: "vodBodyText"
                    visible: ctl.body === VodController.Empty || ctl.body === VodController.NoResults
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: ctl.bodyText
                    style: C.t(26, { color: C.secondary })
                }
            }
        }
    }
}
