#pragma once
// The picture files reaching up into the engine: the layer check must
// reject it.
#include "browser/engine.h"
