/*
 * Runs a callback with the application controller on the main thread, looking the controller up
 * there, when the callback's turn comes.
 */
#include "ControllerServices.h"

#include "MainThreadDispatcher.h"

std::atomic<ControllerServices*> appController{nullptr};

void ControllerServices::perform(std::function<void(ControllerServices&)> fn, bool waitUntilDone)
{
    performOnMainThread(
        [fn = std::move(fn)]() {
            if (ControllerServices* controller = appController)
                fn(*controller);
        },
        waitUntilDone);
}
