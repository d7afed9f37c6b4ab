#pragma once
// Including downward is allowed.
#include "base/uses_ui.h"
