/*
 * Turns light settings into calls on the graphics device, doing nothing while there is no device.
 * Colours arrive with red in the low byte and are converted either to floats or to the device's
 * packed order. Defining a light does not switch it on; that is a separate call.
 */
#include "Graphics_API/Graphics_Light.h"

#include "Graphics_API/Graphics_Device.h"

LightState g_lightState;

namespace {

HostColourValue Diffuse(uint32_t colour)
{
    return {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
            float((colour >> 16) & 0xFF) / 255.0f, 0.0f};
}

} // namespace

void Light_DefineAmbient(uint32_t colour)
{
    HostDevice* device = g_deviceState.device;
    if (!device)
        return;
    HostMaterial material{};
    material.diffuse = material.ambient = material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.power = 1.0f;
    device->SetMaterial(material);
    // Swaps red and blue and keeps alpha and green: 0xFF102030 becomes 0xFF302010.
    const uint32_t swapped = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
    device->SetRenderState(D3DRS_AMBIENT, swapped);
}

void Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    HostDevice* device = g_deviceState.device;
    if (!device)
        return;
    HostLight light{};
    light.type = D3DLIGHT_DIRECTIONAL;
    light.diffuse = Diffuse(colour);
    light.direction[0] = dx;
    light.direction[1] = dy;
    light.direction[2] = dz;
    // The mask also maps negative indices into range: -1 becomes 7.
    device->SetLight(uint32_t(index) & 7, light);
}

void Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    HostDevice* device = g_deviceState.device;
    if (!device)
        return;
    HostLight light{};
    light.type = D3DLIGHT_POINT;
    light.diffuse = Diffuse(colour);
    light.position[0] = x;
    light.position[1] = y;
    light.position[2] = z;
    light.range = range;
    light.attenuation0 = 1.0f;
    // Brightness falls as 1 / (1 + distance / range), so it is halved at the full range; the test
    // avoids dividing by zero.
    light.attenuation1 = range > 0.0f ? 1.0f / range : 0.0f;
    device->SetLight(uint32_t(index) & 7, light);
}

void Light_Enable(int32_t index, bool on)
{
    if (HostDevice* device = g_deviceState.device)
        device->LightEnable(uint32_t(index) & 7, on);
}
