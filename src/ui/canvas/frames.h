// The frame seam: work that waits until the next frame is on screen (the first open once the page shows,
// a focus move once a list is laid out). Screens take a Frames through their Deps; tests run the work at
// once or when they choose.
#pragma once

#include <QObject>
#include <functional>

class Frames
{
public:
    virtual ~Frames() = default;
    // Runs fn once after the next frame; dropped when context is destroyed first.
    virtual void afterFrame(QObject *context, std::function<void()> fn) = 0;

    // The design canvas's frames (TavEnv's window).
    static Frames *canvas();
};
