#pragma once

#include <functional>

// Starts fn on a detached thread. Whatever fn touches must be kept alive by what it captures.
void StartThread(std::function<void()> fn);
