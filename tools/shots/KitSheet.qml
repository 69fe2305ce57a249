import QtQuick
import Tavlo

// Every control of the kit in its states, for the review sheet (docs/kit-sheet.png).
Rectangle {
    id: sheet
    width: 1920
    height: 1080
    color: C.bg

    property string posterBase: ""

    component Caption: TavText {
        style: C.t(16, { w: 700, spacing: 0.08, color: C.muted })
    }

    // Header: logos, clocks, tabular figures.
    Row {
        x: 60; y: 40
        spacing: 40
        TavLogo { iconOnly: true; height: 100 }
        TavLogo { height: 52; anchors.verticalCenter: parent.verticalCenter }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Caption { text: "TABULAR FIGURES" }
            Row {
                spacing: 24
                Column {
                    TavText { text: "11:11"; style: C.t(30, { w: 800, tabular: true }) }
                    TavText { text: "10:08"; style: C.t(30, { w: 800, tabular: true }) }
                }
                Column {
                    TavText { text: "11:11"; style: C.t(30, { w: 800, color: C.secondary }) }
                    TavText { text: "10:08"; style: C.t(30, { w: 800, color: C.secondary }) }
                }
            }
        }
    }
    Row {
        anchors.right: parent.right; anchors.rightMargin: 60; y: 50
        spacing: 56
        TavClock { timeSize: 34; dateSize: 22; showDate: true; anchors.verticalCenter: parent.verticalCenter }
        TavClock { timeSize: 30; dateSize: 20; showDate: true; stacked: true }
        TavClock { timeSize: 36; anchors.verticalCenter: parent.verticalCenter }
    }

    // Buttons.
    Column {
        x: 60; y: 190
        spacing: 12
        Caption { text: "V2BUTTON" }
        Row {
            spacing: 20
            V2Button { objectName: "focusMe"; label: "Assistir"; icon: "play"; primary: true; action: () => {} }
            V2Button { label: "Minha lista"; icon: "heart"; action: () => {} }
            V2Button { label: "Entrando"; primary: true; busy: true; action: () => {} }
            V2Button { label: "Áudio"; icon: "audio"; value: "Português"; action: () => {} }
            V2Button { label: "Cancelar"; minimumWidth: 240; action: () => {} }
            V2Button { label: "A very long label that gives way"; icon: "info"; width: 300; action: () => {} }
        }
    }

    // Rows and chips.
    Column {
        x: 60; y: 320
        width: 440
        spacing: 8
        Caption { text: "V2ITEM" }
        Column {
            width: parent.width
            V2Item { width: parent.width; label: "Todos os canais"; trailing: "1248"; icon: "live" }
            V2Item { width: parent.width; label: "Esportes"; trailing: "86"; selected: true }
            V2Item { width: parent.width; label: "Notícias"; trailing: "42" }
            V2Item { width: parent.width; label: "Filmes e séries de um nome bem comprido que não cabe"; trailing: "9" }
        }
        Row {
            V2Item { inline: true; label: "Mais novos"; icon: "sort" }
            V2Item { inline: true; label: "A–Z"; selected: true }
            V2Item { inline: true; label: "Hoje"; trailing: "12" }
        }
    }

    // Radios, bars, badges, spinners.
    Column {
        x: 560; y: 320
        spacing: 14
        Caption { text: "V2RADIO · V2BAR · V2BADGE · V2SPINNER" }
        Row {
            spacing: 24
            V2Radio { }
            V2Radio { checked: true }
            Rectangle {
                width: 120; height: 46; radius: 14; color: C.white
                Row {
                    anchors.centerIn: parent; spacing: 16
                    V2Radio { highlighted: true }
                    V2Radio { highlighted: true; checked: true }
                }
            }
        }
        Column {
            spacing: 12
            V2Bar { width: 420; height: 6; value: 0.25 }
            V2Bar { width: 420; height: 10; value: 0.62 }
            V2Bar { width: 420; height: 8; value: -0.2 }
            V2Bar { width: 420; height: 8; value: 1.7; trackColor: C.w(0.08) }
        }
        Row {
            spacing: 12
            V2Badge { label: "AO VIVO"; kind: BadgeKind.Live }
            V2Badge { label: "4K"; kind: BadgeKind.Glass }
            V2Badge { label: "LEG"; kind: BadgeKind.Soft }
            V2Badge { label: "HD"; kind: BadgeKind.Outline }
        }
        Row {
            spacing: 24
            V2Spinner { size: 22; strokeWidth: 2.5; anchors.verticalCenter: parent.verticalCenter }
            V2Spinner { size: 32; strokeWidth: 4; anchors.verticalCenter: parent.verticalCenter }
            V2Spinner { size: 36; strokeWidth: 4; anchors.verticalCenter: parent.verticalCenter }
            V2Spinner { size: 64; strokeWidth: 6; anchors.verticalCenter: parent.verticalCenter }
            V2Spinner { size: 80; strokeWidth: 6; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    // Pictures.
    Column {
        x: 1060; y: 320
        spacing: 12
        Caption { text: "NETIMAGE · V2ART · FILLSWITCHER" }
        Row {
            spacing: 22
            NetImage { width: 140; height: 210; address: sheet.posterBase + "/poster/1.jpg"; initials: "OF"; decodeWidth: 140 }
            NetImage { width: 140; height: 210; address: sheet.posterBase + "/missing.jpg"; initials: "Sem Capa"; initialsSize: 28 }
            NetImage { width: 140; height: 210; address: "file:///etc/hosts"; initials: "LP" }
            NetImage { width: 140; height: 210; address: sheet.posterBase + "/poster/2.jpg"; fit: "contain"; decodeWidth: 140 }
            FillSwitcher { width: 140; height: 210; key: sheet.posterBase + "/poster/3.jpg"; decodeWidth: 140 }
        }
        Row {
            spacing: 40
            topPadding: 18
            V2Art {
                width: 300; height: 169; radius: 16; highlighted: true
                NetImage { anchors.fill: parent; address: sheet.posterBase + "/poster/4.jpg"; decodeWidth: 300 }
            }
            V2Art {
                width: 300; height: 169; radius: 16
                NetImage { anchors.fill: parent; address: sheet.posterBase + "/poster/5.jpg"; decodeWidth: 300 }
                V2Bar { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 12; height: 6; value: 0.4 }
            }
        }
    }

    // Icons.
    Column {
        x: 60; y: 800
        spacing: 12
        Caption { text: "TAVICON" }
        Grid {
            columns: 20
            columnSpacing: 8
            rowSpacing: 10
            Repeater {
                model: ["search", "settings", "heart", "heart-fill", "star", "recent", "replay", "restart", "play",
                        "pause", "prev", "next", "back30", "fwd30", "subtitles", "audio", "calendar", "trailer",
                        "plus", "check", "chevron", "info", "lock", "user", "globe", "eye-off", "refresh", "live",
                        "film", "series", "wifi-off", "sort", "shield", "tv", "logout", "list", "close", "expand",
                        "trash", "broadcast"]
                Column {
                    width: 82
                    spacing: 6
                    TavIcon { name: modelData; size: 40; anchors.horizontalCenter: parent.horizontalCenter }
                    TavText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        elide: Text.ElideRight
                        style: C.t(14, { w: 600, color: C.muted })
                    }
                }
            }
        }
    }
}
