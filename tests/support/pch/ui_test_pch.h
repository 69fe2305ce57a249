// The toolkit's headers that the tests over the UI library include, compiled once for all of them.
// Only headers that seldom change: a project header here would rebuild every such test when it changes.
#pragma once

#include <QtTest>
#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
