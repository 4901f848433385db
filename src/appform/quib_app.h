#pragma once

// quib-app: the questionnaire between saving and restoring the DOS screen,
// then the banner on the row where the cursor stood.
void QuibAppMain();
