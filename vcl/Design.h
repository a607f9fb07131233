#pragma once

#include "TComponent.h"

#include <functional>

class TWinControl;

// Builds a window from its design, a JSON resource: the root control's
// properties, then its components, each with its class, name, properties and
// the components it holds. Events name published handlers, which the binder
// sets. Positions, sizes and font heights are scaled by the ratio of the root
// font's text height on this screen to the design's TextHeight. Every
// component gets Loaded() at the end, the root last.
using EventBinder = std::function<void(TComponent &component, const QString &event, const QString &handler)>;
void ReadDesign(TWinControl &root, const QString &resource, const EventBinder &bind);
