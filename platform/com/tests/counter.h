#pragma once
// The test server's class and interfaces, shared by the server and its clients.

#include "zave/com/interfaces.h"

inline constexpr CLSID CLSID_Counter = zave::com::MakeGuid("5D1B7E42-8C2A-4F0E-9B63-2A7D4C1E9F01");
inline constexpr GUID LIBID_CounterLib = zave::com::MakeGuid("5D1B7E43-8C2A-4F0E-9B63-2A7D4C1E9F01");

// Dual: dispatch ids 1 and 2.
struct ICounter : IDispatch {
    static constexpr IID iid = zave::com::MakeGuid("5D1B7E44-8C2A-4F0E-9B63-2A7D4C1E9F01");
    virtual HRESULT Add(LONG amount) = 0;
    virtual HRESULT GetTotal(LONG* total) = 0;
};

// Outgoing: every Add reports the new total to each connected sink.
struct ICounterEvents : IDispatch {
    static constexpr IID iid = zave::com::MakeGuid("5D1B7E45-8C2A-4F0E-9B63-2A7D4C1E9F01");
    virtual HRESULT Changed(LONG total) = 0;
};
