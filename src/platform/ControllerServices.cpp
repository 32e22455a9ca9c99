#include "ControllerServices.h"

#include "MainThreadDispatcher.h"

ControllerServices* appController = nullptr;

void ControllerServices::perform(std::function<void(ControllerServices&)> fn, bool waitUntilDone)
{
    performOnMainThread(
        [fn = std::move(fn)]() {
            if (appController)
                fn(*appController);
        },
        waitUntilDone);
}
