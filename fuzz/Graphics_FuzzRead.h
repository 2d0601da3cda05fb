// One fuzz input through each reader that makes textures or device
// programs, on the graphics device of the offscreen video driver: a TrueType
// face added as a run-time font (from its file) and text drawn with it; a
// 3-D model file loaded (from its file) and drawn; a vector sprite's stream
// loaded and every frame drawn; a skeleton's atlas and JSON (from their
// files; the input holds the atlas, a zero byte, then the JSON) loaded,
// every animation posed under every skin and drawn; and a shader's HLSL
// texts (vertex, a zero byte, pixel) compiled into device shaders. Shared by
// the libFuzzer targets and the tests that run them over mutated seeds.
#pragma once

#include "Font/Font_Main.h"
#include "Font/Font_Text.h"
#include "FuzzSupport.h"
#include "Graphics_API/Graphics_Model.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Skeleton/Skeleton_Resource.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace FuzzGraphics {

// The input cut at its first zero byte: the part before and the part after.
inline std::pair<std::string, std::string> SplitAtZero(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, size));
    if (zero == nullptr) return {std::string(text, size), std::string()};
    return {std::string(text, zero), std::string(zero + 1, text + size)};
}

inline void TrueType(const uint8_t* data, size_t size)
{
    if (!FuzzSupport::OpenGraphics()) return;
    FuzzSupport::Quiet quiet;
    Font_Reset(); // FreeType started, no fonts
    FuzzSupport::WriteFile("fuzz.ttf", data, size);
    const int32_t font = Font_AddTrueType("fuzz.ttf", 12, false, false, 32, 0x2FF);
    if (font >= 0) {
        Text_SetFont(font);
        char text[] = "Fuzz 0123 AVAWAy ~\xC3\xA9\xC5\x93\xCB\x86";
        Text_Draw(10, 10, text, -1, 200);
        GraphicsFlush();
        Text_SetFont(-1);
    }
    Font_Reset();
}

inline void Model(const uint8_t* data, size_t size)
{
    if (!FuzzSupport::OpenGraphics()) return;
    FuzzSupport::Quiet quiet;
    const std::string path = FuzzSupport::WriteFile("fuzz.d3d", data, size);
    const int32_t model = Model_Create();
    if (Model_Load(model, path)) {
        Model_Draw(model, 0, 0, 0, -1);
        GraphicsFlush();
    }
    Model_FreeAll();
}

inline void VectorSprite(const uint8_t* data, size_t size)
{
    if (!FuzzSupport::OpenGraphics() || size > UINT32_MAX) return;
    FuzzSupport::Quiet quiet;
    CSprite sprite;
    if (!sprite.LoadVector(data, uint32_t(size), 0, 0)) return;
    sprite.m_type = SPRITE_VECTOR;
    for (int32_t frame = 0; frame < std::min(sprite.m_numFrames, 8); ++frame)
        sprite.DrawStretched(frame, 0, 0, 64, 64, 0xFFFFFF, 1);
    GraphicsFlush();
}

inline void Skeleton(const uint8_t* data, size_t size)
{
    if (!FuzzSupport::OpenGraphics()) return;
    FuzzSupport::Quiet quiet;
    const auto [atlas, json] = SplitAtZero(data, size);
    FuzzSupport::WriteFile("fuzz.atlas", reinterpret_cast<const uint8_t*>(atlas.data()), atlas.size());
    FuzzSupport::WriteFile("fuzz.json", reinterpret_cast<const uint8_t*>(json.data()), json.size());
    SkeletonResource resource;
    if (!resource.LoadFromFiles("fuzz", FuzzSupport::Folder())) return;
    SkeletonAnimation posed(resource.Assets());
    const SkeletonData& skeleton = *resource.Data();
    for (const SkeletonAnimationData& animation : skeleton.animations) {
        posed.SetAnimation(animation.name.c_str(), 0);
        for (const auto& skin : skeleton.skins) {
            posed.SetSkin(skin->name.c_str());
            for (float time : {0.0f, animation.duration / 2, animation.duration, animation.duration * 3 / 2})
                posed.PoseTime(time, 100, 100, 1, 1, 30);
            SkeletonResource::DrawSkeleton(posed, 0xFFFFFF, 1);
            SkeletonResource::DrawBounds(posed, 0xFFFFFF);
        }
    }
    resource.DrawTime(nullptr, nullptr, 0.5f, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    GraphicsFlush();
}

inline void Shader(const uint8_t* data, size_t size)
{
    if (!FuzzSupport::OpenGraphics()) return;
    FuzzSupport::Quiet quiet;
    const auto [vertex, pixel] = SplitAtZero(data, size);
    ::Shader shader;
    shader.name = "fuzz";
    shader.texts[4] = vertex.c_str();
    shader.texts[5] = pixel.c_str();
    Shader_Compile(&shader);
}

} // namespace FuzzGraphics
