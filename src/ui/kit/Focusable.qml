import QtQuick
import Tavlo

// The base of every focusable control: focus, highlight, tap and activation, reveal on focus. The key
// layer moves the focus between Focusables (they are in the tab chain) and runs tapped() on the activate
// keys after the focused item and its ancestors had the key.
FocusScope {
    id: root

    // Runs on a tap, a click, or the activate key while focused; false: a tap only moves the focus and the
    // pointer keeps the shape of what lies below.
    property bool actionable: true
    // Takes the focus when first shown, if nothing in its focus scope has it.
    property bool autofocus: false
    // Where a revealed control is placed in the visible area: 0 leading edge, 0.5 centre, 1 trailing edge.
    property real revealAlignment: 0.5
    property bool revealOnFocus: true
    // Scroll only scrollables that do not show the whole control; off: always put its leading edge
    // revealMargin after the nearest scrollable's.
    property bool revealOnlyIfHidden: true
    property real revealMargin: 72

    // A pointer left resting while the keys move the focus does not highlight what lies under it.
    readonly property bool hovered: hover.hovered && enabled && !TvKeys.pointerResting
    readonly property bool highlighted: hovered || (activeFocus && (TvKeys.modoControle || TavEnv.tvDevice))

    signal tapped()
    signal focusGained()

    // A tap on an unfocused control focuses it without scrolling: the reveal of that focus gain is skipped.
    property bool _skipReveal: false

    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (!activeFocus)
            return
        focusGained()
        const skip = _skipReveal
        _skipReveal = false
        if (revealOnFocus && !skip)
            TvFocus.reveal(root, revealAlignment, revealOnlyIfHidden, revealMargin)
    }
    Component.onCompleted: if (autofocus) TvFocus.autofocus(root)

    HoverHandler {
        id: hover
        acceptedDevices: PointerDevice.Mouse
        cursorShape: root.actionable ? Qt.PointingHandCursor : undefined
    }
    TapHandler {
        onTapped: {
            root._skipReveal = !root.activeFocus
            root.forceActiveFocus(Qt.MouseFocusReason)
            if (root.actionable)
                root.tapped()
        }
    }
}
