// The Tavlo QML module: what an engine needs before it can import it.
#pragma once

class QQmlEngine;

namespace tavlo::ui {

// Adds the module's import path to the engine and makes sure the module's types are registered (the module
// is a static library: a test that links it gets its registration through this call).
void prepareEngine(QQmlEngine *engine);

}  // namespace tavlo::ui
