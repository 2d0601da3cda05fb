/*
 * Writes objects, rooms and timelines as records reached through offsets: a slot is reserved where
 * the offset belongs and filled in when its target is placed. OffsetTable and RecordList do this
 * for plain lists, while Objt, Room and Tmln do it by hand so that absent entries keep their index
 * with an offset of 0. Objects and timelines share ActionList to tie an event or a moment to its
 * code. The sequence of appends is the file layout, so fields and lists cannot be reordered
 * freely.
 */
#include "DataFile/DataFileWriter_Rooms.h"

namespace DataFile {

namespace {

constexpr int ACTION_RECORD_WORDS = 9; // the reader takes the code index at +32

// A table of offsets to records written afterwards: `count` slots now, each
// filled in when its record is placed.
class OffsetTable {
public:
    // The count and slots are appended on construction, so a table must be declared exactly where
    // it belongs in the stream. A count of 0 leaves a lone zero word.
    OffsetTable(ChunkBuilder& c, size_t count) : m_chunk(c)
    {
        c.U32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) m_slots.push_back(c.LocalSlot());
    }
    // Marks the record of entry i as starting here.
    void Place(size_t i) { m_chunk.SetLocal(m_slots[i], m_chunk.Size()); }

private:
    ChunkBuilder& m_chunk;
    std::vector<size_t> m_slots;
};

// A list of action offsets followed by the actions (only the first is read).
void ActionList(ChunkBuilder& c, bool hasAction, int32_t codeIndex)
{
    OffsetTable actions(c, hasAction ? 1 : 0);
    if (!hasAction) return;
    actions.Place(0);
    // Eight zero words fill bytes 0 to 31, which puts the code index at byte 32 of the record.
    c.Zeros(4 * (ACTION_RECORD_WORDS - 1)).I32(codeIndex);
}

void EventTable(ChunkBuilder& c, const std::vector<EventSpec>& events)
{
    // All twelve type lists are written, empty ones as a zero count. An event whose type lies
    // outside 0 to 11 matches no pass and is not written.
    constexpr int TYPES = 12;
    OffsetTable types(c, TYPES);
    for (int type = 0; type < TYPES; ++type) {
        std::vector<const EventSpec*> ofType;
        for (const EventSpec& e : events)
            if (e.type == type) ofType.push_back(&e);
        types.Place(static_cast<size_t>(type));
        OffsetTable list(c, ofType.size());
        for (size_t i = 0; i < ofType.size(); ++i) {
            list.Place(i);
            c.I32(ofType[i]->sub);
            ActionList(c, ofType[i]->hasAction, ofType[i]->codeIndex);
        }
    }
}

// The body must append one whole record per call, since the next offset is taken from wherever it
// stops. Specs passed here have no absent form; every one gets a record.
template <class Spec, class Body>
void RecordList(ChunkBuilder& c, const std::vector<Spec>& specs, Body body)
{
    OffsetTable table(c, specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        table.Place(i);
        body(specs[i]);
    }
}

void TileRecord(ChunkBuilder& c, const RoomTileSpec& t)
{
    c.I32(t.x).I32(t.y).I32(t.background).I32(t.sourceX).I32(t.sourceY).I32(t.width).I32(t.height);
    c.I32(t.depth).I32(t.id).F32(t.xscale).F32(t.yscale).U32(t.colour);
}

ChunkBuilder& OptionalText(ChunkBuilder& c, const std::string& text)
{
    return text.empty() ? c.NoText() : c.Text(text);
}

// An offset to a record list written later, or 0 for an empty one.
template <class Spec>
size_t ListSlot(ChunkBuilder& c, const std::vector<Spec>& specs)
{
    // SIZE_MAX tells the caller that a literal 0 was written and there is no slot to fill in
    // later.
    if (specs.empty()) {
        c.U32(0);
        return SIZE_MAX;
    }
    return c.LocalSlot();
}

void LayerRecord(ChunkBuilder& c, const RoomLayerSpec& l)
{
    OptionalText(c, l.name).I32(l.id).U32(l.type).I32(l.depth).F32(l.xOffset).F32(l.yOffset).F32(l.hspeed);
    c.F32(l.vspeed).U32(l.visible);
    switch (l.type) {
    case RoomLayerSpec::BACKGROUND:
        c.U32(l.backgroundVisible).U32(l.foreground).I32(l.sprite).U32(l.htiled).U32(l.vtiled).U32(l.stretch);
        c.U32(l.colour).F32(l.imageIndex).F32(l.imageSpeed);
        break;
    case RoomLayerSpec::INSTANCES:
        c.U32(static_cast<uint32_t>(l.instances.size()));
        for (int32_t id : l.instances) c.I32(id);
        break;
    case RoomLayerSpec::ASSETS: {
        // Both offsets must sit side by side before either list. For an empty list the offset is
        // 0, though RecordList still appends its zero count.
        const size_t tiles = ListSlot(c, l.tiles), sprites = ListSlot(c, l.sprites);
        if (tiles != SIZE_MAX) c.SetLocal(tiles, c.Size());
        RecordList(c, l.tiles, [&c](const RoomTileSpec& t) { TileRecord(c, t); });
        if (sprites != SIZE_MAX) c.SetLocal(sprites, c.Size());
        RecordList(c, l.sprites, [&c](const RoomLayerSpriteSpec& s) {
            OptionalText(c, s.name).I32(s.sprite).I32(s.x).I32(s.y).F32(s.xscale).F32(s.yscale).U32(s.colour);
            c.F32(s.imageSpeed).F32(s.imageIndex).F32(s.angle);
        });
        break;
    }
    case RoomLayerSpec::TILEMAP:
        c.I32(l.tileset).I32(l.width).I32(l.height);
        // No cell count is stored, so the caller must supply exactly width × height cells: a 3 by
        // 2 map needs 6.
        for (uint32_t cell : l.cells) c.U32(cell);
        break;
    default: break;
    }
}

} // namespace

void Objt(Writer& writer, const std::vector<ObjectSpec>& objects, uint8_t version)
{
    ChunkBuilder& c = writer.Chunk("OBJT");
    c.U32(static_cast<uint32_t>(objects.size()));
    std::vector<size_t> slots;
    for (const ObjectSpec& o : objects) {
        if (o.present) slots.push_back(c.LocalSlot());
        else c.U32(0);
    }
    // The slots vector holds present objects only, so it needs its own index. For present, absent,
    // present the chunk gets slot 0, a literal 0 and slot 1, and `next` steps over the gap.
    size_t next = 0;
    for (const ObjectSpec& o : objects) {
        if (!o.present) continue;
        c.SetLocal(slots[next++], c.Size());
        c.Text(o.name).I32(o.sprite).U32(o.visible).U32(o.solid).I32(o.depth).U32(o.persistent).I32(o.parent).I32(o.mask);
        // Versions 6 to 8 have the physics fields without friction, awake and kinematic. From 9
        // those three come between the point count and the points, so the count cannot be moved
        // next to its data.
        if (version >= 6) {
            c.U32(o.usesPhysics).U32(o.sensor).I32(o.shape).F32(o.density).F32(o.restitution).I32(o.group);
            c.F32(o.linearDamping).F32(o.angularDamping).U32(static_cast<uint32_t>(o.points.size()));
            if (version >= 9) c.F32(o.friction).U32(o.awake).U32(o.kinematic);
            for (const auto& [x, y] : o.points) c.F32(x).F32(y);
        }
        // No offset leads to the event table; it has to follow the last field or point directly.
        EventTable(c, o.events);
    }
}

void Room(Writer& writer, const std::vector<RoomSpec>& rooms, uint8_t version)
{
    ChunkBuilder& c = writer.Chunk("ROOM");
    c.U32(static_cast<uint32_t>(rooms.size()));
    std::vector<size_t> slots;
    for (const RoomSpec& r : rooms) {
        if (r.present) slots.push_back(c.LocalSlot());
        else c.U32(0);
    }
    size_t next = 0;
    for (const RoomSpec& r : rooms) {
        if (!r.present) continue;
        c.SetLocal(slots[next++], c.Size());
        c.Text(r.name).Text(r.caption).I32(r.width).I32(r.height).I32(r.speed).U32(r.persistent).U32(r.colour);
        // The flags go out as given. Filling in layers does not set the room format in the upper
        // 16 bits; the caller must.
        c.U32(r.drawBackgroundColour).I32(r.creationCode).U32(r.flags);
        // Braced initialisers run left to right, so the slots lie in stream order: backgrounds,
        // views, instances, tiles.
        const size_t lists[] = {c.LocalSlot(), c.LocalSlot(), c.LocalSlot(), c.LocalSlot()};
        if (version >= 6) {
            c.U32(r.usesPhysics).Zeros(16).F32(r.gravityX).F32(r.gravityY).F32(r.pixelsToMetres);
        }
        // This offset comes after the physics fields. Below version 6 no word is written for it
        // and the room's layers are left out; from 6 on, an empty list still writes a 0.
        const size_t layers = version >= 6 ? ListSlot(c, r.layers) : SIZE_MAX;
        c.SetLocal(lists[0], c.Size());
        RecordList(c, r.backgrounds, [&c](const RoomBackgroundSpec& b) {
            c.U32(b.visible).U32(b.foreground).I32(b.index).I32(b.x).I32(b.y).U32(b.tileHorizontal);
            c.U32(b.tileVertical).I32(b.hspeed).I32(b.vspeed).U32(b.stretch);
        });
        c.SetLocal(lists[1], c.Size());
        RecordList(c, r.views, [&c](const RoomViewSpec& v) {
            c.U32(v.visible).I32(v.xview).I32(v.yview).I32(v.wview).I32(v.hview).I32(v.xport).I32(v.yport);
            c.I32(v.wport).I32(v.hport).I32(v.hborder).I32(v.vborder).I32(v.hspeed).I32(v.vspeed).I32(v.object);
        });
        c.SetLocal(lists[2], c.Size());
        RecordList(c, r.instances, [&c](const RoomInstanceSpec& i) {
            c.I32(i.x).I32(i.y).I32(i.object).I32(i.id).I32(i.codeIndex).F32(i.xscale).F32(i.yscale).U32(i.colour);
            c.F32(i.rotation);
        });
        c.SetLocal(lists[3], c.Size());
        RecordList(c, r.tiles, [&c](const RoomTileSpec& t) { TileRecord(c, t); });
        if (layers != SIZE_MAX) {
            c.SetLocal(layers, c.Size());
            RecordList(c, r.layers, [&c](const RoomLayerSpec& l) { LayerRecord(c, l); });
        }
    }
}

void Tmln(Writer& writer, const std::vector<TimelineSpec>& timelines)
{
    ChunkBuilder& c = writer.Chunk("TMLN");
    c.U32(static_cast<uint32_t>(timelines.size()));
    std::vector<size_t> slots;
    for (const TimelineSpec& t : timelines) {
        if (t.present) slots.push_back(c.LocalSlot());
        else c.U32(0);
    }
    size_t next = 0;
    for (const TimelineSpec& t : timelines) {
        if (!t.present) continue;
        c.SetLocal(slots[next++], c.Size());
        c.Text(t.name).U32(static_cast<uint32_t>(t.moments.size()));
        std::vector<size_t> moments;
        // Times and offsets alternate, so the action lists can only start once every pair has been
        // written.
        for (const auto& [time, code] : t.moments) {
            c.I32(time);
            moments.push_back(c.LocalSlot());
        }
        for (size_t i = 0; i < t.moments.size(); ++i) {
            c.SetLocal(moments[i], c.Size());
            ActionList(c, true, t.moments[i].second);
        }
    }
}

} // namespace DataFile
