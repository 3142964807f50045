/*
 * Maps XML encoding ids to Windows code pages, with CP_ACP for unlisted ids.
 */
#include "setup/script_encoding.h"

UINT EncodingToCodePage(XmlEncodingId id)
{
    switch (id) {
    case XML_ENC_UTF8:
        return CP_UTF8;
    case XML_ENC_GBK:
    case XML_ENC_GB18030:
    case XML_ENC_GB2312:
        return 936;
    default:
        return CP_ACP;
    }
}
