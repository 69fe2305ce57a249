import QtQuick
import Tavlo

// One row of results: its title, then its cards in a horizontal list (wide channel cards, or posters).
// The row itself never takes the focus; a focused card scrolls its row along.
Item {
    id: root

    property var controller
    required property string rowId
    required property string title
    required property bool wide
    required property real rowHeight
    required property var cards

    // A card took the focus; tapped: by the pointer (the list then stays where it is).
    signal cardFocused(Item view, bool tapped)

    objectName: "row-" + rowId

    function focusFirst() {
        cardList.positionViewAtBeginning()
        const card = cardList.itemAtIndex(0)
        if (card)
            card.forceActiveFocus()
    }
    function firstHasFocus() {
        const card = cardList.itemAtIndex(0)
        return card !== null && card.activeFocus
    }
    height: 22 + heading.height + 10 + rowHeight + 40

    TavText {
        id: heading
        objectName: "rowTitle"
        x: 72
        y: 22
        width: root.width - 144
        text: root.title
        elide: Text.ElideRight
        maximumLineCount: 1
        style: C.t(30, { w: 800, height: 1.2 })
    }

    ListView {
        id: cardList
        objectName: "cards-" + root.rowId
        y: heading.y + heading.height + 10
        width: root.width
        height: root.rowHeight
        orientation: ListView.Horizontal
        model: root.cards
        spacing: 32
        leftMargin: 72
        rightMargin: 72
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 1800
        delegate: root.wide ? wideCard : posterCard
    }

    Component {
        id: wideCard
        WideCard {
            objectName: "card-" + model.key
            image: model.image
            title: model.title
            subtitle: model.subtitle
            logoMode: true
            width: 400
            revealAlignment: 0
            revealOnlyIfHidden: false
            onFocusGained: root.cardFocused(root, _skipReveal)
            onTapped: root.controller.activate(root.rowId, model.key)
        }
    }
    Component {
        id: posterCard
        PosterCard {
            objectName: "card-" + model.key
            image: model.image
            title: model.title
            metaParts: model.meta
            rating: model.rating
            width: 200
            titleSize: 22
            titleGap: 16
            revealAlignment: 0
            revealOnlyIfHidden: false
            onFocusGained: root.cardFocused(root, _skipReveal)
            onTapped: root.controller.activate(root.rowId, model.key)
        }
    }
}
