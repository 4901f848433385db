#pragma once

#include <cstdint>

// The membership questionnaire: title, form, seventeen answers, the answer
// file, the closing picture and the pausing prompt.
enum class AppVariant : uint8_t {
    Viewer,      // inside quibview: reads the closing key and fades out slowly
    StandAlone,  // quib-app: leaves the closing key for DOS
};

// The whole run as the viewer calls it (F6, Alt-F).
void FillOutApplication();
// Steps 2 to 13 of the run, shared with quib-app.
void RunApplicationForm(AppVariant variant);
