#pragma once

#include "TComponent.h"

#include <functional>

class TForm;

// A window's design is a JSON resource: the form's properties, then its
// components, each with its class, name, properties and the components it
// holds. Events name published handlers. Positions, sizes and font heights
// are scaled by the ratio of the form font's text height on this screen to
// the design's TextHeight. Every component gets Loaded() at the end.
void ReadDesign(TForm &form, const QString &resource, const std::function<TNotifyEvent(const QString &)> &handler);
