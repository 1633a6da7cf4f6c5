// A developer facility: the graphics layer's own diagnostics (OpenGL's debug
// messages among them) routed into the engine's log. The game never calls it.
#pragma once

// Asks in a Yes/No box whether to use the debug output; Yes turns it on for
// devices created afterwards, with every message going to the log's plain
// print as text. True: there is nothing that could fail to be hooked.
bool OXDX_HookDebugRuntime();
