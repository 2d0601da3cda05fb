// libFuzzer target for what peers send to the runner's sockets: packet
// framing, the connection handshake from both sides and reliable UDP (see
// Network_FuzzRead.h).
#include "Network_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzNetwork::Receive(data, size);
    return 0;
}
