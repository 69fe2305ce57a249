import QtQuick
import Tavlo

// The labelled text field of the sign-in form. The focus node is `input` (in the tab chain, so the
// arrows and Tab reach it); the caller reads and sets `text`. Submitting (Return, or the keyboard's Enter)
// runs submitted(text), then moves the focus on to the following control (inputAction "next") or gives
// it up ("done"). Focusing it scrolls its form so it sits at 40 % of the visible height; a keyboard that
// comes up over it pushes it back into view once its size is known.
Column {
    id: field

    property string label
    property string iconName
    property alias text: input.text
    property bool obscure: false
    property bool error: false
    property bool autofocus: false
    // "next" or "done".
    property string inputAction: "next"
    readonly property alias input: input
    readonly property bool focused: input.activeFocus

    signal submitted(string text)

    // The last keyboard inset seen, and whether a reveal waits for the next frame.
    property real _lastInset: 0
    property bool _revealPending: false
    readonly property TavCanvas _canvas: Nav.canvasOf(field)
    readonly property real _inset: _canvas ? _canvas.keyboardInset : 0

    function _reveal(animate) {
        Nav.revealAt(field, 0.4, animate === undefined ? true : animate)
    }

    topPadding: 24
    spacing: 10

    on_InsetChanged: {
        if (_inset > _lastInset && focused && !_revealPending) {
            _revealPending = true
            TavEnv.afterFrame(function() {
                field._revealPending = false
                if (field.visible && field.focused)
                    field._reveal(false)
            }, field)
        }
        _lastInset = _inset
    }
    onFocusedChanged: if (focused) _reveal(true)
    Component.onCompleted: {
        _lastInset = _inset
        if (autofocus)
            TvFocus.autofocus(input)
    }

    Text {
        objectName: "fieldLabel"
        width: field.width
        text: field.label.toUpperCase()
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: field.error ? C.error : field.focused ? C.white : C.muted
        font.family: "Manrope"
        font.pixelSize: 22
        font.weight: Font.Bold
        font.letterSpacing: 22 * 0.12
        lineHeight: 1.0
    }

    Item {
        width: field.width
        height: 72

        // The glow: a ring of 2 outside the border, without blur.
        Rectangle {
            objectName: "fieldGlow"
            anchors.fill: parent
            anchors.margins: -2
            radius: 16
            color: field.focused ? C.white : field.error ? C.error : "transparent"
            Behavior on color { ColorAnimation { duration: Nav.fieldMs } }
        }
        Rectangle {
            objectName: "fieldBox"
            anchors.fill: parent
            radius: 14
            color: field.focused ? C.placeholder : C.frame
            border.width: 2
            border.color: field.error ? C.error : field.focused ? C.white : C.w(0.08)
            Behavior on color { ColorAnimation { duration: Nav.fieldMs } }
            Behavior on border.color { ColorAnimation { duration: Nav.fieldMs } }
        }

        Item {
            id: boxArea
            anchors.fill: parent
            TapHandler {
                onTapped: (point) => input._tapped(boxArea, point)
            }
        }

        FieldIcon {
            id: icon
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            name: field.iconName
            size: 26
            color: C.muted
        }

        TextInput {
            id: input
            objectName: "fieldInput"
            x: icon.x + icon.width + 16
            width: parent.width - x - 24
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            // The on-screen keyboard comes only when asked for (OK, or a touch): focus alone, a mouse
            // click or a physical keyboard never brings it up.
            activeFocusOnPress: false
            clip: true
            color: C.white
            selectionColor: C.selection
            selectedTextColor: C.white
            font.family: "Manrope"
            font.pixelSize: 26
            font.weight: Font.DemiBold
            echoMode: field.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                              | (field.obscure ? Qt.ImhSensitiveData | Qt.ImhHiddenText : 0)
            EnterKey.type: field.inputAction === "done" ? Qt.EnterKeyDone : Qt.EnterKeyNext
            TapHandler {
                onTapped: (point) => input._tapped(input, point)
            }
            function _tapped(from, point) {
                input.forceActiveFocus(Qt.MouseFocusReason)
                const at = input.mapFromItem(from, point.position.x, point.position.y)
                input.cursorPosition = input.positionAt(at.x, at.y)
                if (point.device.type === PointerDevice.TouchScreen)
                    Qt.inputMethod.show()
            }
            cursorDelegate: Rectangle {
                width: 2
                color: C.accent
                visible: input.activeFocus && input.cursorVisible
            }

            // Taken here, once: a text input passes Return on, and the key layer would then activate
            // whatever the focus moved to.
            function _submit(event) {
                event.accepted = true
                field.submitted(input.text)
                if (field.inputAction === "done")
                    input.focus = false
                else
                    Nav.focusNext(input)
            }
            Keys.onReturnPressed: (event) => _submit(event)
            Keys.onEnterPressed: (event) => _submit(event)
        }
    }
}
