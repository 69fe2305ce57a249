import QtQuick
import Tavlo

// The animated opening logo of the boot screen: the icon draws itself, then the wordmark fades in and
// rises beneath it. Runs once, starting 350 ms after the logo's first frame; with reduced motion on it
// shows its end state at once.
Item {
    id: logo

    // Logo units are scaled so the 386.16 x 452 box is this high.
    property real logoHeight: 301
    readonly property real u: logoHeight / 452
    readonly property alias value: icon.value
    readonly property bool started: _started

    property bool _started: false

    width: 386.16 * u
    height: logoHeight

    function _settle() {
        if (LogoMotion.reducedMotion) {
            delay.stop()
            run.stop()
            icon.value = 1
            return
        }
        if (_started)
            return
        _started = true
        TavEnv.afterFrame(function() {
            if (logo.visible)
                delay.start()
        }, logo)
    }

    Component.onCompleted: _settle()
    Connections {
        target: LogoMotion
        function onChanged() { logo._settle() }
    }

    Timer {
        id: delay
        interval: LogoMotion.startDelayMs
        onTriggered: run.start()
    }
    NumberAnimation {
        id: run
        target: icon
        property: "value"
        from: 0
        to: 1
        duration: LogoMotion.runMs
        easing.type: Easing.Linear
    }

    LogoIcon {
        id: icon
        objectName: "logoIcon"
        anchors.fill: parent
    }
    Wordmark {
        objectName: "logoWordmark"
        x: 12 * logo.u
        y: (368 + 22 * (1 - icon.word)) * logo.u
        width: 362.16 * logo.u
        height: 72 * logo.u
        opacity: icon.word
    }
}
