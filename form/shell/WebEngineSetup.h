// The browser engine's set-up, made before the application object exists. The form program makes
// it, and so does the bare view of the start-up benchmark, which shows the same page with the
// same engine.
#pragma once

namespace ostrel {

/// Sets what the engine and Qt read at start-up, each only where the environment does not set it
/// already: no sandbox under the super-user, Qt Quick drawing with its software back end and no
/// OpenGL stack loaded by the X11 platform. OpenGL contexts are shared, should one be used.
void PrepareWebEngine();

/// Keeps Qt's and the browser engine's diagnostics off standard error (the program discards its
/// diagnostic texts) unless `show` is true. Made before the application object exists.
void QuietDiagnostics(bool show);

} // namespace ostrel
