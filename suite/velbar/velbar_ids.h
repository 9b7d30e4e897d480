/* velbar's resource and command ids (shared by the resource script and the
 * code); the ids the suite frame loads come from its header. */
#ifndef VELBAR_IDS_H
#define VELBAR_IDS_H

#include "suite_frame_ids.h"

#define IDS_CLASS_NAME 4
#define IDS_TITLE 8
#define IDS_IDLE 9

#define IDB_TOOLBAR 149
#define IDM_TREE_CONTEXT 276
#define IDD_RUN_PARAMETERS 5016
#define IDC_PARAMETERS 2029
#define IDC_RUN_HELP 9

#define CM_OPEN 210
#define CM_RECENT1 211
#define CM_RECENT4 214
#define CM_CREATE_REPORT 215
#define CM_PRINT_REPORT 216
#define CM_RUN 217
#define CM_RUN_PARAMETERS 218
#define CM_EXIT 219
#define CM_VERSION_PANEL 230
#define CM_CHECK_MEMORY 231
#define CM_CHECK_FUNCTIONS 232
#define CM_EXPAND_ALL 233
#define CM_EXPAND_LEVEL 234
#define CM_COLLAPSE_ALL 235
#define CM_KEY_PANEL 236
#define CM_TOOLBAR 237
#define CM_STATUS_BAR 238
#define CM_LOWER_CASE 251
#define CM_THICK_LINES 252
#define CM_VIEW_MEMORY 253
#define CM_OPTIONAL 254
#define CM_TOOL_TIPS 255
#define CM_SAVE_ON_EXIT 256
#define CM_SAVE_NOW 257
#define CM_HELP_CONTENTS 270
#define CM_HELP_SEARCH 271
#define CM_HELP_ON_HELP 272
#define CM_ABOUT 273

#endif
