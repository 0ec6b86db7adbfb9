// How often the X server's monitors show a new picture.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

// The display's frame time: the slowest monitor's, from its RandR mode where the server
// gives one, else 1/60 s.
int64_t DisplayFrameNanoseconds(Display *D, Window Root);
