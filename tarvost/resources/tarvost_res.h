/* Resource and command ids of tarvost, shared by the resource script and
   the code. Plain defines only: the resource compiler reads this file. */
#ifndef TARVOST_RES_H
#define TARVOST_RES_H

/* Menu, accelerators, icon, pictures, cursor */
#define IDM_TARVOST 200
#define IDA_TARVOST 200
#define IDI_TARVOST 1001
#define IDB_STARTUP 333
#define IDC_HELPCURSOR 24000

/* The raw-file dialog */
#define IDD_BINARYFILE 22026
#define IDC_BINARYOFFSET 22025
#define IDC_BINARY16BIT 22033

/* Navigation dialogs: Goto Page, Goto Code Location (32 and 16 Bit) */
#define IDD_GOTOPAGE 22009
#define IDC_GOTOPAGE 22016
#define IDD_GOTOLINE 22027
#define IDC_GOTOLINE 22028
#define IDD_GOTONELINE 22030
#define IDC_GOTONEOFFSET 22031
#define IDC_GOTONESEGMENT 22032

/* Hex displays of code and of data */
#define IDD_HEXCODE 22017
#define IDC_HEXCODELIST 22018
#define IDD_HEXDATA 22020
#define IDC_HEXDATALIST 22019
#define IDC_HEXNEXTPAGE 22021
#define IDC_HEXPREVPAGE 22022
#define IDC_HEXNEXTSEGMENT 22080
#define IDC_HEXPREVSEGMENT 22081

/* The about box */
#define IDD_ABOUT 22000
#define IDC_ABOUTVERSION 22001
#define IDC_ABOUTRIGHTS 22002
#define IDC_ABOUTMAKER 22003

/* Print preview: its commands (each button's glyph has the command's id)
   and the page text */
#define CM_PREVIEWPREVIOUS 24500
#define CM_PREVIEWNEXT 24501
#define CM_PREVIEWONEPAGE 24502
#define CM_PREVIEWTWOPAGES 24503
#define IDC_PREVIEWPAGETEXT 24504
#define CM_PREVIEWDONE 24505

/* The reference lists: dialogs, their list boxes and "Cancel Search"
   buttons (the string-data, menu and dialog lists share one button id) */
#define IDD_IMPORTLIST 22010
#define IDD_EXPORTLIST 22011
#define IDD_DATALIST 22012
#define IDD_MENULIST 22051
#define IDD_DIALOGLIST 22052
#define IDC_IMPORTLISTBOX 22013
#define IDC_EXPORTLISTBOX 22014
#define IDC_DATALISTBOX 22015
#define IDC_MENULISTBOX 22052
#define IDC_DIALOGLISTBOX 22053
#define IDC_IMPORTCANCEL 22014
#define IDC_EXPORTCANCEL 22015
#define IDC_LISTCANCEL 22016

/* Commands: each one's hint is the string of the same id */
#define CM_FINDNEXTBUTTON 120
#define IDS_HELPMENU 2000
#define CM_HELPCONTENTS 2001
#define CM_HELPUSING 2002
#define CM_HELPABOUT 2009
#define CM_CONTEXTHELP 2010
#define CM_FILEEXIT 24310
#define CM_FILEOPEN 24332
#define CM_SAVELISTING 24333
#define CM_FILEPRINT 24337
#define CM_FILEPRINTSETUP 24338
#define CM_FILEPRINTPREVIEW 24340
#define CM_FINDTEXT 24351
#define CM_FINDNEXT 24353
#define CM_GOTOCODESTART 24354
#define CM_GOTOENTRYPOINT 24355
#define CM_GOTOPAGE 24356
#define CM_IMPORTS 24357
#define CM_EXPORTS 24358
#define CM_STRINGDATAREFS 24359
#define CM_EXECUTEJUMP 24360
#define CM_EXECUTECALL 24361
#define CM_RETURNFROMCALL 24362
#define CM_HEXCODEDATA 24363
#define CM_HEXDATAOBJECT 24364
#define CM_RETURNFROMJUMP 24370
#define CM_GOTOCODELOCATION 24371
#define CM_SELECTFONT 24380
#define CM_SAVEDEFAULTFONT 24381
#define CM_MEMORYSTATISTICS 24382
#define CM_MENUREFS 24390
#define CM_DIALOGREFS 24391
#define CM_OPENPROJECT 25332

#endif
