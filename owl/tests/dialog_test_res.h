/* Ids of the test dialog. */
#define IDD_TEST 100
#define IDC_NAME 101
#define IDC_LIST 102
#define IDC_MORE 103
