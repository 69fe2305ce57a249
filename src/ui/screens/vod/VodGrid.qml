import QtQuick
import Tavlo

// The browser's poster grid. It moves by its own keys (a GridView would wrap Left and Right across rows):
// Left in the first column leaves for the column, Right at a row's end and Down on the last row do
// nothing, Up on the first row leaves for the tools above (the filter or the order button), never for the
// column beside it, whose focus would replace the grid.
GridView {
    id: grid

    property var controller
    // The width given to the grid; its columns come from it, and the view is as wide as they are (the
    // last column's gap may stand past the area).
    property real areaWidth: 0
    readonly property int columns: controller ? controller.columnsFor(areaWidth) : 2
    width: columns * cellWidth

    signal leaveLeft()
    signal leaveUp(Item card)

    function toTop() {
        contentY = originY
        contentX = originX
    }
    // Focuses the card of row, the grid moved to make it when it is not made yet.
    function focusCard(row) {
        if (row < 0 || row >= count)
            return false
        let it = itemAtIndex(row)
        if (!it) {
            positionViewAtIndex(row, GridView.Contain)
            forceLayout()
            it = itemAtIndex(row)
        }
        if (!it)
            return false
        it.forceActiveFocus()
        return true
    }
    // The first card of the grid's visible part.
    function focusFirstShown() {
        const at = indexAt(contentX + 1, contentY + 1)
        return focusCard(at >= 0 ? at : 0)
    }

    onActiveFocusChanged: if (!activeFocus && controller) controller.cardFocused(-1)

    // The page clips it, a little outside, so the focus ring of the first row and column shows.
    clip: false
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    cellWidth: 256
    cellHeight: 411 + 40
    // One row made ahead; cards that leave the view (or a replaced list) are reused, not made anew.
    cacheBuffer: 451
    reuseItems: true
    bottomMargin: 40
    model: controller ? controller.grid : null

    delegate: PosterCard {
        id: card
        required property int index
        required property string key
        required image
        required title
        required property var meta
        required rating
        required property bool hasProgress
        required property real progressValue
        required favourite
        objectName: "card-" + key
        width: 224
        metaParts: meta
        progress: hasProgress ? progressValue : undefined
        titleSize: 22
        titleGap: 16
        revealAlignment: 0.2
        revealOnlyIfHidden: true
        onTapped: grid.controller.activate(index)
        onFocusGained: grid.controller.cardFocused(index)
        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right && event.key !== Qt.Key_Up
                    && event.key !== Qt.Key_Down)
                return
            const step = grid.controller.gridStep(index, grid.columns, event.key)
            if (step >= 0) {
                event.accepted = grid.focusCard(step)
            } else if (step === -2) {
                event.accepted = true
            } else if (step === -3) {
                event.accepted = true
                grid.leaveLeft()
            } else if (event.key === Qt.Key_Up) {
                event.accepted = true
                grid.leaveUp(card)
            }
        }
    }
}
