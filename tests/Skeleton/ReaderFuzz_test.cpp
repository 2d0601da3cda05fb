// Skeleton atlas and JSON files over their seed corpus and mutations of it
// (see Fixtures/ReaderFuzz.h), on the offscreen graphics device: each pair
// is loaded from its files, every animation posed under every skin and
// drawn. The libFuzzer target Skeleton runs the same entry. None may crash,
// hang or leak.
#include "Fixtures/ReaderFuzz.h"
#include "Graphics_FuzzRead.h"
#include "Skeleton/SkeletonFixture.h"

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

// A mesh, a region switched by an attachment timeline, scale and shear keys
// with stepped and Bézier curves, an event with a real.
const std::string kMeshJson = R"({
  "skeleton": { "width": 64, "height": 64 },
  "bones": [ { "name": "root" },
             { "name": "tip", "parent": "root", "length": 20, "rotation": 45, "scaleX": 1.5, "shearY": 10 } ],
  "slots": [ { "name": "skin", "bone": "tip", "attachment": "sheet", "color": "ff00ffcc" } ],
  "skins": [ { "name": "default", "attachments": { "skin": {
    "sheet": { "type": "mesh", "path": "body", "uvs": [ 0, 0, 1, 0, 1, 1, 0, 1 ], "triangles": [ 0, 1, 2, 2, 3, 0 ],
               "vertices": [ -10, -10, 10, -10, 10, 10, -10, 10 ], "width": 20, "height": 20 },
    "other": { "path": "arm", "width": 8, "height": 8 } } } } ],
  "events": { "hit": { "float": 0.5 } },
  "animations": { "bend": {
    "bones": { "tip": {
      "scale": [ { "time": 0, "x": 1, "y": 1, "curve": "stepped" }, { "time": 0.5, "x": 2, "y": 0.5 } ],
      "shear": [ { "time": 0, "x": 0, "curve": [ 0.25, 0, 0.75, 1 ] }, { "time": 1, "x": 20 } ] } },
    "slots": { "skin": { "attachment": [ { "time": 0, "name": "sheet" }, { "time": 0.5, "name": "other" },
                                         { "time": 0.8, "name": null } ] } },
    "events": [ { "time": 0.2, "name": "hit", "float": 1.5, "string": "x" } ] } }
})";

std::vector<Bytes> SkeletonSeeds()
{
    std::vector<Bytes> seeds;
    for (const std::string* json : {&SkeletonRig::kJson, &kMeshJson})
        seeds.push_back(ReaderFuzz::BytesOf(SkeletonRig::kAtlas + '\0' + *json));
    return seeds;
}

// Both seeds load, so that mutations start from skeletons that pose.
TEST(SkeletonReaderFuzz, TheSeedsAreSkeletons)
{
    ReaderFuzz::InOwnProcess([] {
        ASSERT_TRUE(FuzzSupport::OpenGraphics());
        for (const Bytes& seed : SkeletonSeeds()) {
            const auto [atlas, json] = FuzzGraphics::SplitAtZero(seed.data(), seed.size());
            FuzzSupport::WriteFile("seed.atlas", reinterpret_cast<const uint8_t*>(atlas.data()), atlas.size());
            FuzzSupport::WriteFile("seed.json", reinterpret_cast<const uint8_t*>(json.data()), json.size());
            SkeletonResource resource;
            ASSERT_TRUE(resource.LoadFromFiles("seed", FuzzSupport::Folder()));
            EXPECT_FALSE(resource.Data()->animations.empty());
        }
    });
}

TEST(SkeletonReaderFuzz, SurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run("Skeleton", FuzzGraphics::Skeleton, SkeletonSeeds, 800);
}

} // namespace ReaderFuzzTests
