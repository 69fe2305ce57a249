import QtQuick
import Tavlo

// The browser's column of selections: recent, favourites and the visible categories, as rows (wide) or as
// a strip of chips (compact). A row that takes the focus starts the controller's dwell; OK selects it (an
// adult one after the parental PIN). Right on a row (wide) is the page's: it enters the grid.
ListView {
    id: list

    property var controller
    property bool horizontal: false

    signal rightPressed()

    // Focuses the row of key, its list moved to show it; false when there is no such row.
    function focusKey(key) {
        const row = controller.categories.rowOf(key)
        if (row < 0)
            return false
        positionViewAtIndex(row, ListView.Contain)
        forceLayout()
        const it = itemAtIndex(row)
        if (!it || !it.visible)
            return false
        it.forceActiveFocus()
        return true
    }

    orientation: horizontal ? ListView.Horizontal : ListView.Vertical
    clip: true
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 68 * 6
    leftMargin: horizontal ? 0 : 24
    rightMargin: 24
    topMargin: horizontal ? 0 : 4
    bottomMargin: horizontal ? 0 : 40
    model: controller ? controller.categories : null

    delegate: V2Item {
        id: row
        required property string key
        required label
        required property bool locked
        required property var model
        objectName: "cat-" + key
        width: list.horizontal ? implicitWidth : list.width - list.leftMargin - list.rightMargin
        inline: list.horizontal
        itemHeight: 64
        icon: key === "#recent" ? "recent" : key === "#fav" ? "heart" : locked ? "lock" : ""
        selected: model.selected
        revealAlignment: 0.5
        action: function() { list.controller.select(key, locked) }
        onFocusGained: list.controller.focusCategory(key, locked)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Right && !list.horizontal) {
                event.accepted = true
                list.rightPressed()
            } else if (event.key === Qt.Key_Down && !list.horizontal && TvFocus.leaves(list, event.key)) {
                // The last row keeps the focus: the search below it would pick a card in the grid's middle.
                event.accepted = true
            }
        }
    }

    footer: Item {
        width: list.horizontal ? (list.controller && list.controller.columnLoading ? loading.width + 24 : 0) : list.width
        height: list.horizontal ? list.height : (list.controller && list.controller.columnLoading ? loading.height + 24 : 0)
        LoadingLine {
            id: loading
            objectName: "vodColumnLoading"
            visible: list.controller && list.controller.columnLoading
            x: list.horizontal ? 12 : 24
            y: list.horizontal ? (parent.height - height) / 2 : 16
        }
    }
}
