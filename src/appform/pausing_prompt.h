#pragma once

#include "appform/application.h"

// The animated "Pausing .." tag, until a key is waiting. The key stays in
// the keyboard buffer for the caller.
void PausingPrompt(AppVariant variant);
