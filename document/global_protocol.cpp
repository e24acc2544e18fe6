#include "global_protocol.h"

CChannelDescriptor* CGlobalProtocol::GetChannelDescriptor(int) const { return nullptr; }

void CGlobalProtocol::FillChannelMap(BYTE*) const {}
