#pragma once

// The three settings in "\quibview.cfg" at the root of the current drive.

// Shows the notice and writes the default file; false when it could not be
// written (the settings then stay as the caller had them).
bool CreateDefaultConfig();
void ReadConfig();
// Writes the file anew from the three settings. The old file is replaced only
// once the new one is complete, so a full or read-only drive keeps it.
void SaveConfig();
