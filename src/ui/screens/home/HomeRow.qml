import QtQuick
import Tavlo

// One row of the home screen: its title, then its cards in a horizontal list (or a loading line while its
// part loads). The list finds a card by its item key, so a card keeps its state when the items move.
FocusScope {
    id: root

    property var controller
    // The first row's first card takes the focus when it is made (the first draw with cards).
    property bool takesFirstFocus: true
    // A focus asked for lands only while the page is on top (it may have been covered since).
    property bool mayFocus: true
    // The cards past the screen's edge are made ahead, except on the rows' first frame.
    property bool cardsAhead: true
    // From the rows model.
    required property string rowId
    required property string title
    required property bool wide
    required property bool loading
    required property bool first
    required property var cards
    required property int index

    readonly property real pitch: wide ? 432 : 232
    readonly property real listHeight: wide ? 323 : 398

    // A card took the focus; tapped: by the pointer (the row then stays where it is).
    signal cardFocused(Item view, bool tapped)

    objectName: "row-" + rowId
    height: heading.height + 22 + (loading ? loadingLine.height : listHeight) + 40

    // The cards are one group: Left and Right stop at its ends, never reaching a card of another row.
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Left || event.key === Qt.Key_Right) && TvFocus.leaves(root, event.key))
            event.accepted = true
    }

    // The remembered card: the list at its place at once, the focus after the frame.
    function focusCard(at) {
        if (!cards || cardList.count === 0)
            return
        const i = Math.max(0, Math.min(at, cardList.count - 1))
        const low = cardList.originX - cardList.leftMargin
        const high = Math.max(low, cardList.originX + cardList.contentWidth + cardList.rightMargin - cardList.width)
        cardList.contentX = Math.max(low, Math.min(i * pitch - cardList.leftMargin, high))
        TavEnv.afterFrame(function() {
            const it = cardList.itemAtIndex(i)
            if (it && root.mayFocus)
                it.forceActiveFocus()
        }, root)
    }

    TavText {
        id: heading
        objectName: "rowTitle"
        x: 72
        width: root.width - 144
        text: root.title
        elide: Text.ElideRight
        maximumLineCount: 1
        style: C.t(30, { w: 800, height: 1.2 })
    }

    LoadingLine {
        id: loadingLine
        objectName: "rowLoading"
        visible: root.loading
        x: 72
        y: heading.height + 22
    }

    ListView {
        id: cardList
        objectName: "cards-" + root.rowId
        visible: !root.loading
        y: heading.height + 22
        width: root.width
        height: root.listHeight
        orientation: ListView.Horizontal
        model: root.loading ? null : root.cards
        spacing: 32
        leftMargin: 72
        rightMargin: 40
        keyNavigationEnabled: false
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: root.cardsAhead ? 1800 : 0
        clip: false
        delegate: root.wide ? wideCard : posterCard
    }

    Component {
        id: wideCard
        WideCard {
            objectName: "card-" + model.key
            image: model.image
            title: model.title
            subtitle: model.subtitle
            progress: model.hasProgress ? model.progress : undefined
            logoMode: model.logoMode
            badge: model.liveBadge ? liveMark : null
            width: 400
            autofocus: root.first && index === 0 && root.takesFirstFocus
            onFocusGained: root._focused(model.key, _skipReveal)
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
            autofocus: root.first && index === 0 && root.takesFirstFocus
            onFocusGained: root._focused(model.key, _skipReveal)
            onTapped: root.controller.activate(root.rowId, model.key)
        }
    }
    Component {
        id: liveMark
        V2Badge {
            label: Strings.tr("live_badge")
            kind: BadgeKind.Live
        }
    }

    function _focused(key, tapped) {
        root.controller.cardFocused(root.rowId, key)
        root.cardFocused(root, tapped)
    }
}
