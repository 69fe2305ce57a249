import QtQuick
import Tavlo

// The settings page: the menu of items and the selected item's panel, side by side from a width of 1200,
// one at a time below it. Every rule is the controller's; this file lays out, binds and forwards focus,
// keys and taps.
FocusScope {
    id: page
    objectName: "settingsScreen"

    readonly property alias controller: ctl
    readonly property bool compact: width < 1200
    readonly property real margin: compact ? 32 : 72
    readonly property real contentTop: height >= 1000 ? 176 : 140
    readonly property real menuWidth: compact ? width - 64 : Math.max(640, Math.min(848, 0.44 * width))
    readonly property bool menuShown: !compact || !ctl.panelOpen
    readonly property bool panelShown: !compact || ctl.panelOpen
    readonly property Item panel: panelLoader.item  // qmllint disable type

    SettingsController {
        id: ctl
        view: page
        compact: page.compact
        onEnterPanelRequested: page.enterPanel()
        onFocusMenuRequested: page.focusMenu()
        onCloseRequested: page.NavPage.close()
        onToastRequested: title => Nav.showToast(page, title)
    }

    NavPage.canPop: !ctl.holdsBack
    NavPage.onPopRefused: ctl.backPressed()
    Component.onDestruction: ctl.close()

    // The panel's first control takes the focus, when it has one on screen.
    function enterPanel() {
        const first = page.panel ? page.panel.firstControl : null  // qmllint disable type
        if (!first || !first.visible || first.width <= 0)
            return
        const at = first.mapToItem(page, 0, 0)
        if (at.y + first.height <= 0 || at.y >= page.height)
            return
        first.forceActiveFocus()
    }

    function focusMenu() {
        const row = ctl.menu.rowOf(ctl.selected)  // qmllint disable type
        if (row < 0)
            return
        menuList.positionViewAtIndex(row, ListView.Contain)
        const item = menuList.itemAtIndex(row)
        if (item)
            item.forceActiveFocus()
    }

    Rectangle { anchors.fill: parent; color: C.bg }

    // --- Header ------------------------------------------------------------------------------------------
    Row {
        id: header
        x: page.margin
        y: 56
        width: page.width - 2 * page.margin
        height: 76
        spacing: 24

        V2Button {
            objectName: "settingsBack"
            visible: page.compact && ctl.panelOpen
            anchors.verticalCenter: parent.verticalCenter
            label: Strings.tr("fl_back")
            buttonHeight: 76
            padding: 20
            fontSize: 25
            action: () => ctl.backToMenu()
        }
        TavText {
            objectName: "settingsTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.tr("settings")
            style: C.t(page.compact ? 40 : 56, { w: 800 })
        }
    }
    TavClock {
        objectName: "settingsClock"
        visible: !page.compact
        anchors.right: parent.right
        anchors.rightMargin: page.margin
        y: 56 + (76 - height) / 2
        timeSize: 34
        dateSize: 22
        showDate: false
    }

    // --- Menu --------------------------------------------------------------------------------------------
    ListView {
        id: menuList
        objectName: "settingsMenu"
        visible: page.menuShown
        x: page.margin
        y: page.contentTop
        width: page.menuWidth
        height: page.height - y
        clip: true
        cacheBuffer: 1200
        boundsBehavior: Flickable.StopAtBounds
        model: ctl.menu
        footer: Item { width: 1; height: 60 }
        delegate: SettingsMenuRow {
            required property string key
            required icon
            required label
            required description
            required value
            required selected
            objectName: "set-" + key
            itemKey: key
            width: ListView.view.width
            autofocus: selected
            onFocusGained: ctl.focusItem(key)
            onTapped: ctl.activateMenu(key)
        }
    }

    // --- Panel card --------------------------------------------------------------------------------------
    Rectangle {
        id: card
        objectName: "settingsCard"
        visible: page.panelShown
        x: page.compact ? 32 : page.margin + page.menuWidth + 72
        y: page.contentTop
        width: page.compact ? page.width - 64 : page.width - page.margin - x
        height: page.compact ? page.height - 32 - y : (page.height >= 1000 ? page.height - 180 : page.height - 40) - y
        radius: 28
        color: C.surface

        // Only reports whether the focus is inside the panel; never takes it itself.
        FocusScope {
            id: region
            objectName: "panelRegion"
            anchors.fill: parent
            anchors.margins: page.compact ? 32 : 56
            activeFocusOnTab: false
            onActiveFocusChanged: ctl.panelHasFocus = activeFocus
            // Up and Down stay in the panel: past its first or last control they would land on a menu row
            // and swap the panel. Left is the way back to the menu.
            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down) && TvFocus.leaves(region, event.key))
                    event.accepted = true
            }

            Loader {
                id: panelLoader
                objectName: "panelLoader"
                anchors.fill: parent
                sourceComponent: {
                    switch (ctl.selected) {
                    case "language": return languagePanel
                    case "parental": return parentalPanel
                    case "hideLive": return hideLivePanel
                    case "hideMovies": return hideMoviesPanel
                    case "hideSeries": return hideSeriesPanel
                    case "live": return livePanel
                    case "history": return historyPanel
                    case "refresh": return refreshPanel
                    case "lists": return listsPanel
                    case "account": return accountPanel
                    }
                    return null
                }
            }
        }
    }

    Component { id: languagePanel; SettingsLanguagePanel { ctl: page.controller } }
    Component { id: parentalPanel; SettingsParentalPanel { ctl: page.controller } }
    Component { id: hideLivePanel; SettingsHiddenPanel { ctl: page.controller; titleKey: "hide_live" } }
    Component { id: hideMoviesPanel; SettingsHiddenPanel { ctl: page.controller; titleKey: "hide_movies" } }
    Component { id: hideSeriesPanel; SettingsHiddenPanel { ctl: page.controller; titleKey: "hide_series" } }
    Component { id: livePanel; SettingsLivePanel { ctl: page.controller } }
    Component { id: historyPanel; HistoryPanel {} }
    Component { id: refreshPanel; SettingsRefreshPanel { ctl: page.controller } }
    Component { id: listsPanel; SettingsListsPanel { ctl: page.controller } }
    Component { id: accountPanel; SettingsAccountPanel { ctl: page.controller } }
}
