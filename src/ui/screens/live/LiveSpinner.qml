import QtQuick
import Tavlo

// The live video's spinner: while a chosen channel opens, or buffers after it had played smoothly.
V2Spinner {
    property LiveSupervisor supervisor: null

    anchors.centerIn: parent
    size: 64
    strokeWidth: 5
    color: C.accent
    visible: supervisor !== null && supervisor.spinnerVisible
}
