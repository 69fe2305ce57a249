import QtQuick
import Tavlo

// The settings screen's history page: the open list's watch history and recent channels, filtered, each
// removable, all clearable, every removal confirmed first. firstControl is the "All" filter, where the
// settings screen puts the focus to enter the panel.
Flickable {
    id: root

    // Set once the filters exist.
    property Item firstControl: null
    readonly property HistoryPanelController controller: source.controller

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds

    HistoryPanelSource {
        id: source
        view: root
    }
    Connections {
        target: root.controller
        function onFocusFirst() {
            if (root.firstControl)
                root.firstControl.forceActiveFocus()
        }
        function onToast(text) { Nav.showToast(root, text) }
    }

    Column {
        id: column
        width: root.width
        spacing: 0

        TavText {
            objectName: "historyTitle"
            width: parent.width
            text: Strings.tr("fl_history")
            wrapMode: Text.Wrap
            style: C.t(40, { w: 800, height: 1.2 })
        }
        Item { width: 1; height: 10 }
        TavText {
            width: parent.width
            text: Strings.tr("fl_history_panel")
            wrapMode: Text.Wrap
            style: C.t(24, { color: C.secondary, height: 1.4 })
        }
        Item { width: 1; height: 28 }
        Flow {
            width: parent.width
            spacing: 14
            Repeater {
                id: filters
                model: ["all", "movies", "series", "live"]
                onItemAdded: (index, item) => { if (index === 0) root.firstControl = item }
                V2Button {
                    required property string modelData
                    objectName: "filter-" + modelData
                    label: Strings.tr("fl_history_" + modelData)
                    primary: root.controller.filter === modelData
                    buttonHeight: 64
                    padding: 28
                    fontSize: 23
                    action: () => root.controller.filter = modelData
                }
            }
        }
        Item { width: 1; height: 20 }
        V2Button {
            objectName: "historyClear"
            label: Strings.tr("fl_history_clear")
            icon: "trash"
            buttonHeight: 64
            padding: 28
            fontSize: 23
            enabled: root.controller.clearEnabled
            opacity: enabled ? 1 : 0.4
            action: () => root.controller.clearAll()
        }
        Item { width: 1; height: 28 }
        TavText {
            objectName: "historyEmpty"
            visible: root.controller.empty
            width: parent.width
            text: Strings.tr("fl_history_empty")
            style: C.t(24, { color: C.muted })
        }
        Column {
            width: parent.width
            spacing: 12
            Repeater {
                model: root.controller.rows
                HistoryRow {
                    required property int index
                    required property string key
                    objectName: "row-" + key
                    width: parent.width
                    onTapped: root.controller.activate(index)
                }
            }
        }
    }
}
