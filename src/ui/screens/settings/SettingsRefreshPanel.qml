import QtQuick
import Tavlo

// Downloading the open list again, with the time of the data shown.
SettingsScrollColumn {
    id: panel
    objectName: "refreshPanel"
    property SettingsController ctl
    property Item firstControl: refreshButton

    SettingsTitle { text: Strings.tr("refresh") }
    SettingsText { text: Strings.tr("refresh_panel") }
    SettingsGap { size: panel.ctl.updatedAt.length > 0 ? 40 : 0 }
    TavText {
        objectName: "updatedAt"
        visible: panel.ctl.updatedAt.length > 0
        text: panel.ctl.updatedAt
        style: C.t(26, { w: 700, color: C.secondary })
    }
    SettingsGap { size: 40 }
    V2Button {
        id: refreshButton
        objectName: "refreshButton"
        primary: true
        icon: "refresh"
        label: panel.ctl.refreshLabel
        busy: panel.ctl.refreshing
        action: () => panel.ctl.refresh()
    }
}
