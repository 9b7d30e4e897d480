/* Resource, command and control ids of skeleton, shared by the code and
 * the resource script. */
#ifndef SAMPLES_SKELETON_IDS_H
#define SAMPLES_SKELETON_IDS_H

#define IDI_SKELETON 1
#define IDM_SKELETON 2
#define IDA_SKELETON 3
#define IDD_ABOUT 4

/* Commands; each one's menu help is the string of the same id. */
#define IDM_FILE_NEW 32
#define IDM_FILE_OPEN 33
#define IDM_FILE_SAVE 34
#define IDM_FILE_SAVE_AS 35
#define IDM_FILE_EXIT 36
#define IDM_HELP_TOPICS 37
#define IDM_HELP_ABOUT 38

/* Menu help of the system menu and of the pop-ups, which count from the
 * first one (File) on. */
#define IDS_SYSTEM_MENU 16
#define IDS_FIRST_POPUP 17

/* A tool-bar button's tool tip is the string of its command id plus this. */
#define IDS_TOOLTIP_BASE 128

#define IDC_STATUS_BAR 240
#define IDC_TOOL_BAR 241

#endif
