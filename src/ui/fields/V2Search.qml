import QtQuick
import Tavlo

// The rounded search field: its own focus node (`input`), highlighted only while focused in
// remote-control mode or on a TV. Every edit runs changed(text); submitting runs submitted(text) and
// leaves the focus in the field. It never scrolls itself into view.
Item {
    id: search

    property string hint
    property alias text: input.text
    property bool autofocus: false
    property real fieldHeight: 64
    property real fontSize: 24
    readonly property alias input: input
    readonly property bool focused: input.activeFocus
    readonly property bool highlighted: focused && (TvKeys.modoControle || TavEnv.tvDevice)

    signal changed(string text)
    signal submitted(string text)

    implicitHeight: fieldHeight
    implicitWidth: 480

    Component.onCompleted: if (autofocus) TvFocus.autofocus(input)

    Rectangle {
        objectName: "searchBox"
        anchors.fill: parent
        radius: height / 2
        color: search.highlighted ? C.searchHighlight : C.frame
        border.width: 3
        border.color: search.highlighted ? C.white : "transparent"
        Behavior on color { ColorAnimation { duration: Nav.fieldMs } }
        Behavior on border.color { ColorAnimation { duration: Nav.fieldMs } }
    }

    TapHandler {
        onTapped: (point) => input._tapped(search, point)
    }

    FieldIcon {
        id: icon
        x: 24
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 28
        color: search.highlighted ? C.white : C.muted
    }

    TextInput {
        id: input
        objectName: "searchInput"
        x: icon.x + icon.width + 14
        width: parent.width - x - 24
        anchors.verticalCenter: parent.verticalCenter
        activeFocusOnTab: true
        // The on-screen keyboard comes only when asked for (OK, or a touch): focus alone, a mouse click
        // or a physical keyboard never brings it up.
        activeFocusOnPress: false
        clip: true
        color: C.white
        selectionColor: C.selection
        selectedTextColor: C.white
        font.family: "Manrope"
        font.pixelSize: search.fontSize
        font.weight: Font.DemiBold
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        EnterKey.type: Qt.EnterKeySearch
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
        onTextEdited: search.changed(text)

        function _submit(event) {
            event.accepted = true
            search.submitted(input.text)
        }
        Keys.onReturnPressed: (event) => _submit(event)
        Keys.onEnterPressed: (event) => _submit(event)

        Text {
            objectName: "searchHint"
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0 && input.preeditText.length === 0
            text: search.hint
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: C.muted
            font: input.font
            lineHeight: 1.2
        }
    }
}
