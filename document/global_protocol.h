#pragma once
// The channel protocol of one screen of a study: its name, its display channels and the
// acquisition channel map they make. Only what the main frame reads so far.

#include "wintypes.h"

#include <string>

class CChannelDescriptor;

class CGlobalProtocol {
public:
    static constexpr int kChannels = 16;

    CGlobalProtocol() = default;
    virtual ~CGlobalProtocol() = default;
    CGlobalProtocol(const CGlobalProtocol&) = delete;
    CGlobalProtocol& operator=(const CGlobalProtocol&) = delete;

    const std::string& GetProtocolName() const { return m_Name; }
    void SetProtocolName(const std::string& name) { m_Name = name; }

    // Channel i's descriptor, or null (no channels are kept yet).
    CChannelDescriptor* GetChannelDescriptor(int channel) const;
    // Writes the acquisition input of each channel into a 32-byte map.
    void FillChannelMap(BYTE* map) const;

private:
    std::string m_Name;
};
