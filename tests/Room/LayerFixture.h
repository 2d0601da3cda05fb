// A loaded test game with the layer module's hooks installed, and everything
// the layer module keeps put back afterwards.
#pragma once

#include "Fixtures/GameDataFixture.h"

#include "Room/Room_Layers.h"
#include "Code/Code_BuiltinServices.h"

class LayerFixture : public GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        Layer_ResetState();
        Layer_InstallHooks();
    }
    void TearDown() override
    {
        GameDataFixture::TearDown();
        Layer_ResetState();
        g_NewBehaviour = false;
        BuiltinServices& s = g_builtinServices;
        s.layerFindById = nullptr;
        s.layerFindByName = nullptr;
        s.layerId = nullptr;
        s.layerIsManaged = nullptr;
        s.layerInstanceDepthChanged = nullptr;
    }
};
