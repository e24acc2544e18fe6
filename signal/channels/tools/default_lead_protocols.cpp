#include "zave/signal/default_lead_protocols.h"

#include "zave/signal/lead_protocols_file.h"

#include <array>

namespace zave::scan {
namespace {

// One channel as the table below lists it.
struct ChannelRow {
    const char* input;   // lead name of the channel protocol's lead table ("" for none)
    const char* label;
    SHORT inputIndex;    // word of the sample frame
    SHORT colorIndex;    // into the channel colour table
    BOOL visible;
    SHORT protocolId;    // -1 limb lead, 0 precordial, 1 orthogonal
};

struct ProtocolRow {
    const char* name;
    SHORT id;
    SHORT speed;  // mm/s
    std::array<ChannelRow, 16> channels;
};

// Every protocol holds all 16 channels; the ones its screen does not show are hidden, so the
// channel dialogs can switch them on.
const ProtocolRow kProtocols[] = {
    {"12 Leads", 0, 25,
     {{{"D1", "D1", 0, 5, TRUE, -1},
       {"D2", "D2", 1, 5, TRUE, -1},
       {"D3", "D3", 2, 5, TRUE, -1},
       {"aVr", "aVr", 3, 1, TRUE, -1},
       {"aVl", "aVl", 4, 1, TRUE, -1},
       {"aVf", "aVf", 5, 1, TRUE, -1},
       {"V1", "V1", 6, 4, TRUE, 0},
       {"V2", "V2", 7, 4, TRUE, 0},
       {"V3", "V3", 8, 4, TRUE, 0},
       {"V4", "V4", 9, 0, TRUE, 0},
       {"V5", "V5", 10, 0, TRUE, 0},
       {"V6", "V6", 11, 0, TRUE, 0},
       {"X", "X", 12, 2, FALSE, 1},
       {"Y", "Y", 13, 2, FALSE, 1},
       {"Z", "Z", 14, 2, FALSE, 1},
       {"", "", 15, 0, FALSE, -1}}}},
    {"X Y Z", 1, 25,
     {{{"X", "X", 12, 2, TRUE, 1},
       {"Y", "Y", 13, 2, TRUE, 1},
       {"Z", "Z", 14, 2, TRUE, 1},
       {"D1", "D1", 0, 5, FALSE, -1},
       {"D2", "D2", 1, 5, FALSE, -1},
       {"D3", "D3", 2, 5, FALSE, -1},
       {"aVr", "aVr", 3, 1, FALSE, -1},
       {"aVl", "aVl", 4, 1, FALSE, -1},
       {"aVf", "aVf", 5, 1, FALSE, -1},
       {"V1", "V1", 6, 4, FALSE, 0},
       {"V2", "V2", 7, 4, FALSE, 0},
       {"V3", "V3", 8, 4, FALSE, 0},
       {"V4", "V4", 9, 0, FALSE, 0},
       {"V5", "V5", 10, 0, FALSE, 0},
       {"V6", "V6", 11, 0, FALSE, 0},
       {"", "", 15, 0, FALSE, -1}}}},
};

}  // namespace

LeadProtocolArray BuildDefaultLeadProtocols()
{
    LeadProtocolArray protocols;
    for (const ProtocolRow& row : kProtocols) {
        auto protocol = std::make_shared<CProtocol>();
        protocol->SetName(row.name);
        protocol->SetId(row.id);
        protocol->SetSpeed(row.speed);
        for (const ChannelRow& channel : row.channels) {
            auto descriptor = std::make_shared<CChannelDescriptor>();
            descriptor->SetInput(channel.input);
            descriptor->SetLabel(channel.label);
            descriptor->SetInputIndex(channel.inputIndex);
            descriptor->SetColorIndex(channel.colorIndex);
            descriptor->SetGain(1.0f);
            descriptor->SetVisible(channel.visible);
            descriptor->SetActive(TRUE);
            descriptor->SetClipped(TRUE);
            descriptor->SetProtocolId(channel.protocolId);
            protocol->AddChannelDescriptor(std::move(descriptor));
        }
        protocols.push_back(std::move(protocol));
    }
    return protocols;
}

std::string DefaultLeadProtocolsBytes() { return StoreLeadProtocols(BuildDefaultLeadProtocols()); }

}  // namespace zave::scan
