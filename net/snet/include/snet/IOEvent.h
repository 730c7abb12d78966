#pragma once
#include "snet/KVLibSNetExport.h"

// An object the select loop drives for one socket. Every operation runs on the
// loop thread while it holds its registry lock; the queries run every cycle
// for every registration, so they must be cheap and never block.
//
// Handler results: > 0 handled; 0 nothing done (the cycle counts as idle);
// < 0 handled, and the loop drops the registration (the object itself is not
// touched).
class KVSNET_API CIOEvent {
public:
    virtual bool WantReading() = 0;
    virtual bool WantWriting() = 0;
    // The socket is readable, or has an error condition.
    virtual int OnRead() = 0;
    virtual int OnWrite() = 0;

protected:
    // Owners delete through the concrete class, after removing the object
    // from the loop.
    virtual ~CIOEvent() = default;
};
