// The seam of leaving the application: the exit question and the issue screen's exit ask it; tests count.
#pragma once

class AppExit
{
public:
    virtual ~AppExit() = default;
    // Asks the application to quit (which saves the log and the preferences on the way out).
    virtual void quit() = 0;

    // QCoreApplication::quit.
    static AppExit *application();
};
