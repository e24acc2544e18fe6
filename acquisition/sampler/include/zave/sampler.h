#pragma once
// The sampler server's class and interfaces (libOrvilo.so), for the program and any client
// compiled apart: they include this header and create the sampler by its class id through the
// object runtime, without linking the server.
//
// The sampler records the acquisition library's frames: a frame is 16 words, one per
// millisecond, stored with 1024 added to every word (readers subtract it). A word index counts
// 16-bit words from the start of the recording: frame f, word w is word index f * 16 + w.

#include "zave/com/interfaces.h"

#include <zave/zanthe.h>

inline constexpr CLSID CLSID_Sampler = zave::com::MakeGuid("B66AA49F-CA7F-11D1-89B1-E6E7B2D7B178");
inline constexpr GUID LIBID_OrviloLib = zave::com::MakeGuid("39243871-CE47-11D1-89BF-C8D9E8CAB378");

inline constexpr char kSamplerProgId[] = "Sampler.Sampler.1";
inline constexpr char kSamplerVersionIndependentProgId[] = "Sampler.Sampler";

// The offset the sampler adds to every stored word.
inline constexpr SHORT kSampleOffset = 1024;

// Sampling control, sample blocks, the QRS signal, the acquisition configuration and saved
// data. Dual; the dispatch ids are given beside each method. Slot order matters to clients
// compiled apart: EcgConfiguration stands before LoadFromSavedData.
struct ISampler : IDispatch {
    static constexpr IID iid = zave::com::MakeGuid("3924387E-CE47-11D1-89BF-C8D9E8CAB378");
    // 1: starts a new recording from frame 0; S_OK when the acquisition library started,
    // S_FALSE when it did not, E_OUTOFMEMORY when the store cannot be allocated.
    virtual HRESULT BeginSampling() = 0;
    // 2: ends the recording; what was recorded stays readable.
    virtual HRESULT EndSampling() = 0;
    // 3: the number of frames recorded.
    virtual HRESULT GetSize(UINT* size) = 0;
    // 4: the stored word at frame * 16 + word; 0 outside the store.
    virtual HRESULT GetSample(UINT frame, SHORT word, SHORT* value) = 0;
    // 5: nValues words from word index `index`; zeros when nothing is recorded or outside the store.
    virtual HRESULT GetRawSampleBlock(UINT index, SHORT* pValues, UINT nValues) = 0;
    // 6: index >= 0: count words from word index `index`, zeros outside the store. index < 0:
    // loads saved data as LoadFromSavedData(values, count) does, count being a byte count.
    virtual HRESULT GetRTBlock(INT index, SHORT* values, UINT count) = 0;
    // 7: passes a detected QRS to the acquisition library.
    virtual HRESULT QRSDetected() = 0;
    // 9: keeps the configuration (it is sent again when the library is restarted) and sends it.
    virtual HRESULT EcgConfiguration(EcgConfig* config) = 0;
    // 8: replaces the recording with data_len bytes of saved frames (already carrying the
    // offset), cut to the store's size, and fires Fire with the number of frames loaded.
    virtual HRESULT LoadFromSavedData(SHORT* data, INT data_len) = 0;
};

// The sampler's events, called on its worker thread (Fire for saved data on the loading
// thread). Dual; dispatch ids 1 to 4 in slot order.
struct IEvent : IDispatch {
    static constexpr IID iid = zave::com::MakeGuid("39243880-CE47-11D1-89BF-C8D9E8CAB378");
    // A block of 50 frames was appended (uTick is its first frame; the frames are readable
    // with GetRTBlock during the call), or saved data was loaded (uTick frames).
    virtual HRESULT Fire(UINT uTick) = 0;
    // The store has no room for the next block; the block was dropped.
    virtual HRESULT EndOfSession() = 0;
    // Never sent by this sampler.
    virtual HRESULT DataLost() = 0;
    // 0: the acquisition library reports no device while sampling is on.
    virtual HRESULT StateChange(INT state) = 0;
};

// A second interface of the same object, for clients that lose the device during a scan:
// sampling starts again on the same recording instead of a new one.
struct ISamplerResume : IUnknown {
    static constexpr IID iid = zave::com::MakeGuid("5B0C2E61-7A3D-4F8E-9C41-2D6E8B1F0A73");
    // Starts the acquisition library again and goes on appending after the frames already
    // recorded; the last configuration is sent again. Answers as BeginSampling does. With
    // nothing recorded yet (or no store) it is BeginSampling.
    virtual HRESULT ResumeSampling() = 0;
};

// A third interface of the same object, for a client that opens a saved recording from its
// files: it reads the frames straight into a block of the sampler's and hands that block over
// with LoadFromSavedData (or GetRTBlock with a negative index), which then takes the block as
// the recording instead of copying it. One client thread at a time.
struct ISamplerLoad : IUnknown {
    static constexpr IID iid = zave::com::MakeGuid("022C0A70-5EEE-4BC0-A803-F2C1FC756D8F");
    // *block: `bytes` writable bytes apart from the recording, zero until written, or null with
    // E_OUTOFMEMORY. The block is the caller's to fill until it is handed over (data = the
    // block, data_len at most `bytes`), until the next PrepareSavedData (which replaces it; 0
    // bytes only gives it back) or until the sampler is released. A handover cuts the data to
    // the store's capacity as any load does; data that is not the block is copied as before.
    virtual HRESULT PrepareSavedData(UINT bytes, SHORT** block) = 0;
};

inline constexpr IID IID_ISampler = ISampler::iid;
inline constexpr IID IID_IEvent = IEvent::iid;

enum SamplerDispatchId : DISPID {
    DISPID_BeginSampling = 1,
    DISPID_EndSampling = 2,
    DISPID_GetSize = 3,
    DISPID_GetSample = 4,
    DISPID_GetRawSampleBlock = 5,
    DISPID_GetRTBlock = 6,
    DISPID_QRSDetected = 7,
    DISPID_LoadFromSavedData = 8,
    DISPID_EcgConfiguration = 9,
};

enum EventDispatchId : DISPID {
    DISPID_Fire = 1,
    DISPID_EndOfSession = 2,
    DISPID_DataLost = 3,
    DISPID_StateChange = 4,
};
