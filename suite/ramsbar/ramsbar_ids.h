/* ramsbar's resource and command ids (shared by the resource script and the
 * code); the ids the suite frame loads come from its header. */
#ifndef RAMSBAR_IDS_H
#define RAMSBAR_IDS_H

#include "suite_frame_ids.h"

#define IDS_CLASS_NAME 4
#define IDS_TITLE 5
#define IDS_IDLE 291

#define IDB_TOOLBAR 151
#define IDM_LIST_CONTEXT 290

/* Filter dialog. */
#define IDD_FILTER 5005
#define IDC_FILTER 2010
#define IDC_FILTER_HELP 3

/* Memory status dialog: seven read-only fields, Refresh and Help. */
#define IDD_MEMORY_STATUS 5006
#define IDC_MEMORY_LOAD 2011
#define IDC_TOTAL_PHYSICAL 2012
#define IDC_FREE_PHYSICAL 2013
#define IDC_TOTAL_PAGE_FILE 2014
#define IDC_FREE_PAGE_FILE 2015
#define IDC_TOTAL_VIRTUAL 2016
#define IDC_FREE_VIRTUAL 2017
#define IDC_MEMORY_REFRESH 2
#define IDC_MEMORY_HELP 500

#define CM_EXIT 217
#define CM_TOOLBAR 260
#define CM_STATUS_BAR 261
#define CM_HELP_CONTENTS 270
#define CM_HELP_SEARCH 271
#define CM_HELP_ON_HELP 272
#define CM_ABOUT 273
#define CM_LOAD 425
#define CM_UNLOAD 426
#define CM_CREATE_REPORT 427
#define CM_PRINT_REPORT 428
#define CM_VERSION_PANEL 429
#define CM_REFRESH 430
#define CM_SET_FILTERS 431
#define CM_MEMORY_STATUS 432
#define CM_SAVE_ON_EXIT 433
#define CM_KEY_PANEL 434
#define CM_LOWER_CASE 435
#define CM_TOOL_TIPS 436
#define CM_SAVE_NOW 437
#define CM_CHECK_FUNCTIONS 438
#define CM_CHECK_LINKS 440

#endif
