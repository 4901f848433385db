#pragma once

// The browser: the list window over the file list, the status line, the
// sliding help, the mask and delete dialogs and the setting toggles.
void Browse();
void DrawStatusBar();
void ShowHelp();
void AskFileMask();
void ConfirmDelete();
