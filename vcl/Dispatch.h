#pragma once

#include "TComponent.h"

// Every event handler of the game is called through here. An error that leaves
// a handler ends it where it stands and goes to the application's error
// report; nothing is ever thrown through Qt's event loop.
void CallHandler(const TNotifyEvent &handler, TComponent *sender);
