// The test rig: a two-bone skeleton (a root with a red 32 × 32 body and a
// 16 × 16 box to collide with, and an arm 50 pixels to its right carrying a
// green 32 × 16 bar from its joint outwards) with three animations: "swing"
// turns the arm from 0 to 90 degrees over one second with an event at half a
// second, "lift" raises the root by 40 pixels over two seconds while the body
// fades to clear, "still" has a single key. The "blue" skin swaps the arm's
// bar for a blue one. Its atlas page is 64 × 32: the body on the left, the
// green and the blue bar stacked on the right.
#pragma once

#include "Platform/Console.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Fixtures/CaptureConsole.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Skeleton/Skeleton_Resource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace SkeletonRig {

inline const std::string kJson = R"({
  "skeleton": { "spine": "3.8.99", "width": 96, "height": 32 },
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "length": 40, "x": 50, "y": 0 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "body" },
    { "name": "arm", "bone": "arm", "attachment": "bar" },
    { "name": "hitbox", "bone": "root", "attachment": "box" },
    { "name": "hat", "bone": "arm" }
  ],
  "skins": [
    { "name": "default", "attachments": {
      "body": { "body": { "width": 32, "height": 32 } },
      "arm": { "bar": { "path": "arm", "x": 16, "width": 32, "height": 16 } },
      "hitbox": { "box": { "type": "boundingbox", "vertexCount": 4, "vertices": [ -8, -8, 8, -8, 8, 8, -8, 8 ] } }
    } },
    { "name": "blue", "attachments": {
      "arm": { "bar": { "path": "arm_blue", "x": 16, "width": 32, "height": 16 } }
    } }
  ],
  "events": { "step": { "int": 1, "string": "left" } },
  "animations": {
    "swing": {
      "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] } },
      "events": [ { "time": 0.5, "name": "step", "int": 7 } ]
    },
    "lift": {
      "bones": { "root": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 2, "x": 0, "y": 40 } ] } },
      "slots": { "body": { "color": [ { "time": 0, "color": "ffffffff" }, { "time": 2, "color": "ffffff00" } ] } }
    },
    "still": {
      "bones": { "arm": { "rotate": [ { "time": 0, "angle": 30 } ] } }
    }
  }
})";

inline const std::string kAtlas = "\nrig.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                                  "body\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n"
                                  "  offset: 0, 0\n  index: -1\n"
                                  "arm\n  rotate: false\n  xy: 32, 0\n  size: 32, 16\n  orig: 32, 16\n"
                                  "  offset: 0, 0\n  index: -1\n"
                                  "arm_blue\n  rotate: false\n  xy: 32, 16\n  size: 32, 16\n  orig: 32, 16\n"
                                  "  offset: 0, 0\n  index: -1\n";

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// The atlas page as PNG bytes.
inline std::vector<uint8_t> PagePng()
{
    std::vector<uint32_t> argb(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) argb[size_t(y * 64 + x)] = x < 32 ? kRed : (y < 16 ? kGreen : kBlue);
    return DataFile::EncodePNG(argb.data(), 64, 32);
}

// The rig's data read straight from its texts, without page textures.
inline std::shared_ptr<SkeletonAssets> ReadAssets(const std::string& json = kJson)
{
    auto assets = std::make_shared<SkeletonAssets>();
    std::string error;
    EXPECT_TRUE(assets->atlas.Read(kAtlas.data(), kAtlas.size(), &error)) << error;
    assets->atlas.ComputeCoordinates();
    assets->data = SkeletonJson_Read(json.data(), json.size(), assets->atlas, &error);
    EXPECT_NE(assets->data, nullptr) << error;
    return assets;
}

// A private folder for the rig's files, removed with its contents.
class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lw_skeleton_XXXXXX").string();
        m_path = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    // "rig.json", "rig.atlas" and the page "rig.png".
    void WriteRig(const std::string& json = kJson, const std::string& atlas = kAtlas) const
    {
        Write("rig.json", json);
        Write("rig.atlas", atlas);
        const std::vector<uint8_t> png = PagePng();
        Write("rig.png", std::string(png.begin(), png.end()));
    }

private:
    std::string m_path;
};

// The runner's console captured for the test's length.
class CapturedRunnerConsole {
public:
    CapturedRunnerConsole() : m_saved(g_runnerConsole) { g_runnerConsole = &console; }
    ~CapturedRunnerConsole() { g_runnerConsole = m_saved; }
    CapturedRunnerConsole(const CapturedRunnerConsole&) = delete;
    CapturedRunnerConsole& operator=(const CapturedRunnerConsole&) = delete;
    CaptureConsole console;

private:
    tagIConsole* m_saved;
};

} // namespace SkeletonRig
