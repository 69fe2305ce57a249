import QtQuick
import Tavlo

// The described programme: title, when it runs, its description faded where it is cut, and until when
// it can be rewatched.
Item {
    id: panel

    property var described: ({})
    readonly property bool has: described.title !== undefined
    readonly property color fill: Qt.tint(C.bg, C.w(0.04))

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: panel.fill
        border.width: 1
        border.color: C.w(0.08)
    }

    Column {
        id: head
        x: 32
        y: 32
        width: parent.width - 64
        spacing: 14
        visible: panel.has
        TavText {
            objectName: "detailTitle"
            width: parent.width
            style: C.t(32, { w: 800, height: 1.15 })
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 3
            text: panel.described.title || ""
        }
        TavText {
            objectName: "detailLine"
            width: parent.width
            style: C.t(20, { color: C.secondary, tabular: true, w: 600 })
            wrapMode: Text.Wrap
            text: panel.described.line || ""
        }
    }

    Item {
        id: body
        x: 32
        anchors.top: head.bottom
        anchors.topMargin: 20
        anchors.bottom: untilBox.visible ? untilBox.top : parent.bottom
        anchors.bottomMargin: 24
        width: parent.width - 64
        clip: true
        visible: panel.has
        TavText {
            id: descText
            width: parent.width
            style: C.t(22, { color: C.secondary, height: 1.35 })
            wrapMode: Text.Wrap
            text: panel.described.description || ""
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.min(72, parent.height)
            visible: descText.implicitHeight > body.height
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(panel.fill.r, panel.fill.g, panel.fill.b, 0) }
                GradientStop { position: 1; color: panel.fill }
            }
        }
    }

    Column {
        id: untilBox
        x: 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: parent.width - 64
        spacing: 18
        visible: panel.has && panel.described.replay === true
        Rectangle { width: parent.width; height: 1; color: C.w(0.12) }
        Row {
            spacing: 12
            TavIcon { name: "replay"; size: 26; color: C.accent; anchors.verticalCenter: parent.verticalCenter }
            TavText {
                objectName: "detailUntil"
                anchors.verticalCenter: parent.verticalCenter
                style: C.t(20, { color: C.white, w: 700 })
                text: panel.described.until || ""
            }
        }
    }
}
