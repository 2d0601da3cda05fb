/*
 * Keeps a table of models, each a list of drawing calls, and turns them into vertex batches on
 * demand. The functions taking an index look the model up and append records or pass the work on;
 * Model::Draw replays the records while g_models.activeRecorder points at a new batch, then reuses
 * that batch for the same texture. The order of a record's values is a contract between the append
 * functions, IsIntegerField, Replay and the saved files.
 */
#include "Graphics_API/Graphics_Model.h"

#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// activeRecorder is set just while Model::Draw replays records; it borrows a batch that the model
// owns.
ModelState g_models;

namespace {

constexpr int32_t kTableGrowth = 16;
constexpr const char* kFileHeader = "100";

// A reader must use the member that was set, since the union keeps no note of which one it is.
ModelValue Real(float value)
{
    ModelValue v;
    v.real = value;
    return v;
}

ModelValue Integer(int32_t value)
{
    ModelValue v;
    v.integer = value;
    return v;
}

// Which of a kind's values hold integers: the colour of the coloured
// vertices, closed and steps of the cylinder and cone, steps of the ellipsoid.
bool IsIntegerField(int32_t kind, int field)
{
    switch (kind) {
    case MODEL_VERTEX_COLOUR: return field == 3;
    case MODEL_VERTEX_TEXTURE_COLOUR: return field == 5;
    case MODEL_VERTEX_NORMAL_COLOUR: return field == 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return field == 8;
    case MODEL_CYLINDER:
    case MODEL_CONE: return field == 8 || field == 9;
    case MODEL_ELLIPSOID: return field == 8;
    default: return false;
    }
}

// Double holds each float and int32_t exactly. A colour with its top bit set comes out negative:
// 0xFFFFFFFF gives -1.
double FieldValue(const ModelPrimitive& record, int field)
{
    const ModelValue& v = record.values[field];
    return IsIntegerField(record.kind, field) ? double(v.integer) : double(v.real);
}

// Reads lines from a file's bytes: blank lines (and NUL characters) between
// lines are skipped.
class LineReader {
public:
    LineReader(const char* bytes, int64_t size) : m_bytes(bytes), m_size(size) {}

    // The next line, or false at the end.
    bool Next(std::string* line)
    {
        // Skipping a whole run of breaks makes CR LF a single line end.
        while (m_position < m_size && IsBreak(m_bytes[m_position]))
            ++m_position;
        if (m_position >= m_size)
            return false;
        const int64_t start = m_position;
        // The end of the bytes also ends a line, so a last line without a break still counts.
        while (m_position < m_size && !IsBreak(m_bytes[m_position]))
            ++m_position;
        line->assign(m_bytes + start, size_t(m_position - start));
        return true;
    }

private:
    static bool IsBreak(char c) { return c == '\n' || c == '\r' || c == '\0'; }

    const char* m_bytes;
    int64_t m_size;
    int64_t m_position = 0;
};

// A record line: the kind and up to 10 reals (missing ones 0). False when
// not even the kind can be read or the kind is unknown.
bool ParseRecord(const std::string& line, ModelPrimitive* record)
{
    float v[10] = {};
    // Reading stops at the first unreadable field, and text past the tenth value is ignored.
    const int read = std::sscanf(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &record->kind, &v[0], &v[1], &v[2],
                                 &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
    if (read < 1 || record->kind < 0 || record->kind >= MODEL_KIND_COUNT)
        return false;
    // Saved integers carry decimals, such as 12.0000, so they are read as floats and converted.
    // Float is exact up to 16777216, enough for a 24-bit colour. The upper limit is the largest
    // float below 2^31; converting 2^31 itself to int32_t would be undefined.
    for (int field = 0; field < 10; ++field)
        record->values[field] = IsIntegerField(record->kind, field) && std::isfinite(v[field])
                                    ? Integer(int32_t(std::fmax(std::fmin(v[field], 2147483520.0f), -2147483648.0f)))
                                    : Real(v[field]);
    return true;
}

// Turns one record back into its drawing call. Records with their own colour, and begin and end,
// return early and leave tookDrawColour as it was, so they don't hide an earlier record that used
// the draw colour.
void Replay(const ModelPrimitive& r, int64_t texture, bool* tookDrawColour)
{
    auto f = [&](int i) { return r.values[i].real; };
    auto n = [&](int i) { return r.values[i].integer; };
    switch (r.kind) {
    // The primitive kind was stored as a real, so it is rounded back to an integer.
    case MODEL_PRIMITIVE_BEGIN: Draw3D_PrimitiveBegin(int32_t(std::lround(f(0))), texture); return;
    case MODEL_PRIMITIVE_END: Draw3D_PrimitiveEnd(); return;
    case MODEL_VERTEX_COLOUR: Draw3D_VertexColour(f(0), f(1), f(2), uint32_t(n(3)), f(4)); return;
    case MODEL_VERTEX_TEXTURE_COLOUR: Draw3D_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), uint32_t(n(5)), f(6)); return;
    case MODEL_VERTEX_NORMAL_COLOUR:
        Draw3D_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), uint32_t(n(6)), f(7));
        return;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        Draw3D_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), uint32_t(n(8)), f(9));
        return;
    default: break;
    }
    // The rest take the draw colour.
    *tookDrawColour = true;
    switch (r.kind) {
    case MODEL_VERTEX: Draw3D_Vertex(f(0), f(1), f(2)); break;
    case MODEL_VERTEX_TEXTURE: Draw3D_VertexTexture(f(0), f(1), f(2), f(3), f(4)); break;
    case MODEL_VERTEX_NORMAL: Draw3D_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5)); break;
    case MODEL_VERTEX_NORMAL_TEXTURE: Draw3D_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)); break;
    case MODEL_BLOCK: Draw3D_Block(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    case MODEL_CYLINDER:
        Draw3D_Cylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8) != 0, n(9));
        break;
    case MODEL_CONE: Draw3D_Cone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8) != 0, n(9)); break;
    case MODEL_ELLIPSOID: Draw3D_Ellipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8)); break;
    case MODEL_WALL: Draw3D_Wall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    case MODEL_FLOOR: Draw3D_Floor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    default: *tookDrawColour = false; break;
    }
}

// Packs the arguments in order from value 0 up; those not given stay 0. A bad index or a free slot
// drops the call.
template <class... Values>
void Append(int32_t index, int32_t kind, Values... values)
{
    if (Model* model = Model_Get(index))
        model->AddRecord(kind, {values...});
}

} // namespace

void Model::AddRecord(int32_t kind, std::initializer_list<ModelValue> values)
{
    // Capacity doubles from 16, so a model built one call at a time seldom moves its records.
    if (primitives.size() == primitives.capacity())
        primitives.reserve(primitives.empty() ? 16 : primitives.size() * 2);
    ModelPrimitive record;
    record.kind = kind;
    int field = 0;
    // At most 10 values may be passed, the size of the array; the cylinder and cone use all 10.
    for (const ModelValue& value : values)
        record.values[field++] = value;
    primitives.push_back(record);
}

void Model::Clear()
{
    primitives.clear();
    primitives.shrink_to_fit();
    // Buffers go before the batches, as a RecordedList holds its node by plain pointer and its
    // destruction would not release it.
    for (auto& batch : batches)
        Recorder_Release(batch.get());
    batches.clear();
}

bool Model::Save(const std::string& path) const
{
    std::string text = std::string(kFileHeader) + "\n" + std::to_string(primitives.size()) + "\n";
    // The widest finite float takes a space, a sign, 39 digits, the point and 4 decimals, 46
    // characters in all.
    char field[64];
    for (const ModelPrimitive& record : primitives) {
        text += std::to_string(record.kind);
        for (int i = 0; i < 10; ++i) {
            // Just four decimals are kept, so a value of 0.00004 is loaded back as 0.
            std::snprintf(field, sizeof field, " %10.4f", FieldValue(record, i));
            text += field;
        }
        text += "\n";
    }
    return File_WriteWhole(path, text.data(), int64_t(text.size()));
}

bool Model::Load(const std::string& path)
{
    // Cleared before reading, so a missing file also leaves no old records behind.
    Clear();
    int64_t size = 0;
    uint8_t* bytes = File_ReadWhole(path, &size);
    if (!bytes)
        return false;
    LineReader lines(reinterpret_cast<const char*>(bytes), size);
    std::string line;
    bool ok = lines.Next(&line) && line == kFileHeader;
    long count = 0;
    // With no count line, or a count that is negative or unreadable, the load succeeds with an
    // empty model.
    if (ok && lines.Next(&line))
        count = std::strtol(line.c_str(), nullptr, 10);
    // A record line takes at least two bytes, which bounds what a damaged
    // count can reserve.
    if (ok && count > 0)
        primitives.reserve(size_t(std::min<long>(count, long(size / 2))));
    // Fewer record lines than the count is a failure; lines past the count are not read.
    for (long i = 0; ok && i < count; ++i) {
        ModelPrimitive record;
        ok = lines.Next(&line) && ParseRecord(line, &record);
        if (ok)
            primitives.push_back(record);
    }
    // Freed after the last read, since lines points into these bytes without owning them.
    MemoryManager::Free(bytes);
    if (!ok)
        Clear();
    return ok;
}

void Model::Draw(float x, float y, float z, int64_t texture)
{
    // Bit 0 is cleared so that no real colour equals 1, the key for a batch without draw-colour
    // vertices: 0xFFFFFFFF becomes 0xFFFFFFFE.
    const uint32_t drawColour = g_drawState.colour & ~1u;
    RecordedBatch* batch = nullptr;
    // A texture value has at most one batch, as a new one is made just when this search fails. The
    // batch is a snapshot: records added later don't join it until Clear.
    for (auto& recorded : batches)
        if (recorded->texture == texture) {
            batch = recorded.get();
            break;
        }
    if (batch) {
        if (batch->colourKey != 1u && batch->colourKey != drawColour)
            Recorder_Recolour(batch, drawColour);
    } else {
        batches.push_back(std::make_unique<RecordedBatch>());
        batch = batches.back().get();
        batch->colourKey = drawColour;
        batch->texture = texture;
        // Set before the replay so the primitives go to this batch, and reset after it so later
        // drawing does not.
        g_models.activeRecorder = batch;
        bool tookDrawColour = false;
        for (const ModelPrimitive& record : primitives)
            Replay(record, texture, &tookDrawColour);
        if (!tookDrawColour)
            batch->colourKey = 1;
        g_models.activeRecorder = nullptr;
    }
    // The position is applied at draw time, so one batch serves wherever the model is drawn.
    Recorder_Draw(batch, x, y, z);
}

// Null stands for both a bad index and a free slot, so callers need one test. The pointer is
// borrowed and ends with Model_Destroy or Model_FreeAll.
Model* Model_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_models.models.size())
        return nullptr;
    return g_models.models[size_t(index)].get();
}

int32_t Model_Create()
{
    auto& models = g_models.models;
    // The lowest free slot is reused first: after creating 0, 1 and 2 and destroying 1, the next
    // index is 1.
    for (size_t i = 0; i < models.size(); ++i)
        if (!models[i]) {
            models[i] = std::make_unique<Model>();
            return int32_t(i);
        }
    if (models.size() == models.capacity())
        models.reserve(models.size() + kTableGrowth);
    models.push_back(std::make_unique<Model>());
    return int32_t(models.size() - 1);
}

void Model_Destroy(int32_t index)
{
    if (Model* model = Model_Get(index)) {
        // Clear comes first because destroying the model alone would not release its device
        // buffers. The slot stays as null, so other indices keep their meaning.
        model->Clear();
        g_models.models[size_t(index)].reset();
    }
}

void Model_Clear(int32_t index)
{
    if (Model* model = Model_Get(index))
        model->Clear();
}

bool Model_Save(int32_t index, const std::string& path)
{
    const Model* model = Model_Get(index);
    return model && model->Save(path);
}

bool Model_Load(int32_t index, const std::string& path)
{
    Model* model = Model_Get(index);
    return model && model->Load(path);
}

void Model_Draw(int32_t index, float x, float y, float z, int64_t texture)
{
    if (Model* model = Model_Get(index))
        model->Draw(x, y, z, texture);
}

void Model_FreeAll()
{
    for (auto& model : g_models.models)
        if (model)
            model->Clear();
    // A fresh state drops the slots too, so the next index is 0 again.
    g_models = ModelState{};
}

void Model_PrimitiveBegin(int32_t index, int32_t kind)
{
    Append(index, MODEL_PRIMITIVE_BEGIN, Real(float(kind)));
}

void Model_PrimitiveEnd(int32_t index)
{
    Append(index, MODEL_PRIMITIVE_END);
}

void Model_Vertex(int32_t index, float x, float y, float z)
{
    Append(index, MODEL_VERTEX, Real(x), Real(y), Real(z));
}

void Model_VertexColour(int32_t index, float x, float y, float z, uint32_t colour, float alpha)
{
    // The cast keeps the colour's bits and Replay casts them back, so the top bit survives.
    Append(index, MODEL_VERTEX_COLOUR, Real(x), Real(y), Real(z), Integer(int32_t(colour)), Real(alpha));
}

void Model_VertexTexture(int32_t index, float x, float y, float z, float u, float v)
{
    Append(index, MODEL_VERTEX_TEXTURE, Real(x), Real(y), Real(z), Real(u), Real(v));
}

void Model_VertexTextureColour(int32_t index, float x, float y, float z, float u, float v, uint32_t colour,
                               float alpha)
{
    // The colour falls at value 5, after u and v; IsIntegerField and Replay must agree on that
    // place.
    Append(index, MODEL_VERTEX_TEXTURE_COLOUR, Real(x), Real(y), Real(z), Real(u), Real(v), Integer(int32_t(colour)),
           Real(alpha));
}

void Model_VertexNormal(int32_t index, float x, float y, float z, float nx, float ny, float nz)
{
    Append(index, MODEL_VERTEX_NORMAL, Real(x), Real(y), Real(z), Real(nx), Real(ny), Real(nz));
}

void Model_VertexNormalColour(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                              uint32_t colour, float alpha)
{
    Append(index, MODEL_VERTEX_NORMAL_COLOUR, Real(x), Real(y), Real(z), Real(nx), Real(ny), Real(nz),
           Integer(int32_t(colour)), Real(alpha));
}

void Model_VertexNormalTexture(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                               float v)
{
    Append(index, MODEL_VERTEX_NORMAL_TEXTURE, Real(x), Real(y), Real(z), Real(nx), Real(ny), Real(nz), Real(u),
           Real(v));
}

void Model_VertexNormalTextureColour(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                     float u, float v, uint32_t colour, float alpha)
{
    // All ten values are used, so another argument would need a larger ModelPrimitive and a longer
    // file line.
    Append(index, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, Real(x), Real(y), Real(z), Real(nx), Real(ny), Real(nz),
           Real(u), Real(v), Integer(int32_t(colour)), Real(alpha));
}

void Model_Block(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                 float vRepeat)
{
    // No texture is recorded; it comes with Model_Draw, so one model can be drawn with several.
    Append(index, MODEL_BLOCK, Real(x1), Real(y1), Real(z1), Real(x2), Real(y2), Real(z2), Real(hRepeat),
           Real(vRepeat));
}

void Model_Cylinder(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                    float vRepeat, bool closed, int32_t steps)
{
    // closed becomes 1 or 0 at value 8 and steps follows at 9, the places the cone uses too.
    Append(index, MODEL_CYLINDER, Real(x1), Real(y1), Real(z1), Real(x2), Real(y2), Real(z2), Real(hRepeat),
           Real(vRepeat), Integer(closed ? 1 : 0), Integer(steps));
}

void Model_Cone(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                float vRepeat, bool closed, int32_t steps)
{
    Append(index, MODEL_CONE, Real(x1), Real(y1), Real(z1), Real(x2), Real(y2), Real(z2), Real(hRepeat),
           Real(vRepeat), Integer(closed ? 1 : 0), Integer(steps));
}

void Model_Ellipsoid(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                     float vRepeat, int32_t steps)
{
    // There is no closed value here, so steps sits at value 8.
    Append(index, MODEL_ELLIPSOID, Real(x1), Real(y1), Real(z1), Real(x2), Real(y2), Real(z2), Real(hRepeat),
           Real(vRepeat), Integer(steps));
}

void Model_Wall(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                float vRepeat)
{
    Append(index, MODEL_WALL, Real(x1), Real(y1), Real(z1), Real(x2), Real(y2), Real(z2), Real(hRepeat),
           Real(vRepeat));
}

void Model_Floor(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                 float vRepeat)
{
    // The block, wall and floor share this layout and differ just by kind; reordering the values
    // would change how saved files draw.
    Append(index, MODEL_FLOOR, Real(x1), Real(y1), Real(z1), Real(x2), Real(y2), Real(z2), Real(hRepeat),
           Real(vRepeat));
}
