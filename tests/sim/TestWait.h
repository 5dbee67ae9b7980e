#pragma once

#include <functional>

/// Runs the event loop until pred holds or the time is up.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 10000);
