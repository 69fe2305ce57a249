import QtQuick
import Tavlo

// The next-episode card: the countdown the player gives, the next episode's label, and Watch now / No,
// thanks. Its rules (the selected button, the keys, when it takes the focus) are NextUpCardController's.
Item {
    id: card

    property int secondsLeft: 0
    property string label
    property bool active: false
    // A narrow window: a smaller card, so it hides less of the picture.
    property bool compact: false
    readonly property real pad: compact ? 24 : 32
    signal watch()
    signal decline()
    signal showOsd()

    readonly property alias controller: ctl

    // As wide as the label wants, between 560 and 800 (compact: from the buttons' width on).
    implicitWidth: Math.max(compact ? buttonsRow.implicitWidth + 2 * pad : 560,
                            Math.min(800, Math.max(countdown.implicitWidth, nextLabel.implicitWidth,
                                                   buttonsRow.implicitWidth) + 2 * pad))
    implicitHeight: content.implicitHeight + 2 * (compact ? 20 : 28)
    width: implicitWidth
    height: implicitHeight

    NextUpCardController {
        id: ctl
        secondsLeft: card.secondsLeft
        active: card.active && card.visible
        onWatch: card.watch()
        onDecline: card.decline()
        onShowOsd: card.showOsd()
        onFocusButton: (index) => (index === 0 ? watchButton : declineButton).forceActiveFocus()
    }
    Component.onCompleted: ctl.start()

    KitShadow {
        radius: 24
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: C.surface
    }

    // Sees the keys of the focused button first. Inactive: no button can take the focus (the player's
    // controls keep it), by arrow, by code or by pointer.
    Item {
        id: keys
        anchors.fill: parent
        enabled: ctl.active
        Keys.onPressed: (event) => { event.accepted = ctl.handleKey(event.key, event.isAutoRepeat) }

        Column {
            id: content
            x: card.pad
            y: card.compact ? 20 : 28
            width: card.width - 2 * card.pad
            spacing: card.compact ? 8 : 14
            TavText {
                id: countdown
                objectName: "countdown"
                text: ctl.countdownText
                style: C.t(24, { w: 700, tabular: true, color: C.secondary })
            }
            TavText {
                id: nextLabel
                objectName: "nextLabel"
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 1
                text: card.label
                style: C.t(card.compact ? 26 : 30, { w: 800 })
            }
            Item { width: 1; height: card.compact ? 2 : 6 }
            Row {
                id: buttonsRow
                spacing: 16
                V2Button {
                    id: watchButton
                    objectName: "nextWatch"
                    label: Strings.tr("next_up_watch")
                    icon: "play"
                    primary: true
                    revealOnFocus: false
                    action: () => card.watch()
                    onFocusGained: ctl.buttonFocused(0)
                }
                V2Button {
                    id: declineButton
                    objectName: "nextNo"
                    label: Strings.tr("next_up_no")
                    revealOnFocus: false
                    action: () => card.decline()
                    onFocusGained: ctl.buttonFocused(1)
                }
            }
        }
    }

    // The pointer moves the player's controls into view, which makes the card inactive: its buttons still
    // answer a click then, without taking the focus.
    MouseArea {
        objectName: "nextWatchTap"
        enabled: !ctl.active
        visible: enabled
        x: content.x + buttonsRow.x + watchButton.x
        y: content.y + buttonsRow.y
        width: watchButton.width
        height: watchButton.height
        cursorShape: Qt.PointingHandCursor
        onClicked: card.watch()
    }
    MouseArea {
        objectName: "nextNoTap"
        enabled: !ctl.active
        visible: enabled
        x: content.x + buttonsRow.x + declineButton.x
        y: content.y + buttonsRow.y
        width: declineButton.width
        height: declineButton.height
        cursorShape: Qt.PointingHandCursor
        onClicked: card.decline()
    }
}
