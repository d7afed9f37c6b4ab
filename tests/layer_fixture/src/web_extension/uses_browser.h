#pragma once
// The web process extension reaching into the engine: the layer check must
// reject it.
#include "browser/engine.h"
