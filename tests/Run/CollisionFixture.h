// A loop-test game whose objects have sprites made at run time (a plain box,
// a precise disc, a precise diagonal bar), with the collision hooks and the
// sprite services installed as the runner's start-up installs them, and the
// collision index switched on or off.
#pragma once

#include "Option/Option_RunnerOptions.h"
#include "Run/Run_Collision.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"
#include "Variable/BuiltinFixture.h"

#include <cmath>
#include <vector>

class CollisionFixture : public BuiltinFixture {
protected:
    enum SpriteIndex : int32_t { SPR_BOX = 0, SPR_DISC = 1, SPR_BAR = 2 };

    void SetUp() override
    {
        m_instanceHooks = g_instanceHooks;
        m_roomHooks = g_roomHooks;
        BuiltinFixture::SetUp();
        SpriteNameMap::Init();
        Sprite_RegisterModule();
        Collision_InstallHooks();
        MakeSprite(32, 32, 16, 16, false, {});
        MakeSprite(32, 32, 16, 16, true, DiscMask(32));
        MakeSprite(16, 16, 0, 0, true, BarMask(16));
    }

    void TearDown() override
    {
        BuiltinFixture::TearDown();
        Collision_Free();
        Sprite_FreeAll();
        g_instanceHooks = m_instanceHooks;
        g_roomHooks = m_roomHooks;
    }

    static void UseIndex(bool on)
    {
        if (on) g_RunnerOptions.flags |= OPTION_COLLISION_RTREE;
        else g_RunnerOptions.flags &= ~uint32_t(OPTION_COLLISION_RTREE);
    }

    // A frame of w × h with its box the whole frame; precise with a mask.
    static int32_t MakeSprite(int32_t w, int32_t h, int32_t ox, int32_t oy, bool precise, std::vector<uint8_t> mask,
                              int32_t frames = 1)
    {
        const int32_t n = Sprite_AddNew();
        CSprite* s = Sprite_ByIndex(n);
        s->m_width = w;
        s->m_height = h;
        s->m_xOrigin = ox;
        s->m_yOrigin = oy;
        s->m_bbox = SpriteRect{0, 0, w - 1, h - 1};
        s->m_numFrames = frames;
        s->m_precise = precise;
        if (!mask.empty()) {
            s->m_masks.assign(size_t(frames), mask);
            s->m_masksUnpacked = true;
        }
        return n;
    }

    // A filled disc inscribed in a square of side n.
    static std::vector<uint8_t> DiscMask(int32_t n)
    {
        std::vector<uint8_t> mask(size_t(n) * n);
        const float c = float(n) / 2, r = float(n) / 2;
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
                mask[size_t(y) * n + x] = dx * dx + dy * dy <= r * r ? 1 : 0;
            }
        return mask;
    }

    // The diagonal from the top left to the bottom right, two pixels thick.
    static std::vector<uint8_t> BarMask(int32_t n)
    {
        std::vector<uint8_t> mask(size_t(n) * n);
        for (int32_t i = 0; i < n; ++i) {
            mask[size_t(i) * n + i] = 1;
            if (i + 1 < n) mask[size_t(i) * n + i + 1] = 1;
        }
        return mask;
    }

    static DataFile::ObjectSpec ObjectWith(const char* name, int32_t sprite, std::vector<DataFile::EventSpec> events = {},
                                           bool solid = false)
    {
        DataFile::ObjectSpec o = Object(name, std::move(events));
        o.sprite = sprite;
        o.solid = solid;
        return o;
    }

    static CInstance* I(int32_t id) { return InstanceMap::Find(id); }

    InstanceHooks m_instanceHooks{};
    RoomHooks m_roomHooks{};
};
