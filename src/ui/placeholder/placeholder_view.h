// The root view until the screens exist: one page that shows the session's phase, the open-progress
// steps and, at home, the catalog's counts, so that the main road can be watched working.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <memory>

class AppSession;
class QQmlEngine;

class PlaceholderView : public QObject
{
    Q_OBJECT
    // The UI language: "en" or "pt" (anything else reads "pt").
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)

public:
    explicit PlaceholderView(QQuickWindow *window, QObject *parent = nullptr);
    ~PlaceholderView() override;

    // Builds the page over the session into the window's content; false (with the engine's errors
    // reported as critical messages) when it could not be built.
    bool show(AppSession *session);

    QQuickItem *root() const { return _root; }
    QQmlEngine *engine() const { return _engine.get(); }

    QString lang() const { return _lang; }
    void setLang(const QString &lang);

    // Registers the Manrope faces with the application, from the resources (else from the system's font
    // folder); once per process. The family name, or "" when no face could be registered.
    static QString loadFonts();

signals:
    void langChanged();

private:
    QPointer<AppSession> _session;
    QPointer<QQuickWindow> _window;
    std::unique_ptr<QQmlEngine> _engine;
    QPointer<QQuickItem> _root;
    QString _lang = QStringLiteral("pt");
};
