import QtQuick
import Tavlo

// The five rows of the list opening, the progress bar and the "all set" line.
Column {
    id: view

    required property BootController controller

    Column {
        width: view.width
        spacing: 6
        Repeater {
            model: view.controller.rows
            delegate: Item {
                id: row
                required property string key
                required property string label
                required property int state
                required property string value
                objectName: "step-" + key
                width: view.width
                height: 52

                Rectangle {
                    id: mark
                    objectName: "mark"
                    width: 30; height: 30; radius: 15
                    anchors.verticalCenter: parent.verticalCenter
                    color: row.state === BootStepsModel.Done ? C.accent : "transparent"
                    border.width: row.state === BootStepsModel.Done ? 0 : 2
                    border.color: C.w(0.28)
                    TavIcon {
                        anchors.centerIn: parent
                        visible: row.state === BootStepsModel.Done
                        name: "check"
                        size: 18
                        color: C.white
                    }
                    V2Spinner {
                        objectName: "spinner"
                        anchors.centerIn: parent
                        visible: row.state === BootStepsModel.Current
                        size: 18
                        strokeWidth: 3
                        color: C.white
                    }
                }
                TavText {
                    x: 30 + 18
                    width: parent.width - x - valueText.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    style: C.t(24, { w: 600, color: row.state === BootStepsModel.Done ? C.white : C.w(0.5) })
                }
                TavText {
                    id: valueText
                    objectName: "value"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.state === BootStepsModel.Done
                    text: row.value
                    style: C.t(24, { w: 700, tabular: true, color: C.secondary })
                }
            }
        }
    }
    Item { width: 1; height: 28 }
    V2Bar {
        objectName: "bootBar"
        width: view.width
        height: 4
        value: view.controller.progress
        Behavior on value { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
    }
    Item { width: 1; height: 26 }
    Item {
        width: view.width
        height: 22
        TavText {
            objectName: "bootReady"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Strings.tr("open_ready")
            opacity: view.controller.ready ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 400 } }
            style: C.t(22, { w: 700, color: C.white })
        }
    }
}
