// Ids of the dialog's texts in the string tables of texts.rc, one table per language.
// Windows' resource loader picks the table of the user's display language, and the
// English one for a language that has none. Shared by the C++ code and the resource
// script, so plain defines.
#pragma once

#define IDS_FONT 100       // the dialog's font face
#define IDS_CAPTION 101    // the dialog's title bar
#define IDS_TITLE 102      // the line beside the icon
#define IDS_SUBTITLE 103   // the line below it
#define IDS_MARKERS 104    // the check box
#define IDS_LIMIT_NAME 105 // the limit label before the settings are shown
#define IDS_LIMIT 106      // the limit label, followed by the number
#define IDS_OK 107
#define IDS_CANCEL 108
#define IDS_NOT_SAVED 109  // OK could write the settings nowhere
#define IDS_NO_WINDOW 110  // a window could not be made; %lu is the system's error code
