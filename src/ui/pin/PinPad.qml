import QtQuick
import Tavlo

// The four-digit entry: boxes that show how many digits are typed (never the digits), the hint or the
// refusal, and the keys. Digits typed on the remote or the keyboard while a key has the focus reach the
// pad on their way up; the pad itself never takes the focus.
Item {
    id: root

    property PinPadController pad: null
    // What the boxes show; kept when the pad goes with its dialog, so the dots stay during the fade.
    property int dots: 0
    property bool error: false
    property string errorText: ""

    function _sync() {
        if (!pad)
            return
        dots = pad.typedCount
        error = pad.hasError
        errorText = pad.error
    }
    onPadChanged: _sync()
    Connections {
        target: root.pad
        function onChanged() { root._sync() }
    }

    implicitWidth: Math.max(boxes.implicitWidth, keys.implicitWidth)
    implicitHeight: column.implicitHeight

    Keys.onPressed: (event) => {
        if (root.pad && root.pad.handleKey(event.key, event.text))
            event.accepted = true
    }

    Column {
        id: column
        width: root.width
        spacing: 0

        Row {
            id: boxes
            objectName: "pinBoxes"
            spacing: 16
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: 4
                Rectangle {
                    objectName: "pinBox" + index
                    width: 88
                    height: 96
                    radius: 18
                    color: C.bg
                    border.width: 3
                    border.color: root.error ? C.error : index === root.dots ? C.white : C.w(0.08)
                    Rectangle {
                        objectName: "pinDot" + index
                        anchors.centerIn: parent
                        visible: index < root.dots
                        width: 22
                        height: 22
                        radius: 11
                        color: C.white
                    }
                }
            }
        }
        TavText {
            objectName: "pinLine"
            width: parent.width
            height: 56
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            // The Portuguese hint needs two lines at the dialog's width.
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            text: root.error ? root.errorText : Strings.tr("pin_hint")
            style: C.t(21, { height: 1.2, color: root.error ? C.error : C.muted })
        }
        Grid {
            id: keys
            columns: 3
            spacing: 14
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "erase", "0"]
                PinKey {
                    required property string modelData
                    objectName: "pinKey-" + modelData
                    label: modelData === "erase" ? "" : modelData
                    icon: modelData === "erase" ? "close" : ""
                    autofocus: modelData === "1"
                    onTapped: {
                        if (!root.pad)
                            return
                        if (modelData === "erase")
                            root.pad.erase()
                        else
                            root.pad.typeDigit(Number(modelData))
                    }
                }
            }
        }
    }
}
