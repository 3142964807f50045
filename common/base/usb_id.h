/* The USB vendor and product id of a device path ("...VID_1234&PID_ABCD..."). */
#ifndef COMMON_BASE_USB_ID_H
#define COMMON_BASE_USB_ID_H

#include <stdint.h>

/* Looks (ASCII case-insensitively, in the first 259 bytes) for "vid_" and
 * four characters, then for "pid_" and four characters after them; each
 * character that is not a hex digit reads as 0. 1 with
 * *value = vendor << 16 | product. 0 when "vid_" and its four characters are
 * missing (value untouched), or when "pid_" and its four are missing (value
 * = the vendor id alone); 0 for a null path or value. */
int ParseUsbVidPid(const char* devicePath, uint32_t* value);

#endif
