/*
 * Moves a callable into a new thread that nothing joins.
 */
#include "StartThread.h"

#include <thread>

void StartThread(std::function<void()> fn)
{
    std::thread(std::move(fn)).detach();
}
