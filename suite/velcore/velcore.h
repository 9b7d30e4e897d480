/* velcore.dll: the services that velbar, quenbar and ramsbar share. Every
 * function is __stdcall and exported under its decorated name
 * ("_VrmAddCommas@8"); link against velcore's import library. */
#ifndef SUITE_VELCORE_H
#define SUITE_VELCORE_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Programs of the suite: registry key, and open-dialog mode that locates the
 * program. */
#define VRM_PRODUCT_RAMSBAR 6
#define VRM_PRODUCT_QUENBAR 7
#define VRM_PRODUCT_VELBAR 8

/* Open-dialog modes besides the product ids. */
#define VRM_OPEN_MODULE 0
#define VRM_OPEN_FIND_ZIP 4
#define VRM_OPEN_LOAD_LIBRARY 5
/* Save-dialog modes. */
#define VRM_SAVE_ZIP_BACKUP 1
#define VRM_SAVE_BATCH 2
#define VRM_SAVE_REPORT 3

/* VrmGetAllModules flags (bit 0 is accepted and ignored). */
#define VRM_MODULES_RESOLVE_PATH 2
#define VRM_MODULES_QUIET 4
#define VRM_MODULES_OPTIONAL 8

/* Module kinds: also the ids of the kinds' symbol bitmaps and (but for 5104
 * and 5105) of their names in the string table. */
#define VRM_KIND_NE_EXE 5100
#define VRM_KIND_NE_DLL 5101
#define VRM_KIND_PE_EXE 5102
#define VRM_KIND_PE_DLL 5103
#define VRM_KIND_OS2 5104
#define VRM_KIND_LX 5105
#define VRM_KIND_NE_DRV 5106
#define VRM_KIND_PE_DRV 5107
#define VRM_KIND_VBX 5108
#define VRM_KIND_OCX 5109
#define VRM_KIND_FONT 5110
#define VRM_KIND_MISSING 5111
/* What VrmGetExeType gives for an LE file (the message that refuses it). */
#define VRM_EXE_TYPE_LE 20

/* Item data of a dependency row. */
#define VRM_ITEM_KIND_MASK 0x1F
#define VRM_ITEM_LEVEL_MASK 0x1FE0
#define VRM_ITEM_LEVEL_SHIFT 5
#define VRM_ITEM_LAST 0x2000
#define VRM_ITEM_FIRST 0x4000
#define VRM_ITEM_COMPULSORY 0x8000
#define VRM_ITEM_IN_MEMORY 0x20000

/* Resources the programs load with VrmGetInstHandle(). */
#define VRM_BMP_IMPORT_ORDINAL 5016
#define VRM_BMP_IMPORT_NAME 5017
#define VRM_BMP_EXPORT_RESIDENT 5018
#define VRM_BMP_EXPORT_NONRESIDENT 5019
#define VRM_BMP_IN_MEMORY 5021
#define VRM_BMP_COMPULSORY_OPTIONAL 5112
#define VRM_BMP_NOT_IN_MEMORY 5113
#define VRM_BMP_BULLET 5114
#define VRM_BMP_MISSING_FUNCTION 5115
#define VRM_BMP_PATTERN 150
#define VRM_CUR_SPLITTER 105
#define VRM_MENU_VERSION_PANEL 228
#define VRM_MENU_KEY_PANEL 277
#define VRM_CMD_HIDE_VERSION_PANEL 279
#define VRM_CMD_HIDE_KEY_PANEL 280
#define VRM_ICON_VELBAR 100
#define VRM_ICON_RAMSBAR 101
#define VRM_ICON_QUENBAR 102
#define VRM_ICON_SPARE 103

/* The report to print, with the caller's windows. */
typedef struct PrintJob {
  HWND ownerWindow;      /* owner of the print dialog */
  HWND statusBarWindow;  /* receives progress texts in part 0 */
  const char* reportFile;
  const char* documentTitle; /* at most 32 characters */
} PrintJob;

/* What the about box shows. */
typedef struct AboutInfo {
  HWND dialogOwner;
  int iconControlId; /* 100 velbar, 101 ramsbar, 102 quenbar, 103 spare */
  char caption[80];
  char versionLine[80];
} AboutInfo;

/* Services, settings, messages and file dialogs. */
HINSTANCE WINAPI VrmGetInstHandle(void);
int WINAPI VrmInfo(int messageId);
int WINAPI VrmError(int messageId);
int WINAPI VrmDebug(const char* text);
int WINAPI VrmCenterWindow(HWND window);
int WINAPI VrmReadRegEntry(const char* section, const char* valueName, void* buffer, DWORD size,
                           int productId);
LONG WINAPI VrmSaveRegEntry(const char* section, const char* valueName, const void* data,
                            DWORD size, int productId);
int WINAPI VrmOpenFileDlg(HWND owner, char* path, int mode);
int WINAPI VrmSaveFileDlg(HWND owner, char* path, int mode);
int WINAPI VrmGetDOSFileName(const char* path, char* shortPath);
void WINAPI VrmAddCommas(DWORD value, char* text);

/* Module-dependency discovery and module kinds. */
int WINAPI VrmGetAllModules(HWND listBox, const char* path, int flags);
int WINAPI VrmGetFileFromModule(char* name, int byExtension);
int WINAPI VrmFindFileType(const char* path);
int WINAPI VrmGetExeType(const char* path);
int WINAPI VrmFileExist(const char* path);
int WINAPI VrmRemoveConDups(HWND listBox);
int WINAPI VrmRAMGetModuleName(const char* moduleName, char* path);

/* Import readers, optional-module scanner, Visual Basic controls. */
int WINAPI VrmGetCompulsoryModuleNames(HWND listBox, const char* path, int quiet);
int WINAPI VrmGetOptionalModuleNames(HWND listBox, const char* path, int quiet, int shortNames,
                                     int reserved);
int WINAPI VrmDumpVBXs(HWND listBox, const char* path);
/* file: a file handle open for reading; its position is kept. */
int WINAPI VrmGetVBXNames(HWND listBox, HANDLE file, DWORD offset);

/* Version panel, key panel, file date, time and size. */
int WINAPI VrmUpdateVerListbox(HWND listBox, const char* path);
/* value: at least 40 characters; values are cut to 39. */
int WINAPI VrmGetVersionValue(const char* path, const char* key, char* value);
int WINAPI VrmDrawVerListBox(const DRAWITEMSTRUCT* item);
int WINAPI VrmDrawKeyListBox(const DRAWITEMSTRUCT* item);
/* date and time: 16 characters each; attributes: 64. */
int WINAPI VrmGetDateTimeSize(const char* path, char* date, char* time, DWORD* size,
                              char* attributes);

/* Report printing and about box. */
int WINAPI VrmPrintToPrinter(const PrintJob* job);
int WINAPI VrmAboutBox(const AboutInfo* info);

#ifdef __cplusplus
}
#endif

#endif
