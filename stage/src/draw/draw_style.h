// The style and matrix in force now, as the drawers hand them to the renderer (a DrawStyle of
// renderer.h). graphics.cpp keeps them. Internal to stage.
#pragma once

#include "render/renderer.h"

namespace stage::detail {

/// The current style and matrix, valid until either changes.
DrawStyle currentDrawStyle();

} // namespace stage::detail
