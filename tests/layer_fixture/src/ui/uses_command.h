#pragma once
// The window reaching sideways into the command: the layer check must reject
// it.
#include "command/run.h"
