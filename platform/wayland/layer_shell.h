// The generated layer-shell client header, which names an argument "namespace", as the
// protocol does: a C++ keyword, renamed while the header is read.
#pragma once

// What the generated header includes, read first with the keyword intact.
#include <stddef.h>
#include <stdint.h>
#include <wayland-client.h>

#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
