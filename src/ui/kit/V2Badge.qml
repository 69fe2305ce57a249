import QtQuick
import Tavlo

// A short label on a pill: the live mark (with its white dot), glass, soft or outline.
Rectangle {
    id: root
    property string label
    property int kind: BadgeKind.Soft

    readonly property bool _outline: kind === BadgeKind.Outline
    readonly property real _pad: _outline ? 10 : 12

    implicitHeight: _outline ? 32 : 34
    implicitWidth: _pad * 2 + row.implicitWidth
    radius: 8
    color: kind === BadgeKind.Live ? C.live
         : kind === BadgeKind.Glass ? C.b(0.72)
         : kind === BadgeKind.Soft ? C.w(0.14) : "transparent"
    border.width: _outline ? 2 : 0
    border.color: C.w(0.55)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Rectangle {
            visible: root.kind === BadgeKind.Live
            width: 10
            height: 10
            radius: 5
            color: C.white
            anchors.verticalCenter: parent.verticalCenter
        }
        TavText {
            text: root.label
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
            style: C.t(20, { w: 800, height: 1.0, spacing: 0.05 })
        }
    }
}
