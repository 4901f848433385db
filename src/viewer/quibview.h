#pragma once

// The viewer program: start-up, the main loop and shutdown.
void QuibviewMain();
void InitViewer();
bool DriveExists(char letter);
void RestoreStartDirectory();
void ShowExitScreen();
