import QtQuick
import Tavlo

// A dialog: the whole canvas dimmed, a card centred over it holding the caller's body in a focus scope
// of its own. Card and dimming fade in together over the dialog time and back out the same way.
FocusScope {
    id: frame

    required property NavRoute route
    property real progress: 0
    readonly property Item body: route.content

    anchors.fill: parent
    enabled: !route.leaving

    Rectangle {
        id: barrier
        objectName: "barrier"
        anchors.fill: parent
        color: C.b(0.84)
        opacity: frame.progress
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
            onClicked: if (frame.route.dismissible) frame.route.close()
        }
    }

    // The text field of the card that the on-screen keyboard types into: while the keyboard is up the card
    // rises until that field stands above it (a centred card would leave the field under the keys).
    readonly property Item _focused: Window.activeFocusItem
    readonly property Item _typing: {
        const f = frame._focused
        if (!f || f.cursorPosition === undefined)
            return null
        for (let p = f; p; p = p.parent)
            if (p === card)
                return f
        return null
    }
    readonly property real _inset: {
        const canvas = Nav.canvasOf(frame)
        return canvas ? canvas.keyboardInset : 0
    }

    Item {
        id: card
        objectName: "card"
        x: (frame.width - width) / 2
        y: {
            const centred = (frame.height - height) / 2
            if (frame._inset <= 0 || !frame._typing)
                return centred
            // The field's box reaches a little below its text.
            const below = frame._typing.mapToItem(card, 0, frame._typing.height).y + 32
            return Math.min(centred, frame.height - frame._inset - 24 - below)
        }
        width: frame.route.cardWidth
        height: (frame.body ? (frame.body.height > 0 ? frame.body.height : frame.body.implicitHeight) : 0) + 128
        opacity: frame.progress

        NavShadow {
            anchors.fill: parent
            radius: 28
            offsetY: 12
            blur: 24
            color: C.shadowDeep
        }
        Rectangle {
            anchors.fill: parent
            radius: 28
            color: C.surface
        }
        // A click on the card is not a click on the dimmed area.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
        FocusScope {
            id: bodyScope
            objectName: "dialogBody"
            x: 64
            y: 64
            width: parent.width - 128
            height: parent.height - 128
            focus: true
        }
    }

    NumberAnimation {
        id: fade
        target: frame
        property: "progress"
        easing.type: Easing.Linear
        onFinished: frame._settled()
    }
    function _settled() {
        if (route.leaving)
            route.release()
        else
            route.markEntered()
    }
    function _run(to, ms) {
        fade.stop()
        if (ms <= 0 || progress === to) {
            progress = to
            _settled()
            return
        }
        fade.from = progress
        fade.to = to
        fade.duration = ms * Math.abs(to - progress)
        fade.start()
    }

    Component.onCompleted: {
        route.frame = frame
        const made = route.build(bodyScope)
        if (made)
            made.width = Qt.binding(() => bodyScope.width)
        _run(1, Nav.dialogMs)
    }
    Connections {
        target: frame.route
        function onLeavingChanged() {
            if (frame.route.leaving)
                frame._run(0, Nav.dialogMs)
        }
    }
}
