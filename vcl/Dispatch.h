#pragma once

#include "TComponent.h"

#include <exception>
#include <functional>

// Every event handler of the game is called through here. An error that leaves
// a handler ends it where it stands and goes to the error report that the
// application sets while it exists; nothing is ever thrown through Qt's event loop.
void CallHandler(const TNotifyEvent &handler, TComponent *sender);

using THandlerErrorReport = std::function<void(const std::exception &error)>;
void SetHandlerErrorReport(THandlerErrorReport report);
