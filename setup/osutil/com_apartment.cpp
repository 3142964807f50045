#include "setup/osutil/com_apartment.h"

#include <objbase.h>

CComApartment::CComApartment() : m_result(CoInitialize(nullptr)), m_ready(0), m_entered(0)
{
    if (SUCCEEDED(m_result)) {
        /* S_FALSE: already in an apartment; still counted, still left. */
        m_ready = 1;
        m_entered = 1;
    } else if (m_result == RPC_E_CHANGED_MODE) {
        m_ready = 1;
    }
}

CComApartment::~CComApartment()
{
    if (m_entered)
        CoUninitialize();
}
