#pragma once
// The engine including the web process extension, which is a module of its
// own: the layer check must reject it.
#include "web_extension/request_rules_extension.h"
