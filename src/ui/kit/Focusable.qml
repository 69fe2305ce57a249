import QtQuick
import Tavlo

// The base of every focusable control: focus, highlight, tap and activation, reveal on focus.
// (First form: the focus work fills in hover from mice only, the reveal and the skip-next-reveal rule.)
FocusScope {
    id: root

    // Runs on a tap, a click, or the activate key while focused; false: a tap only moves the focus and the
    // pointer keeps the shape of what lies below.
    property bool actionable: true
    property bool autofocus: false
    property real revealAlignment: 0.5
    property bool revealOnFocus: true
    property bool revealOnlyIfHidden: true
    property real revealMargin: 72

    readonly property bool hovered: hover.hovered
    readonly property bool highlighted: hovered || (activeFocus && (TvKeys.modoControle || TavEnv.tvDevice))

    signal tapped()
    signal focusGained()

    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus) focusGained()
    Component.onCompleted: if (autofocus) forceActiveFocus()

    HoverHandler {
        id: hover
        acceptedDevices: PointerDevice.Mouse
        cursorShape: root.actionable ? Qt.PointingHandCursor : undefined
    }
    TapHandler {
        onTapped: {
            root.forceActiveFocus()
            if (root.actionable)
                root.tapped()
        }
    }
}
