/* Resource identifiers of the installer: its main dialog, the dialog's
 * controls and the program icon. */
#ifndef APP_RESOURCE_H
#define APP_RESOURCE_H

#define IDD_SETUP_DIALOG     102
#define IDR_MAINFRAME        128

#define IDC_PICTURE          1000  /* hidden frame: where the logo is painted */
#define IDC_STATUS_TEXT      1001  /* welcome, progress and result text */
#define IDC_BTN_INSTALL      1002
#define IDC_BTN_CANCEL       1003
#define IDC_BTN_UNINSTALL    1004  /* same place as Install */
#define IDC_BTN_FINISH       1005  /* same place as Cancel */
#define IDC_PROGRESS         1008

#endif
