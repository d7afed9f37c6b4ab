#pragma once
// The command reaching sideways into the window: the layer check must reject
// it. Its include of the capture below it is allowed.
#include "capture/page.h"
#include "ui/window.h"
