// What the core asks of the drawing room beyond the public calls of stage/graphics.h: the
// start of a frame, the end of a context, and the text drawn, for a page that shows what its
// canvas is too small to. Internal to stage.
#pragma once

#include <string>

namespace stage::detail {

/// A frame begins, before its update: the bitmap text drawn from here on is the new frame's.
void drawingFrameBegins();
/// Deletes the glyph atlas of the current context, if there is one, before the context goes.
void releaseGlyphAtlas();
/// The bitmap strings that the last frame which drew any drew, one after the other with a
/// newline between.
const std::string& bitmapTextDrawn();

} // namespace stage::detail
