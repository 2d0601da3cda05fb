/*
 * Keeps the table of script-described vertex layouts and turns each layout into a device vertex
 * declaration. A format collects its elements through AddElement, gets an id and a slot from
 * VertexFormat_Register, and can have its declaration built once a device exists. The slots hold
 * shared references, so emptying one destroys the format, and with it the declaration, only when
 * no other holder is left.
 */
#include "Graphics_API/Graphics_VertexFormat.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"

VertexFormatBuilder g_vertexFormatBuilder;

namespace {

struct VertexFormatTable {
    std::vector<VertexFormatRef> entries;
};
VertexFormatTable g_vertexFormats;

// The default case takes type 6 and also numbers outside the enum, for which VertexFormat_TypeSize
// gives a size of 0.
uint8_t DeclarationType(uint32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1: return D3DDECLTYPE_FLOAT1;
    case VERTEX_TYPE_FLOAT2: return D3DDECLTYPE_FLOAT2;
    case VERTEX_TYPE_FLOAT3: return D3DDECLTYPE_FLOAT3;
    case VERTEX_TYPE_FLOAT4: return D3DDECLTYPE_FLOAT4;
    case VERTEX_TYPE_COLOUR: return D3DDECLTYPE_D3DCOLOR;
    default: return D3DDECLTYPE_UBYTE4;
    }
}

// Usages 1..14 as declaration usages. 5 and 6 share one, as do 7 and 8.
constexpr uint8_t kDeclarationUsage[VERTEX_USAGE_LAST + 1] = {
    0, D3DDECLUSAGE_POSITION, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_TEXCOORD,
    D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_TANGENT, D3DDECLUSAGE_TANGENT,
    D3DDECLUSAGE_BINORMAL, D3DDECLUSAGE_TESSFACTOR, D3DDECLUSAGE_POSITIONT, D3DDECLUSAGE_FOG, D3DDECLUSAGE_DEPTH,
    D3DDECLUSAGE_SAMPLE,
};

// The usage index of element i: the earlier elements of its own usage
// number. The second usage of a shared pair (6 beside 5, 8 beside 7) counts
// on after every element of the first, so that the device never meets one
// usage and index twice.
uint8_t UsageIndex(const VertexFormat& format, size_t i)
{
    const uint32_t usage = format.elements[i].usage;
    uint32_t index = 0;
    for (size_t k = 0; k < i; ++k)
        index += format.elements[k].usage == usage;
    // With usages 6, 5, 6 in that order, the first 6 gets 0 + 1 = 1, the 5 gets 0 and the last 6
    // gets 1 + 1 = 2.
    if (usage == 6 || usage == 8)
        for (const VertexFormatElement& e : format.elements)
            index += e.usage == usage - 1;
    return uint8_t(index);
}

} // namespace

uint32_t VertexFormat_TypeSize(uint32_t type)
{
    static const uint32_t kSizes[] = {0, 4, 8, 12, 16, 4, 4};
    return type >= 1 && type <= 6 ? kSizes[type] : 0;
}

VertexFormat::~VertexFormat()
{
    VertexFormat_ReleaseDeclaration(this);
}

uint32_t VertexFormat::AddElement(uint32_t type, uint32_t usage, uint32_t bit)
{
    // The stride before the addition is the new element's offset: a FLOAT3 and then a COLOUR land
    // at 0 and 12, and the calls return 12 and 16.
    elements.push_back({stride, type, usage, bit});
    elementMask |= bit;
    stride += VertexFormat_TypeSize(type);
    return stride;
}

VertexFormat* VertexFormat_Get(int32_t id)
{
    return VertexFormat_GetShared(id).get();
}

VertexFormatRef VertexFormat_GetShared(int32_t id)
{
    // Negative ids and plain vertex sizes stop here; without the test a small number would pass
    // the mask below unchanged and be taken for an index.
    if (id < int32_t(VERTEX_FORMAT_ID_BIT))
        return nullptr;
    const uint32_t index = uint32_t(id) & ~VERTEX_FORMAT_ID_BIT;
    return index < g_vertexFormats.entries.size() ? g_vertexFormats.entries[index] : nullptr;
}

void VertexFormat_Register(VertexFormatRef format)
{
    auto& entries = g_vertexFormats.entries;
    size_t index = 0;
    // Because emptied slots are refilled, the id of a freed format can later name a different one.
    while (index < entries.size() && entries[index])
        ++index;
    if (index == entries.size())
        entries.emplace_back();
    // The id must be set before the move, which leaves this reference null.
    format->id = int32_t(index | VERTEX_FORMAT_ID_BIT);
    entries[index] = std::move(format);
}

void VertexFormat_BuildDeclaration(VertexFormat* format)
{
    HostDevice* device = g_deviceState.device;
    // An existing declaration is kept; after a release the same call builds a new one.
    if (!format || !device || format->declaration)
        return;
    std::vector<HostVertexElement> list;
    for (size_t i = 0; i < format->elements.size(); ++i) {
        const VertexFormatElement& e = format->elements[i];
        // A usage outside 1..14 is declared as a position, which keeps the lookup inside
        // kDeclarationUsage.
        const uint32_t usage = e.usage >= 1 && e.usage <= VERTEX_USAGE_LAST ? e.usage : VERTEX_USAGE_POSITION;
        list.push_back({0, uint16_t(e.offset), DeclarationType(e.type), D3DDECLMETHOD_DEFAULT,
                        kDeclarationUsage[usage], UsageIndex(*format, i)});
    }
    list.push_back(D3DDECL_END);
    if (device->CreateVertexDeclaration(list.data(), &format->declaration) != D3D_OK)
        format->declaration = nullptr;
}

void VertexFormat_ReleaseDeclaration(VertexFormat* format)
{
    if (format && format->declaration) {
        format->declaration->Release();
        format->declaration = nullptr;
    }
}

void VertexFormat_Free(VertexFormat* format)
{
    for (VertexFormatRef& entry : g_vertexFormats.entries)
        if (entry.get() == format)
            entry.reset();
}

void VertexFormat_FreeAll()
{
    // Vertices still waiting in the batch may need these declarations, so they are drawn before
    // the formats go.
    GraphicsFlush();
    // Swapping with an empty vector gives back the table's storage too, which clear() need not do.
    std::vector<VertexFormatRef>().swap(g_vertexFormats.entries);
    g_vertexFormatBuilder = VertexFormatBuilder{};
}

int32_t VertexFormat_TableLength()
{
    return int32_t(g_vertexFormats.entries.size());
}
