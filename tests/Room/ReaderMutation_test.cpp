// The object, room and timeline readers on damaged files: every byte of a
// small game is changed in turn (and random runs of bytes), and each file
// must be read or refused without touching memory outside the file.
#include "Fixtures/GameDataFixture.h"

#include <random>

namespace ReaderMutationTests {

class ReaderMutation : public GameDataFixture {
protected:
    static std::vector<uint8_t> Original()
    {
        DataFile::Writer w = Game();
        DataFile::ObjectSpec parent, child;
        parent.name = "obj_parent";
        parent.events = {{0, 0, 2}, {2, 3, 2}, {4, 1, 2}};
        child.name = "obj_child";
        child.parent = 0;
        child.usesPhysics = true;
        child.points = {{0, 0}, {4, 4}};
        DataFile::Objt(w, {parent, child});
        DataFile::RoomSpec room;
        room.name = "rm";
        room.backgrounds.resize(2);
        room.views.resize(1);
        room.instances = {{1, 2, 1, 100001, 2}, {3, 4, 0, 100002}};
        room.tiles = {{0, 0, 0, 0, 0, 16, 16, 5, 9}};
        DataFile::Room(w, {room});
        DataFile::Tmln(w, {{true, "tl", {{1, 2}, {4, 2}}}});
        w.Strg();
        return w.Build();
    }
    // Loads a damaged copy and, when it was accepted, plays with what it made.
    void Try(std::vector<uint8_t> block)
    {
        TearDown();
        SetUp();
        if (!LoadBlock(std::move(block))) return;
        ObjectLists_Build();
        if (Room_Exists(0)) StartRoom(0);
    }
};

TEST_F(ReaderMutation, EveryByteChanged)
{
    const std::vector<uint8_t> original = Original();
    ASSERT_TRUE(LoadBlock(original));
    for (size_t at = 8; at < original.size(); ++at) {
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x7F), uint8_t(original[at] + 1)}) {
            std::vector<uint8_t> copy = original;
            copy[at] = value;
            Try(std::move(copy));
        }
    }
}

TEST_F(ReaderMutation, RandomRuns)
{
    const std::vector<uint8_t> original = Original();
    std::mt19937 random(2101988);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> copy = original;
        const size_t at = 8 + random() % (copy.size() - 8);
        const size_t length = 1 + random() % 8;
        for (size_t i = at; i < copy.size() && i < at + length; ++i) copy[i] = static_cast<uint8_t>(random());
        Try(std::move(copy));
    }
}

} // namespace ReaderMutationTests
