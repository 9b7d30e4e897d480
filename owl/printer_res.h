/* Resource ids of the class library's printing: the dialog shown while a
   document prints and the texts of print errors. Plain defines only: the
   resource compiler reads this file. */
#ifndef OWL_PRINTER_RES_H
#define OWL_PRINTER_RES_H

#define IDD_ABORTDIALOG 32599
#define IDC_PRINTPAGE 101
#define IDC_PRINTTITLE 102
#define IDC_PRINTDEVICE 103

#define IDS_PRNNOTPRINTED 32590
#define IDS_PRNOUTOFMEMORY 32591
#define IDS_PRNOUTOFDISK 32592
#define IDS_PRNCANCEL 32593
#define IDS_PRNMGRABORT 32594
#define IDS_PRNGENERROR 32595
#define IDS_PRNERRORCAPTION 32596

#endif
