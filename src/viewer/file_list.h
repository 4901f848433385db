#pragma once

#include "viewer/viewer_state.h"

#include <cstdint>

// The browser's list: sub-directories, files of the mask, then the drives,
// with SAUCE titles and authors probed lazily for the three visible lines.
void BuildFileList();
void MakeRoomAt(uint8_t k);
void DrawListLines();
void ProbeSauce(FileEntry& e);
