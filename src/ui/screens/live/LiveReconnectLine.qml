import QtQuick
import Tavlo

// "Reconnecting… (attempt n)" while a stall recovery reopens the stream; centred, at 71 % of the box.
TavText {
    property LiveSupervisor supervisor: null
    property bool fullScreen: false

    visible: supervisor !== null && supervisor.reconnectVisible
    text: supervisor ? Strings.tr("net_retry", { n: supervisor.recoveryCount }) : ""
    style: C.t(fullScreen ? 30 : 22, { color: C.w(0.85), w: 600 })
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: parent ? Math.round(0.71 * (parent.height - height)) : 0
    horizontalAlignment: Text.AlignHCenter
}
