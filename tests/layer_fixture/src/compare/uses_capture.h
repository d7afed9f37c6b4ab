#pragma once
// The comparison reaching into the capture, beside it: the layer check must
// reject it. Its include of the picture files below it is allowed.
#include "capture/grid.h"
#include "picture/reader.h"
