import QtQuick
import Tavlo

// The full-screen overlay: the typed channel number, and the OSD (list position and clock at the top; the
// channel line, now and next, the quality row and the bar buttons at the bottom).
Item {
    id: overlay

    property LiveController controller
    readonly property var o: controller ? controller.osd : ({})
    readonly property var fams: o.families || []
    readonly property int famCount: fams.length
    readonly property string listTitle: controller ? controller.listTitle : ""

    // Typed digits, top right.
    Rectangle {
        objectName: "typedDigits"
        visible: overlay.controller && overlay.controller.typedDigits.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 72
        y: 140
        width: digitsText.implicitWidth + 56
        height: 120
        radius: 20
        color: C.b(0.85)
        TavText {
            id: digitsText
            anchors.centerIn: parent
            style: C.t(80, { tabular: true, w: 800 })
            text: overlay.controller ? overlay.controller.typedDigits : ""
        }
    }

    Item {
        id: osd
        objectName: "osd"
        anchors.fill: parent
        opacity: overlay.controller && overlay.controller.osdShown && overlay.o.key !== undefined ? 1 : 0
        visible: opacity > 0
        enabled: opacity === 1
        Behavior on opacity { NumberAnimation { duration: 160 } }

        Rectangle {
            width: parent.width
            height: 320
            gradient: Gradient {
                GradientStop { position: 0; color: C.b(0.85) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 560
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: C.b(0.92) }
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 72
            y: 56
            spacing: 28
            TavText {
                anchors.verticalCenter: parent.verticalCenter
                style: C.t(24, { color: C.secondary, w: 700 })
                text: overlay.listTitle + (overlay.o.position !== undefined && overlay.o.position >= 0
                      ? " · " + Strings.tr("n_of_m", { n: overlay.o.position + 1, m: overlay.o.total }) : "")
            }
            TavClock { anchors.verticalCenter: parent.verticalCenter; showDate: true; timeSize: 30; dateSize: 22 }
        }

        Column {
            id: bottom
            x: 72
            width: parent.width - 144
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 72
            spacing: 22

            Row {
                spacing: 28
                width: parent.width
                NetImage {
                    width: 128
                    height: 128
                    address: overlay.o.icon || ""
                    initials: overlay.o.initials || ""
                    fit: "contain"
                    initialsSize: 40
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 156
                    spacing: 10
                    Row {
                        spacing: 14
                        TavText {
                            visible: (overlay.o.number || "").length > 0
                            anchors.verticalCenter: parent.verticalCenter
                            style: C.t(30, { color: C.secondary, tabular: true, w: 800 })
                            text: overlay.o.number || ""
                        }
                        V2Badge { anchors.verticalCenter: parent.verticalCenter; label: Strings.tr("live_badge"); kind: BadgeKind.Live }
                        V2Badge {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: (overlay.o.variantLabel || "").length > 0
                            label: overlay.o.variantLabel || ""
                            kind: BadgeKind.Soft
                        }
                        TavIcon { visible: !!overlay.o.favorite; name: "heart-fill"; size: 28; color: C.heart; anchors.verticalCenter: parent.verticalCenter }
                    }
                    TavText {
                        width: parent.width
                        style: C.t(56, { w: 800 })
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: overlay.o.title || ""
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                visible: overlay.o.epg === "now"
                Row {
                    spacing: 18
                    width: parent.width
                    TavText {
                        style: C.t(26, { color: C.secondary, tabular: true })
                        text: overlay.o.epg === "now" ? DateText.time(overlay.o.nowStart) + " – " + DateText.time(overlay.o.nowEnd) : ""
                    }
                    TavText {
                        width: parent.width - x
                        style: C.t(34, { w: 700 })
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: overlay.o.nowTitle || ""
                    }
                }
                Row {
                    spacing: 16
                    width: parent.width
                    V2Bar {
                        width: Math.min(900, parent.width - leftLabel.width - 16)
                        height: 8
                        anchors.verticalCenter: parent.verticalCenter
                        value: overlay.o.progress || 0
                    }
                    TavText {
                        id: leftLabel
                        style: C.t(22, { color: C.secondary, tabular: true })
                        text: Strings.tr("left_short", { t: overlay.o.leftText || "" })
                    }
                }
                Row {
                    spacing: 14
                    visible: (overlay.o.next || []).length > 0
                    TavText { style: C.t(22, { color: C.muted, w: 700 }); text: Strings.tr("up_next") }
                    TavText {
                        style: C.t(22, { color: C.secondary, tabular: true })
                        text: (overlay.o.next || []).length > 0 ? DateText.time(overlay.o.next[0].start) : ""
                    }
                    TavText {
                        style: C.t(22)
                        text: (overlay.o.next || []).length > 0 ? overlay.o.next[0].title : ""
                    }
                }
            }

            // The action row: quality families, then the bar buttons.
            Item {
                width: parent.width
                height: 150
                Item {
                    id: quality
                    width: parent.width - bar.width - 24
                    height: parent.height
                    visible: overlay.famCount > 0
                    TavText { id: qWord; style: C.t(20, { color: C.muted, w: 700 }); text: Strings.tr("quality") }
                    Row {
                        id: tiles
                        anchors.top: qWord.bottom
                        anchors.topMargin: 10
                        spacing: 12
                        Repeater {
                            model: overlay.fams
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                required property int index
                                readonly property bool focused: overlay.controller.osdIndex === index
                                readonly property bool current: overlay.o.currentFamily === index
                                width: Math.max(136, tileLabel.implicitWidth + 40)
                                height: 80
                                radius: 16
                                y: focused ? -4 : 0
                                color: focused ? C.white : current ? Qt.rgba(C.accent.r, C.accent.g, C.accent.b, 0.16) : C.w(0.08)
                                border.width: current && !focused ? 2 : 0
                                border.color: C.accent
                                Behavior on y { NumberAnimation { duration: 120 } }
                                Behavior on color { ColorAnimation { duration: 120 } }
                                Column {
                                    anchors.centerIn: parent
                                    spacing: 8
                                    TavText {
                                        id: tileLabel
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        style: C.t(24, { w: 800, color: tile.focused ? C.bg : tile.current ? C.current : C.secondary })
                                        text: tile.modelData.label
                                    }
                                    Row {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        spacing: 6
                                        Repeater {
                                            model: tile.modelData.dots
                                            delegate: Rectangle {
                                                required property var modelData
                                                width: 8; height: 8; radius: 4
                                                color: modelData ? C.accent : (tile.focused ? C.b(0.3) : C.w(0.3))
                                            }
                                        }
                                    }
                                }
                                MouseArea { anchors.fill: parent; onClicked: overlay.controller.pickFamily(tile.index) }
                            }
                        }
                    }
                    Column {
                        anchors.top: tiles.bottom
                        anchors.topMargin: 10
                        TavText { style: C.t(20, { color: C.secondary }); text: overlay.o.caption || "" }
                        TavText { style: C.t(18, { color: C.muted }); text: overlay.o.hint || ""; visible: text.length > 0 }
                    }
                }
                Row {
                    id: bar
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 30
                    spacing: 16
                    Repeater {
                        model: overlay.controller ? overlay.controller.barActions : []
                        delegate: Rectangle {
                            id: button
                            required property string modelData
                            required property int index
                            readonly property int osdIndex: overlay.famCount + index
                            readonly property bool focused: overlay.controller.osdIndex === osdIndex
                            width: buttonRow.implicitWidth + 48
                            height: 80
                            radius: 40
                            color: focused ? C.white : C.w(0.08)
                            border.width: focused ? 0 : 1
                            border.color: C.w(0.16)
                            Row {
                                id: buttonRow
                                anchors.centerIn: parent
                                spacing: 12
                                TavIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: button.modelData === "fit" ? "expand" : "film"
                                    size: 26
                                    color: button.focused ? C.bg : C.white
                                }
                                TavText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    style: C.t(22, { w: 700, color: button.focused ? C.bg : C.white })
                                    text: button.modelData === "fit"
                                          ? Strings.tr("fl_fit_label", { mode: Strings.tr("fl_fit_" + overlay.controller.fit) })
                                          : Strings.tr("fl_resolution") + ": " + (overlay.controller.resolutionLabel.length > 0
                                                ? overlay.controller.resolutionLabel : Strings.tr("fl_res_auto_short"))
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: overlay.controller.tapBar(button.osdIndex) }
                        }
                    }
                }
            }
        }
    }
}
