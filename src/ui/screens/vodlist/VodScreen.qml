import QtQuick
import Tavlo

// The interim page of movies or series: the first titles of each category; a row opens the player.
FocusScope {
    id: page
    objectName: "vodScreen"
    property string kind: "movie"

    VodListController {
        id: ctl
        kind: page.kind
        onPlayRequested: (request) => Nav.openPlayer(page, request)
        onFailed: (text) => Nav.showToast(page, text)
    }

    Rectangle {
        anchors.fill: parent
        color: C.bg
    }
    TavText {
        id: head
        x: 96
        y: 64
        text: Strings.tr(page.kind === "series" ? "series" : "movies")
        style: C.t(48, { w: 800 })
    }
    V2Spinner {
        anchors.verticalCenter: head.verticalCenter
        anchors.left: head.right
        anchors.leftMargin: 24
        visible: ctl.busy
        size: 40
        strokeWidth: 4
        color: C.accent
    }
    ListView {
        id: list
        objectName: "vodRows"
        x: 96
        anchors.top: head.bottom
        anchors.topMargin: 32
        anchors.bottom: parent.bottom
        width: Math.min(1100, parent.width - 192)
        clip: true
        keyNavigationEnabled: false
        cacheBuffer: 600
        model: ctl.rows
        delegate: Loader {
            required property var modelData
            width: list.width
            sourceComponent: modelData.section ? sectionRow : titleRow
            Component {
                id: sectionRow
                TavText {
                    width: list.width
                    height: 64
                    text: modelData.title
                    style: C.t(28, { w: 800, color: C.secondary })
                }
            }
            Component {
                id: titleRow
                V2Item {
                    width: list.width
                    label: modelData.title
                    autofocus: modelData.index === 0
                    action: () => ctl.play(modelData.index)
                }
            }
        }
    }
}
