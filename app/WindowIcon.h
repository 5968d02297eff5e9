// The program's window icon: the bitmaps of the rendered swarm.ico (16 to 64 px), embedded at
// build time (cmake/Icon.cmake, ico_to_cpp.cmake) so that the program reads no file for it.
#pragma once

#include "stage/window.h"

#include <vector>

/// The icon's sizes, for stage::WindowSettings::icon.
std::vector<stage::IconImage> windowIcon();
