// What peers send to the runner's sockets, over the seed corpus
// fuzz/corpus/Network and mutations of it (see Fixtures/ReaderFuzz.h):
// framed and unframed streams, the handshake from both sides, datagrams and
// reliable UDP. The libFuzzer target Network runs the same entry. None may
// crash, hang or leak.
#include "Platform/Hash.h"
#include "Fixtures/ReaderFuzz.h"
#include "Network_FuzzRead.h"
#include "Networking/Networking_Reliable.h"

#include <string>

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

// An input: the mode byte, then each segment with its length.
Bytes Input(uint8_t mode, const std::vector<Bytes>& segments)
{
    Bytes input = {mode};
    for (const Bytes& s : segments) {
        input.push_back(uint8_t(s.size()));
        input.push_back(uint8_t(s.size() >> 8));
        input.insert(input.end(), s.begin(), s.end());
    }
    return input;
}

Bytes Words(std::initializer_list<uint32_t> words, const std::string& tail = "")
{
    Bytes bytes(words.size() * 4);
    size_t at = 0;
    for (uint32_t w : words) Network_WriteWord(bytes.data() + 4 * at++, w);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

Bytes Framed(const std::string& payload)
{
    return Words({FRAME_MAGIC, uint32_t(FRAME_HEADER_SIZE), uint32_t(payload.size())}, payload);
}

// A reliable-layer datagram with its checksum.
Bytes Reliable(uint32_t type, uint32_t id, const Bytes& body)
{
    Bytes packet = Words({0, type, id});
    packet.insert(packet.end(), body.begin(), body.end());
    Network_WriteWord(packet.data(), CRC32_Bytes(packet.data() + 4, packet.size() - 4));
    return packet;
}

std::vector<Bytes> NetworkSeeds()
{
    using namespace FuzzNetwork;
    const Bytes hello = Framed("hello");
    const Bytes greeting(HANDSHAKE_GREETING, HANDSHAKE_GREETING + GREETING_SIZE);
    const Bytes answer = Words({ANSWER_WORD_1, ANSWER_WORD_2, uint32_t(ANSWER_SIZE), 0});
    const Bytes confirmation = Words({CONFIRM_WORD_1, CONFIRM_WORD_2, uint32_t(CONFIRMATION_SIZE)});
    const Bytes debugRequest = Words({DEBUG_MAGIC, DEBUG_HEADER_WORD, 16, 1});
    return {
        Input(NETWORK_FUZZ_STREAM, {hello, Bytes(hello.begin(), hello.begin() + 7), Bytes(hello.begin() + 7, hello.end()),
                                    ReaderFuzz::BytesOf("raw bytes"), debugRequest}),
        Input(NETWORK_FUZZ_SERVER, {answer, hello, Framed("")}),
        Input(NETWORK_FUZZ_SERVER, {ReaderFuzz::BytesOf("not the answer")}),
        Input(NETWORK_FUZZ_HANDSHAKE, {greeting, confirmation, hello}),
        Input(NETWORK_FUZZ_DATAGRAMS, {hello, ReaderFuzz::BytesOf("raw")}),
        Input(NETWORK_FUZZ_RELIABLE, {Reliable(RELY_RELIABLE, 0, ReaderFuzz::BytesOf("one")),
                                      Reliable(RELY_RELIABLE, 0, ReaderFuzz::BytesOf("one")),
                                      Reliable(RELY_PLAIN, 9, ReaderFuzz::BytesOf("plain")),
                                      Reliable(RELY_ACKNOWLEDGEMENTS, 1, Words({0, 1})), Bytes(8, 0)}),
    };
}

TEST(NetworkReaderFuzz, PeersBytesSurviveTheCorpusAndMutations)
{
    ReaderFuzz::Run("Network", FuzzNetwork::Receive, NetworkSeeds, 1500);
}

} // namespace ReaderFuzzTests
