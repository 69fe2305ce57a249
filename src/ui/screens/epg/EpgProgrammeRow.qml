import QtQuick
import Tavlo

// One programme of the selected day: start time, title (grey when it has not started), length, and the
// live badge or the replay mark.
Focusable {
    id: row

    required property int index
    required property string title
    required property string time
    required property string length
    required property bool live
    required property bool future
    required property bool replay
    // The running programme's row (else the first) takes the first focus.
    required autofocus
    property EpgController controller

    objectName: "prog-" + index
    height: 92
    revealOnlyIfHidden: true
    revealAlignment: 0.5
    revealMargin: 72
    onFocusGained: controller.focusProgramme(index)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Left)
            event.accepted = controller.leftFromProgramme()
    }
    onTapped: controller.activate(index)

    readonly property color ink: highlighted ? C.bg : future ? C.muted : C.white

    Rectangle {
        width: parent.width
        height: 88
        radius: 16
        color: row.highlighted ? C.white : row.live ? Qt.rgba(C.live.r, C.live.g, C.live.b, 0.12) : C.w(0.04)

        KitShadow {
            radius: parent.radius
            visible: row.highlighted
        }
        TavText {
            id: timeText
            x: 20
            width: 108
            anchors.verticalCenter: parent.verticalCenter
            style: C.t(21, { color: row.highlighted ? C.bg : C.secondary, tabular: true, w: 700 })
            text: row.time
        }
        Column {
            x: timeText.x + timeText.width + 14
            width: marks.x - x - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TavText {
                width: parent.width
                style: C.t(24, { color: row.ink, w: 700 })
                elide: Text.ElideRight
                maximumLineCount: 1
                text: row.title
            }
            TavText {
                style: C.t(18, { color: row.highlighted ? C.bg : C.muted, tabular: true })
                text: row.length
            }
        }
        Row {
            id: marks
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            V2Badge { visible: row.live; label: Strings.tr("live_badge"); kind: BadgeKind.Live }
            TavIcon {
                objectName: "replayMark"
                visible: row.replay
                name: "replay"
                size: 28
                color: row.highlighted ? C.bg : C.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
