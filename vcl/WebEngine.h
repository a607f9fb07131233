#pragma once

// Sets Qt WebEngine up for a program before Qt's application object is made,
// one way for the game, the tools that judge pages as the game shows them, and
// the benchmark's bare engine.

// What the engine needs to start at all, and nothing more.
void PrepareBareWebEngine();
// The engine as the game shows its pages.
void PrepareWebEngine();
// The game's engine for a tool that shows nothing, which also runs where there
// is no screen.
void PrepareWebEngineWithoutScreen();
