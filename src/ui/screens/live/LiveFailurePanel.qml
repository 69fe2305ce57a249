import QtQuick
import Tavlo

// The failure panel of the live video: the info icon, the title by the online answer when the failure was
// reported, and "Try again" below it (OK in full screen, or the channel's row, retries). It stands on a
// backing of its own: the frozen frame behind it may be bright.
Item {
    id: root
    property LiveSupervisor supervisor: null
    property bool fullScreen: false
    readonly property real pad: fullScreen ? 44 : 22

    objectName: "liveFailure"
    anchors.centerIn: parent
    width: column.width + 2 * pad
    height: column.height + 2 * pad
    visible: supervisor !== null && supervisor.failed

    Rectangle {
        objectName: "liveFailureBacking"
        anchors.fill: parent
        radius: root.fullScreen ? 28 : 18
        color: C.k(0.8)
    }
    Column {
        id: column
        anchors.centerIn: parent
        spacing: root.fullScreen ? 20 : 12

        TavIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "info"
            size: root.fullScreen ? 64 : 44
            color: C.secondary
        }
        TavText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.parent ? root.parent.width - 48 - 2 * root.pad : implicitWidth)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.supervisor && root.supervisor.failureTitleKey !== "" ? Strings.tr(root.supervisor.failureTitleKey) : ""
            style: C.t(root.fullScreen ? 34 : 24, { w: 700 })
        }
        TavText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Strings.tr("retry")
            style: C.t(root.fullScreen ? 24 : 18, { color: C.secondary })
        }
    }
}
