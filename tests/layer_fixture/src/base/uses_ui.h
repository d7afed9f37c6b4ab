#pragma once
// A base header that reaches up into the user interface: the layer check
// must reject it.
#include "ui/window.h"
