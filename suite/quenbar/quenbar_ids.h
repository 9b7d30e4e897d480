/* quenbar's resource and command ids (shared by the resource script and the
 * code); the ids the suite frame loads come from its header. */
#ifndef QUENBAR_IDS_H
#define QUENBAR_IDS_H

#include "suite_frame_ids.h"

#define IDS_CLASS_NAME 4
#define IDS_TITLE 9
#define IDS_IDLE 2029

#define IDB_TOOLBAR 149
#define IDM_LIST_CONTEXT 2050

#define CM_OPEN 510
#define CM_RECENT1 511
#define CM_RECENT4 514
#define CM_CREATE_REPORT 515
#define CM_PRINT_REPORT 516
#define CM_EXIT 517
#define CM_VERSION_PANEL 518
#define CM_IMPORTS 520
#define CM_EXPORTS 521
#define CM_CHECK_LINKS 523
#define CM_KEY_PANEL 524
#define CM_TOOLBAR 525
#define CM_STATUS_BAR 526
#define CM_REFRESH 527
#define CM_LOWER_CASE 531
#define CM_TOOL_TIPS 532
#define CM_SAVE_NOW 533
#define CM_SAVE_ON_EXIT 534
#define CM_LOWER_MODULES 535
#define CM_EXAMINE_MODULE 536
#define CM_HELP_CONTENTS 570
#define CM_HELP_SEARCH 571
#define CM_HELP_ON_HELP 572
#define CM_ABOUT 573
#define CM_HIGHLIGHT_PROBLEMS 574

#endif
