// Reference counting for the engine's objects.
//
// Every engine class except the controller and the package reader derives
// from CRefObject and keeps its three virtual slots (destructor, AddRef,
// Release) first. Objects start with a count of 0: the engine itself deletes
// them directly when done; AddRef and Release serve callers that share one.
#ifndef SETUP_REF_OBJECT_H
#define SETUP_REF_OBJECT_H

#include <stdint.h>

class CRefCountedBase {
public:
    virtual ~CRefCountedBase() {}
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
};

class CRefObject : public CRefCountedBase {
public:
    CRefObject() : m_refCount(0) {}
    virtual ~CRefObject() {}

    // Interlocked; safe from any thread. Both answer the new count.
    virtual int32_t AddRef();
    // Deletes the object through its virtual destructor when the count
    // reaches 0.
    virtual int32_t Release();

protected:
    volatile long m_refCount;

private:
    CRefObject(const CRefObject&);
    CRefObject& operator=(const CRefObject&);
};

#endif
