// Hooks between the window and loop (window.cpp, app.cpp) and the renderer (graphics.cpp,
// mesh.cpp, text.cpp). Internal to stage.
#pragma once

namespace stage::detail {

/// A context has just become current and GLEW is initialised: set the renderer's GL
/// defaults and forget any GL objects of an earlier context.
void rendererContextCreated();
/// The context is about to be destroyed: release what the renderer holds in it.
void rendererContextDestroyed();
/// Start of a frame: clear to the background when the automatic background is on, then the
/// default screen view.
void rendererBeginFrame();
/// End of a frame, before the swap: unbalanced style or matrix pushes are reported.
void rendererEndFrame();

} // namespace stage::detail
