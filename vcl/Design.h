#pragma once

#include "TComponent.h"

#include <functional>

class TForm;

// A window's design is a JSON resource: the form's properties, then its
// components, each with its class, name, properties and the components it
// holds. Events name published handlers, which the binder sets. Positions, sizes and font heights
// are scaled by the ratio of the form font's text height on this screen to
// the design's TextHeight. Every component gets Loaded() at the end.
using EventBinder = std::function<void(TComponent &component, const QString &event, const QString &handler)>;
void ReadDesign(TForm &form, const QString &resource, const EventBinder &bind);
