import QtQuick
import Tavlo

// The full-screen overlay: the typed channel number, and the OSD (list position and clock at the top; the
// channel line, now and next, the quality row and the bar buttons at the bottom).
Item {
    id: overlay

    required property LiveFullScreen full
    property string variantLabel
    readonly property liveChannel ch: full.channel
    readonly property liveGuide g: full.guide
    readonly property liveQuality q: full.quality

    // Typed digits, top right.
    Rectangle {
        objectName: "typedDigits"
        visible: overlay.full.typedDigits.length > 0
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
            text: overlay.full.typedDigits
        }
    }

    Item {
        id: osd
        objectName: "osd"
        anchors.fill: parent
        opacity: overlay.full.osdShown && overlay.ch.has ? 1 : 0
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
            objectName: "osdTop"
            anchors.right: parent.right
            anchors.rightMargin: 72
            y: 56
            spacing: 28
            TavText {
                anchors.verticalCenter: parent.verticalCenter
                style: C.t(24, { color: C.secondary, w: 700 })
                text: overlay.full.positionLine
            }
            TavClock {
                objectName: "osdClock"
                anchors.verticalCenter: parent.verticalCenter
                showDate: true
                timeSize: 30
                dateSize: 22
                dateColor: C.secondary
            }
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
                    address: overlay.ch.icon
                    initials: overlay.ch.initials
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
                            visible: overlay.ch.number.length > 0
                            anchors.verticalCenter: parent.verticalCenter
                            style: C.t(30, { color: C.secondary, tabular: true, w: 800 })
                            text: overlay.ch.number
                        }
                        V2Badge { anchors.verticalCenter: parent.verticalCenter; label: Strings.tr("live_badge"); kind: BadgeKind.Live }
                        V2Badge {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: overlay.variantLabel.length > 0
                            label: overlay.variantLabel
                            kind: BadgeKind.Soft
                        }
                        TavIcon { visible: overlay.ch.favorite; name: "heart-fill"; size: 28; color: C.heart; anchors.verticalCenter: parent.verticalCenter }
                    }
                    TavText {
                        width: parent.width
                        style: C.t(56, { w: 800 })
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: overlay.ch.title
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                visible: overlay.g.hasNow
                Row {
                    spacing: 18
                    width: parent.width
                    TavText {
                        style: C.t(26, { color: C.secondary, tabular: true })
                        text: overlay.g.times
                    }
                    TavText {
                        width: parent.width - x
                        style: C.t(34, { w: 700 })
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: overlay.g.title
                    }
                }
                Row {
                    spacing: 16
                    width: parent.width
                    V2Bar {
                        width: Math.min(900, parent.width - leftLabel.width - 16)
                        height: 8
                        anchors.verticalCenter: parent.verticalCenter
                        value: overlay.g.progress
                    }
                    TavText {
                        id: leftLabel
                        style: C.t(22, { color: C.secondary, tabular: true })
                        text: overlay.g.left
                    }
                }
                Row {
                    spacing: 14
                    visible: overlay.g.next.length > 0
                    TavText { style: C.t(22, { color: C.muted, w: 700 }); text: Strings.tr("up_next") }
                    TavText {
                        style: C.t(22, { color: C.secondary, tabular: true })
                        text: overlay.g.next.length > 0 ? overlay.g.next[0].time : ""
                    }
                    TavText {
                        style: C.t(22)
                        text: overlay.g.next.length > 0 ? overlay.g.next[0].title : ""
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
                    visible: overlay.q.count > 0
                    TavText { id: qWord; style: C.t(20, { color: C.muted, w: 700 }); text: Strings.tr("quality") }
                    Row {
                        id: tiles
                        anchors.top: qWord.bottom
                        anchors.topMargin: 10
                        spacing: 12
                        Repeater {
                            model: overlay.q.tiles
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                required property int index
                                readonly property bool focused: overlay.full.osdIndex === index
                                readonly property bool current: overlay.q.current === index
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
                                MouseArea { anchors.fill: parent; onClicked: overlay.full.pickFamily(tile.index) }
                            }
                        }
                    }
                    Column {
                        anchors.top: tiles.bottom
                        anchors.topMargin: 10
                        TavText { style: C.t(20, { color: C.secondary }); text: overlay.q.caption }
                        TavText { style: C.t(18, { color: C.muted }); text: overlay.q.hint; visible: text.length > 0 }
                    }
                }
                Row {
                    id: bar
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 30
                    spacing: 16
                    Repeater {
                        model: overlay.full.bar
                        delegate: Rectangle {
                            id: button
                            required property var modelData
                            required property int index
                            readonly property int osdIndex: overlay.q.count + index
                            readonly property bool focused: overlay.full.osdIndex === osdIndex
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
                                    name: button.modelData.icon
                                    size: 26
                                    color: button.focused ? C.bg : C.white
                                }
                                TavText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    style: C.t(22, { w: 700, color: button.focused ? C.bg : C.white })
                                    text: button.modelData.label
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: overlay.full.tapBar(button.osdIndex) }
                        }
                    }
                }
            }
        }
    }
}
