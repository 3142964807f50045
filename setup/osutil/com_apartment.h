/* COM entered and left around one operation of the calling thread. */
#ifndef SETUP_OSUTIL_COM_APARTMENT_H
#define SETUP_OSUTIL_COM_APARTMENT_H

#include <windows.h>

/* Enters a single-threaded apartment (CoInitialize) for the holder's life.
 * A thread already in the multi-threaded apartment keeps it: COM is usable
 * there too, and the holder then leaves nothing it did not enter. */
class CComApartment {
public:
    CComApartment();
    ~CComApartment();

    /* 1 when COM calls can be made on this thread. */
    int IsReady() const { return m_ready; }
    /* The answer of CoInitialize. */
    HRESULT GetResult() const { return m_result; }

private:
    HRESULT m_result;
    int m_ready;
    int m_entered;
    CComApartment(const CComApartment&);
    CComApartment& operator=(const CComApartment&);
};

#endif
