// The renderer's GL objects in a context: its two programs (their sources, compiled and
// linked for OpenGL 2.1 and OpenGL ES 2 alike) and the stream's two buffers. They are made at
// the first draw in a context and go with it. Internal to stage.
#pragma once

namespace stage::detail {

/// The programs and the stream's buffers of the current context, made at its first draw.
/// False when the context refused a program: nothing is drawn then.
bool ensureObjects();
/// Deletes them while their context is current, and forgets them in any case.
void releaseObjects();

} // namespace stage::detail
