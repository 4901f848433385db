#pragma once

// F5 in the browser: a DOS prompt through the command interpreter named by
// COMSPEC, and back on EXIT.
void DropToDos();
