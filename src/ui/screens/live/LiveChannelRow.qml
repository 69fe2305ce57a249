import QtQuick
import Tavlo

// One channel row: number slot, logo, title with the favourite heart, and the running programme.
Focusable {
    id: row

    required property int index
    required property string key
    required property string number
    required property string title
    required property string icon
    required property string initials
    required property bool favorite
    required property bool playing
    required property string nowTitle
    required property real progress
    property LiveBrowser browser

    objectName: "ch-" + key
    height: 100
    revealOnlyIfHidden: true
    revealAlignment: 0.5
    revealMargin: 72
    onTapped: browser.activateChannel(index)
    onFocusGained: browser.rowFocused(index)
    onActiveFocusChanged: if (!activeFocus && browser) browser.rowBlurred(index)
    // A row that is made wants its channel's programmes.
    Component.onCompleted: if (browser) browser.rowShown(index)
    Keys.onPressed: event => {
        event.accepted = browser.rowKey(event.key, index)
    }

    readonly property color ink: highlighted ? C.bg : C.white

    Rectangle {
        width: parent.width
        height: 96
        radius: 16
        color: row.highlighted ? C.white : row.playing ? Qt.rgba(C.accent.r, C.accent.g, C.accent.b, 0.12) : C.w(0.04)

        Item {
            id: numberSlot
            x: 12
            width: 58
            height: parent.height
            TavText {
                anchors.centerIn: parent
                style: C.t(22, { color: row.highlighted ? C.bg : C.muted, tabular: true })
                text: row.number
            }
        }
        NetImage {
            id: logo
            x: numberSlot.x + numberSlot.width + 8
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 56
            address: row.icon
            initials: row.initials
            fit: "contain"
            initialsSize: 20
        }
        Column {
            anchors.left: logo.right
            anchors.leftMargin: 18
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Row {
                width: parent.width
                spacing: 8
                TavText {
                    width: Math.min(implicitWidth, parent.width - (row.favorite ? 30 : 0))
                    style: C.t(24, { color: row.ink, w: 700 })
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: row.title
                }
                TavIcon { visible: row.favorite; name: "heart-fill"; size: 22; color: C.heart }
            }
            TavText {
                width: parent.width
                visible: row.nowTitle.length > 0
                style: C.t(18, { color: row.highlighted ? C.bg : C.secondary })
                elide: Text.ElideRight
                maximumLineCount: 1
                text: row.nowTitle
            }
            V2Bar {
                width: parent.width
                height: 3
                visible: row.nowTitle.length > 0
                value: row.progress
            }
        }
    }
}
