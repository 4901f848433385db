#pragma once

// The viewer program: start-up, the main loop and shutdown.
void QuibviewMain();
void InitViewer();
// Selects the entry the command line named, at the top of the list window;
// a name the list does not hold (cut by its limit, hidden) leaves the top.
void SelectStartEntry();
bool DriveExists(char letter);
void RestoreStartDirectory();
void ShowExitScreen();
