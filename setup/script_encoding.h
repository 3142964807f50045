// The code page of the texts of a setup script, from its declaration.
#ifndef SETUP_SCRIPT_ENCODING_H
#define SETUP_SCRIPT_ENCODING_H

#include <windows.h>

#include "common/base/xml_document.h"

// "utf-8" gives 65001; "gbk", "GB18030" and "gb2312" give 936; anything
// else gives 0 (CP_ACP).
UINT EncodingToCodePage(XmlEncodingId id);

#endif
