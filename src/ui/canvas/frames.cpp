#include "ui/canvas/frames.h"

#include "ui/canvas/tav_env.h"

namespace {
class CanvasFrames final : public Frames
{
public:
    explicit CanvasFrames(TavEnv *env) : _env(env) {}
    void afterFrame(QObject *context, std::function<void()> fn) override { _env->afterFrame(context, std::move(fn)); }

private:
    TavEnv *_env;
};
}  // namespace

Frames *Frames::canvas()
{
    // The one default for objects QML makes with no arguments: the environment's frames, looked up once.
    static CanvasFrames frames(TavEnv::instance());
    return &frames;
}
