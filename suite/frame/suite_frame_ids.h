/* What the suite frame loads by number. Every program on the frame provides
 * these resources under these ids (its resource script includes this
 * header); the message is one of velcore's numbered messages. */
#ifndef SUITE_FRAME_IDS_H
#define SUITE_FRAME_IDS_H

#define IDI_PROGRAM 100  /* the program's icon, also its small one */
#define IDA_PROGRAM 120  /* the accelerator table */
#define IDB_PATTERN 150  /* the bitmap the frame's background is tiled with */
#define IDM_PROGRAM 200  /* the main menu */

#define VRM_MSG_NO_MAIN_WINDOW 6017  /* "Could not create main window!" */

#endif
