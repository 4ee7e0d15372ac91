/*
 * Gives the program's dialogs, strings, commands, controls and icon the numbers that templates and
 * code use to refer to the same item, along with the version text and access to the resource
 * table. The constants are inline, so every file that includes them shares one definition.
 */
#pragma once
// Resource and control ids of the program's dialogs, strings and icon.

#include "platform/DialogTemplate.h"

inline constexpr unsigned IDD_ABOUT = 100;
inline constexpr unsigned IDS_ABOUT = 101;
inline constexpr unsigned IDD_MAIN = 102;
inline constexpr unsigned IDS_SAVE_REPORT = 103;
inline constexpr unsigned IDR_MAINICON = 128;

// Both have their low four bits clear, as Win32 requires of commands added to a system menu.
inline constexpr unsigned IDM_ABOUT = 0x0010;
inline constexpr unsigned IDM_SAVE_REPORT = 0x0020;

// Starts at 3 because Win32 uses 1 and 2 for IDOK and IDCANCEL.
inline constexpr int IDC_SELECT_ALL = 3;
inline constexpr int IDC_DESELECT_ALL = 4;
inline constexpr int IDC_INVERT = 5;
inline constexpr int IDC_ORIGINALS = 1001;
inline constexpr int IDC_BROWSE = 1002;
inline constexpr int IDC_START = 1005;
inline constexpr int IDC_DUPLICATES = 1006;
inline constexpr int IDC_DELETE = 1007;
inline constexpr int IDC_CLEAR = 1008;
inline constexpr int IDC_DIRECTORY = 1009;
inline constexpr int IDC_FILTER = 1010;
inline constexpr int IDC_LBL_ORIGINALS = 1011;
inline constexpr int IDC_LBL_DUPLICATES = 1012;
inline constexpr int IDC_LBL_SETTINGS = 1013;
inline constexpr int IDC_RECURSE = 1014;
inline constexpr int IDC_LBL_PROGRESS = 1015;
inline constexpr int IDC_PROGRESS = 1016;
inline constexpr int IDC_TOTAL_TIME = 1017;
inline constexpr int IDC_TIME_LEFT = 1018;
inline constexpr int IDC_FILES_PROCESSED = 1019;
inline constexpr int IDC_ASSUME_ORIGINAL = 1020;
inline constexpr int IDC_DUPLICATES_FOUND = 1021;

inline constexpr const char* kVersion = "1.0.0.1";

namespace res {
// The table the layer finds the program's resources in.
const ResourceTable& Table();
} // namespace res
