import QtQuick
import Tavlo

// The failure panel of the live video: the info icon, the title by the online answer when the failure was
// reported, and "Try again" below it (OK in full screen, or the channel's row, retries).
Column {
    id: root
    property LiveSupervisor supervisor: null
    property bool fullScreen: false

    anchors.centerIn: parent
    spacing: fullScreen ? 20 : 12
    visible: supervisor !== null && supervisor.failed

    TavIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "info"
        size: root.fullScreen ? 64 : 44
        color: C.secondary
    }
    TavText {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, root.parent ? root.parent.width - 48 : implicitWidth)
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
