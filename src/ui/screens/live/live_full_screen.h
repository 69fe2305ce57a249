// The live screen in full screen: entering and leaving, the on-screen display and its timer, zapping,
// channel-number entry, the quality row of families and sources, and the bar actions (fit, resolution).
#pragma once

#include "core/live/live_groups.h"
#include "core/playback/video_modes.h"
#include "core/time/clock.h"
#include "ui/screens/live/live_rows.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class LiveController;

// A button of the overlay's bar: its action ("fit", "res"), icon and label.
struct LiveBarButton
{
    Q_GADGET
    QML_VALUE_TYPE(liveBarButton)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString label MEMBER label)
public:
    QString action, icon, label;
    bool operator==(const LiveBarButton &) const = default;
};

class LiveFullScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the live screen's controller makes its overlay")
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool osdShown READ osdShown NOTIFY osdShownChanged)
    Q_PROPERTY(int osdIndex READ osdIndex NOTIFY osdIndexChanged)
    Q_PROPERTY(QString typedDigits READ typedDigits NOTIFY digitsChanged)
    Q_PROPERTY(QString fit READ fitName NOTIFY fitChanged)
    // The channel shown: the zap target, else what plays; its position line ("News · 3 of 40").
    Q_PROPERTY(LiveChannelView channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(QString positionLine READ positionLine NOTIFY channelChanged)
    Q_PROPERTY(LiveGuideView guide READ guide NOTIFY guideChanged)
    Q_PROPERTY(LiveQualityRow quality READ quality NOTIFY qualityChanged)
    Q_PROPERTY(QStringList barActions READ barActions NOTIFY barChanged)
    Q_PROPERTY(QVariantList bar READ bar NOTIFY barChanged)  // LiveBarButton
    // The fixed resolution's label ("720p"), "" when automatic; told by playback.
    Q_PROPERTY(QString resolutionLabel READ resolutionLabel NOTIFY barChanged)
    // The stream's resolutions for the dialog, highest first ({ id, label }), and the fixed one's id ("" for
    // automatic); told by playback.
    Q_PROPERTY(QVariantList resolutionTracks READ resolutionTracks NOTIFY barChanged)
    Q_PROPERTY(QString fixedTrackId READ fixedTrackId NOTIFY barChanged)

public:
    explicit LiveFullScreen(LiveController *screen);

    bool fullScreen() const { return _full; }
    bool osdShown() const { return _osdShown; }
    int osdIndex() const { return int(_osdIndex); }
    QString typedDigits() const { return _digits; }
    VideoFit fit();
    QString fitName();
    LiveChannelView channel() const;
    QString positionLine() const;
    LiveGuideView guide() const;
    LiveQualityRow quality() const;
    QStringList barActions() const;
    QVariantList bar();
    QString resolutionLabel() const { return _resolutionLabel; }
    QVariantList resolutionTracks() const { return _resolutionTracks; }
    QString fixedTrackId() const { return _fixedTrackId; }
    LiveGroupPtr zapTarget() const { return _zapTarget; }
    QList<LiveFamily> _families() const;

    Q_INVOKABLE void enterFull();
    Q_INVOKABLE void exitFull();
    Q_INVOKABLE void showOsd();
    Q_INVOKABLE void hideOsd();
    Q_INVOKABLE void armOsd();
    // A back request in full screen: clears the OSD focus, else leaves full screen.
    Q_INVOKABLE void back();
    // The screen's key handler; only full screen takes keys.
    Q_INVOKABLE bool onKey(int key, bool release = false);
    Q_INVOKABLE void tapVideo();
    Q_INVOKABLE void zap(int step);
    Q_INVOKABLE void typeDigit(int digit);
    Q_INVOKABLE void pickFamily(int index);
    Q_INVOKABLE void runBarAction(const QString &action);
    Q_INVOKABLE void tapBar(int index);
    // The resolution dialog's answer: a track id, "auto" for automatic.
    Q_INVOKABLE void chooseResolution(const QString &trackId);
    void setHasResolutions(bool on);
    void setResolutionLabel(const QString &label);

    // --- What the screen tells ----------------------------------------------------------------------
    void playStarting();
    void cancelZap();
    void syncTracks();
    void setClock(Clock *clock);
    void stop();

signals:
    void fullScreenChanged();
    void osdShownChanged();
    void osdIndexChanged();
    void digitsChanged();
    void fitChanged();
    void channelChanged();
    void guideChanged();
    void qualityChanged();
    void barChanged();
    void focusScreenRequested();
    void toastRequested(const QString &titleKey);
    void resolutionRequested();

private:
    void _armOsd();
    void _setOsdIndex(qint64 index);
    void _setOsdShown(bool shown);
    void _cycleFit();
    void _setZapTarget(const LiveGroupPtr &group);
    LiveGroupPtr _shownGroup() const;

    LiveController *_screen;
    bool _full = false;
    bool _osdShown = false;
    qint64 _osdIndex = -1;
    std::optional<VideoFit> _fit;
    QString _digits;
    LiveGroupPtr _zapTarget;
    ClockTimer _zapTimer, _osdTimer, _digitTimer;
    bool _hasResolutions = false;
    QString _resolutionLabel;
    QVariantList _resolutionTracks;
    QString _fixedTrackId;
};
