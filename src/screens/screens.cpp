/*
 * Pairs each generated stream with its length, so that the UncrunchScreen overload for built-in
 * pictures can decode one from a single object. Each entry borrows its pointer and copies no
 * bytes, so the stream has to outlive it. The header's extern declarations give these const
 * objects external linkage; without that include they would be local to this file.
 */
#include "screens/screens.h"

#include "screens/app_closing_screen_data.h"
#include "screens/app_form_screen_data.h"
#include "screens/app_title_screen_data.h"
#include "screens/browser_screen_data.h"
#include "screens/delete_confirm_box_data.h"
#include "screens/exit_screen_data.h"
#include "screens/file_mask_box_data.h"
#include "screens/help_screen_data.h"

// The streams are generated at build time from src/screens/art/*.ans.
const CrunchedScreen ExitScreen       = {kExitScreenStream.data(), kExitScreenLength};
const CrunchedScreen DeleteConfirmBox = {kDeleteConfirmBoxStream.data(), kDeleteConfirmBoxLength};
const CrunchedScreen FileMaskBox      = {kFileMaskBoxStream.data(), kFileMaskBoxLength};
const CrunchedScreen HelpScreen       = {kHelpScreenStream.data(), kHelpScreenLength};
const CrunchedScreen BrowserScreen    = {kBrowserScreenStream.data(), kBrowserScreenLength};
const CrunchedScreen AppTitleScreen   = {kAppTitleScreenStream.data(), kAppTitleScreenLength};
const CrunchedScreen AppFormScreen    = {kAppFormScreenStream.data(), kAppFormScreenLength};
const CrunchedScreen AppClosingScreen = {kAppClosingScreenStream.data(), kAppClosingScreenLength};
