#pragma once

// A normal run of the game or of a tool prints its own reports and errors
// only. The notices of Qt, the web engine and the sound system (the engine's
// start-up report, the sandbox notice, a missing sound server, the graphics
// back-end) are left out unless TRIMBOLA_DIAGNOSTICS is set; Qt's critical
// and fatal messages and the X platform's warnings (why the display could not
// be opened) still print, and QT_LOGGING_RULES still wins. Call it
// before Qt's application object is made.
void QuietDiagnostics();
