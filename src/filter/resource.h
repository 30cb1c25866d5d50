// The ids and the version that the code shares with the resource script.
#pragma once

#define VELUNDA_VERSION_TEXT "2.5.0.251117"
// The binary form has 16 bits for each field, which the build number exceeds.
#define VELUNDA_VERSION_FIELDS 2, 5, 0, 0

#define IDS_SETTINGS_TITLE 1
#define IDS_ABOUT_TITLE 2

#define IDD_ABOUT 101
#define IDC_WEB_ADDRESS 1
#define IDC_NOTICE 1007
#define IDC_CAPTION 1009
#define IDC_VERSION 1032
#define IDB_LOGO 161

#define IDD_SETTINGS 107
#define IDC_GRID 2
#define IDC_BUFFER_LEVEL 1006
