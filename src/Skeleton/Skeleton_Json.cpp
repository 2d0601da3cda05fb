// The skeleton JSON reader (through json-c): "bones", "slots", "skins" (the
// array form and the older object form), "events" and "animations" with
// their bone, slot and event timelines. Region and mesh attachments are
// matched with their atlas regions here. Every reference (parent bone, slot
// bone, timeline target, event name, atlas region) and every number is
// checked; the first fault ends the read with its reason.
#include "Skeleton/Skeleton_Data.h"

#include <json-c/json.h>

#include <cstring>

namespace {

// Whole and fractional numbers both count. A JSON null reaches json-c callers as a null pointer,
// whose type is json_type_null, so it is no number.
bool IsNumber(json_object* value)
{
    const json_type type = json_object_get_type(value);
    return type == json_type_double || type == json_type_int;
}

// Walks a parsed JSON tree and fills m_data from it. Helpers that return a value, not a bool,
// report a fault through m_error, so an empty *m_error is the sign of success and callers check it
// after using them. The tree stays the property of the caller; names and texts are copied out of
// it.
class JsonReader {
public:
    // `error` must be empty when reading starts, as a text left in it would count as a fault;
    // SkeletonJson_Read clears it. The atlas and the data are held by reference and have to
    // outlive the reader.
    JsonReader(const SkeletonAtlas& atlas, SkeletonData& data, std::string* error)
        : m_atlas(atlas), m_data(data), m_error(error)
    {
    }

    bool Read(json_object* root)
    {
        if (json_object_get_type(root) != json_type_object) return Fail("the skeleton text is not a JSON object");
        // The order matters: slots look up bones, skins look up slots, and animations look up
        // bones, slots and events. The && chain stops at the first part that fails. "skins" is
        // fetched without a type check because it may be an array or an object.
        return ReadBones(Member(root, "bones", json_type_array)) && ReadSlots(Member(root, "slots", json_type_array)) &&
               ReadSkins(json_object_object_get(root, "skins")) &&
               ReadEvents(Member(root, "events", json_type_object)) &&
               ReadAnimations(Member(root, "animations", json_type_object));
    }

private:
    bool Fail(const std::string& reason)
    {
        // Keeps the first reason. If "uvs" has the wrong type, Member records that, and the
        // broader message Mesh adds on the way out is dropped.
        if (m_error->empty()) *m_error = reason;
        return false;
    }

    // A member of the wanted type, or null (a member of another type fails
    // the read).
    json_object* Member(json_object* object, const char* key, json_type type)
    {
        json_object* value = nullptr;
        // A member written as null counts as missing, so it brings no fault.
        if (!json_object_object_get_ex(object, key, &value) || value == nullptr) return nullptr;
        if (json_object_get_type(value) != type) {
            Fail(std::string("\"") + key + "\" has the wrong kind of value");
            return nullptr;
        }
        return value;
    }

    // Gives the fallback both for a missing member and for one of the wrong type; just the second
    // leaves a reason in m_error. Several calls can therefore run in a row with one check after
    // them.
    float Number(json_object* object, const char* key, float fallback)
    {
        json_object* value = nullptr;
        if (!json_object_object_get_ex(object, key, &value) || value == nullptr) return fallback;
        if (!IsNumber(value)) {
            Fail(std::string("\"") + key + "\" is not a number");
            return fallback;
        }
        return float(json_object_get_double(value));
    }

    // Returns a copy, so the text outlives the JSON tree. As with Number, a wrong type gives the
    // fallback and records a fault.
    std::string Text(json_object* object, const char* key, const std::string& fallback)
    {
        json_object* value = Member(object, key, json_type_string);
        return value != nullptr ? json_object_get_string(value) : fallback;
    }

    // "RRGGBBAA" (or "RRGGBB") hexadecimal.
    bool Colour(json_object* object, const char* key, SkeletonColour& colour)
    {
        const std::string text = Text(object, key, "");
        // No text means the colour keeps what the caller put in it, unless Text came back empty
        // because of a fault.
        if (text.empty()) return m_error->empty();
        // With length and digits checked here, std::stoi below always gets two hex digits and
        // can't throw.
        if ((text.size() != 8 && text.size() != 6) || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return Fail("bad colour \"" + text + "\"");
        // Six digits fill three channels and leave alpha alone. "FF800040" gives r = 1, g =
        // 128/255 (about 0.502), b = 0 and a = 64/255 (about 0.251).
        float* channels[4] = {&colour.r, &colour.g, &colour.b, &colour.a};
        for (size_t i = 0; i < text.size() / 2; ++i)
            *channels[i] = float(std::stoi(text.substr(i * 2, 2), nullptr, 16)) / 255.0f;
        return true;
    }

    // A bone's index is its place in the list, and BoneData::parent refers to that place, so the
    // bones must keep their order after reading.
    bool ReadBones(json_object* bones)
    {
        // A null here means either no member or one of the wrong type; the second already has its
        // reason, so both end in false.
        if (bones == nullptr) return m_error->empty() ? Fail("the skeleton has no bones") : false;
        for (size_t i = 0; i < json_object_array_length(bones); ++i) {
            json_object* b = json_object_array_get_idx(bones, i);
            if (json_object_get_type(b) != json_type_object) return Fail("a bone is not an object");
            BoneData bone;
            bone.name = Text(b, "name", "");
            if (bone.name.empty()) return Fail("a bone has no name");
            bone.index = int32_t(m_data.bones.size());
            const std::string parent = Text(b, "parent", "");
            if (!parent.empty()) {
                // Searches the bones read so far, so a parent has to stand before its children.
                // Each parent's index is thus lower than the child's, and a bone can't be its own
                // ancestor.
                const BoneData* p = m_data.FindBone(parent);
                if (p == nullptr) return Fail("Parent bone not found: " + parent);
                bone.parent = p->index;
            }
            bone.length = Number(b, "length", 0);
            bone.x = Number(b, "x", 0);
            bone.y = Number(b, "y", 0);
            bone.rotation = Number(b, "rotation", 0);
            bone.scaleX = Number(b, "scaleX", 1);
            bone.scaleY = Number(b, "scaleY", 1);
            bone.shearX = Number(b, "shearX", 0);
            bone.shearY = Number(b, "shearY", 0);
            // One check covers the Text and Number calls above, before the bone is stored.
            if (!m_error->empty()) return false;
            m_data.bones.push_back(std::move(bone));
        }
        if (m_data.bones.empty()) return Fail("the skeleton has no bones");
        return true;
    }

    bool ReadSlots(json_object* slots)
    {
        if (slots == nullptr) return m_error->empty();
        for (size_t i = 0; i < json_object_array_length(slots); ++i) {
            json_object* s = json_object_array_get_idx(slots, i);
            if (json_object_get_type(s) != json_type_object) return Fail("a slot is not an object");
            SlotData slot;
            slot.name = Text(s, "name", "");
            if (slot.name.empty()) return Fail("a slot has no name");
            slot.index = int32_t(m_data.slots.size());
            const std::string boneName = Text(s, "bone", "");
            // The bone is required. A missing "bone" gives "", which matches nothing because
            // ReadBones refuses unnamed bones.
            const BoneData* bone = m_data.FindBone(boneName);
            if (bone == nullptr) return Fail("Slot bone not found: " + boneName);
            slot.bone = bone->index;
            // Just the name is kept here; skins are read later, so it isn't looked up yet.
            slot.attachment = Text(s, "attachment", "");
            if (!Colour(s, "color", slot.colour)) return false;
            m_data.slots.push_back(std::move(slot));
        }
        return true;
    }

    // Plain x, y pairs when there are exactly two numbers a vertex, else the
    // weighted form.
    bool Vertices(json_object* a, int32_t count, AttachmentVertices& out)
    {
        json_object* list = Member(a, "vertices", json_type_array);
        if (list == nullptr) return Fail("an attachment has no vertices");
        std::vector<float> numbers;
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            json_object* n = json_object_array_get_idx(list, i);
            if (!IsNumber(n)) return Fail("a vertex value is not a number");
            numbers.push_back(float(json_object_get_double(n)));
        }
        out.count = count;
        // The amount of numbers decides the form. A weighted vertex takes at least five (count,
        // bone, x, y, weight), so two per vertex can't be mistaken for it: 8 numbers for 4
        // vertices are plain pairs.
        if (numbers.size() == size_t(count) * 2) {
            out.values = std::move(numbers);
            return true;
        }
        out.weighted = true;
        size_t at = 0;
        for (int32_t v = 0; v < count; ++v) {
            if (at >= numbers.size()) return Fail("weighted vertices end early");
            const int32_t bones = int32_t(numbers[at++]);
            // Checks the room for the vertex's whole set of bones, four numbers each, before any
            // is read. A vertex "2, 0, x, y, w, 3, x, y, w" has at = 1 after its count and needs 1
            // + 8 = 9 numbers.
            if (bones < 1 || at + size_t(bones) * 4 > numbers.size()) return Fail("weighted vertices end early");
            out.bones.push_back(bones);
            for (int32_t k = 0; k < bones; ++k, at += 4) {
                const int32_t bone = int32_t(numbers[at]);
                // Bones are read before skins, so the full list is known and an index outside it
                // is a fault.
                if (bone < 0 || bone >= int32_t(m_data.bones.size())) return Fail("a vertex names a missing bone");
                out.bones.push_back(bone);
                // The bone index goes to out.bones and x, y, weight to out.values. The two-bone
                // vertex above becomes bones {2, 0, 3} and six values, and a reader has to walk
                // both lists in step.
                out.values.insert(out.values.end(), {numbers[at + 1], numbers[at + 2], numbers[at + 3]});
            }
        }
        // Numbers left over mean that the vertex count and the list disagree.
        if (at != numbers.size()) return Fail("weighted vertices do not match the vertex count");
        return true;
    }

    // Looks the region up by the attachment's path, not its name. The result points into the
    // atlas; null means that the reason has been recorded.
    const AtlasRegion* Region(const Attachment& attachment, const char* kind)
    {
        const AtlasRegion* region = m_atlas.FindRegion(attachment.path);
        if (region == nullptr)
            Fail("Region not found in atlas: " + attachment.path + " (" + kind + " attachment: " + attachment.name + ")");
        return region;
    }

    bool Mesh(json_object* a, Attachment& attachment)
    {
        json_object* uvs = Member(a, "uvs", json_type_array);
        json_object* triangles = Member(a, "triangles", json_type_array);
        if (uvs == nullptr || triangles == nullptr) return Fail("mesh \"" + attachment.name + "\" lacks uvs or triangles");
        // The texture coordinates, two per vertex, set the vertex count that the vertex list and
        // the triangles are checked against.
        const int32_t count = int32_t(json_object_array_length(uvs) / 2);
        if (!Vertices(a, count, attachment.vertices)) return false;
        const AtlasRegion* region = Region(attachment, "mesh");
        if (region == nullptr) return false;
        // Points into the atlas's list of pages, so the atlas must outlive the skeleton data and
        // its pages must not be added to or removed afterwards.
        attachment.page = &m_atlas.pages[size_t(region->page)];
        // Coordinates run from 0 to 1 across the region: with u 0.25 and u2 0.75, x = 0.5 lands on
        // 0.5. The corner (0, 0) goes to (u, v) for an upright region and to (u2, v) for a turned
        // one, as in SetRegionUvs.
        for (size_t i = 0; i + 1 < json_object_array_length(uvs); i += 2) {
            const float x = float(json_object_get_double(json_object_array_get_idx(uvs, i)));
            const float y = float(json_object_get_double(json_object_array_get_idx(uvs, i + 1)));
            // Region-relative coordinates onto the page (a turned region has
            // its image's top edge along the page's right side).
            if (region->rotate)
                attachment.meshUvs.insert(attachment.meshUvs.end(), {region->u2 - y * (region->u2 - region->u),
                                                                     region->v + x * (region->v2 - region->v)});
            else
                attachment.meshUvs.insert(attachment.meshUvs.end(), {region->u + x * (region->u2 - region->u),
                                                                     region->v + y * (region->v2 - region->v)});
        }
        for (size_t i = 0; i < json_object_array_length(triangles); ++i) {
            // Read as 64 bits, so a large index is still seen as out of range here and isn't cut
            // down to a valid one first.
            const int64_t index = json_object_get_int64(json_object_array_get_idx(triangles, i));
            if (index < 0 || index >= count) return Fail("mesh \"" + attachment.name + "\" has a triangle index out of range");
            attachment.triangles.push_back(uint16_t(index));
        }
        return true;
    }

    // Null for kinds the runtime does not use (and for faults, with the
    // reason recorded).
    std::unique_ptr<Attachment> ReadAttachment(json_object* a, const std::string& name)
    {
        if (json_object_get_type(a) != json_type_object) {
            Fail("attachment \"" + name + "\" is not an object");
            return nullptr;
        }
        // An attachment without "type" is a region.
        const std::string type = Text(a, "type", "region");
        auto attachment = std::make_unique<Attachment>();
        attachment->name = name;
        // The atlas name is "path" if given, else "name", else the key under which the skin lists
        // the attachment.
        attachment->path = Text(a, "path", Text(a, "name", name));
        if (!Colour(a, "color", attachment->colour)) return nullptr;
        if (type == "region") {
            attachment->kind = AttachmentKind::Region;
            attachment->x = Number(a, "x", 0);
            attachment->y = Number(a, "y", 0);
            attachment->rotation = Number(a, "rotation", 0);
            attachment->scaleX = Number(a, "scaleX", 1);
            attachment->scaleY = Number(a, "scaleY", 1);
            attachment->width = Number(a, "width", 32);
            attachment->height = Number(a, "height", 32);
            const AtlasRegion* region = Region(*attachment, "region");
            // Tells apart nothing here: a missing region and a faulty number in the lines above
            // both end the attachment.
            if (region == nullptr || !m_error->empty()) return nullptr;
            attachment->page = &m_atlas.pages[size_t(region->page)];
            // Uses the placement, scale and size read above, so it has to come after them.
            attachment->UpdateOffset(*region);
            attachment->SetRegionUvs(*region);
            return attachment;
        }
        if (type == "mesh") {
            attachment->kind = AttachmentKind::Mesh;
            return Mesh(a, *attachment) ? std::move(attachment) : nullptr;
        }
        if (type == "boundingbox") {
            attachment->kind = AttachmentKind::BoundingBox;
            // A bounding box has no texture coordinates to count by, so it states its vertex
            // count. Fewer than three points enclose no area.
            const float count = Number(a, "vertexCount", 0);
            if (count < 3 || count > 65535) {
                Fail("bounding box \"" + name + "\" needs at least three vertices");
                return nullptr;
            }
            return Vertices(a, int32_t(count), attachment->vertices) ? std::move(attachment) : nullptr;
        }
        // A kind the reader doesn't know gives null with no reason recorded, and ReadSkin then
        // leaves it out and goes on.
        return nullptr;
    }

    // { slot: { attachment name: attachment } }; a skin without attachments
    // may leave them out.
    bool ReadSkin(const std::string& name, json_object* slots)
    {
        auto skin = std::make_unique<Skin>();
        skin->name = name;
        // With the empty object in place of a missing one, the loop below finds no entries and the
        // skin is still stored under its name.
        if (slots == nullptr) slots = m_empty;
        if (json_object_get_type(slots) != json_type_object) return Fail("skin \"" + name + "\" is not an object");
        json_object_object_foreach(slots, slotName, entries)
        {
            const SlotData* slot = m_data.FindSlot(slotName);
            if (slot == nullptr) return Fail(std::string("Skin slot not found: ") + slotName);
            if (json_object_get_type(entries) != json_type_object) return Fail("skin \"" + name + "\" is damaged");
            json_object_object_foreach(entries, attachmentName, value)
            {
                std::unique_ptr<Attachment> attachment = ReadAttachment(value, attachmentName);
                // Looks at m_error and not at the pointer, because null alone may just mean a kind
                // that isn't used.
                if (!m_error->empty()) return false;
                // The key joins slot index and attachment name, so one name can stand for
                // different attachments in different slots. Skin::Find searches by the same pair.
                if (attachment) skin->attachments[{slot->index, attachmentName}] = std::move(attachment);
            }
        }
        // Taken before the move below, which empties `skin`. The Skin itself stays where it is on
        // the heap, so the pointer holds while the list grows.
        if (name == "default") m_data.defaultSkin = skin.get();
        m_data.skins.push_back(std::move(skin));
        return true;
    }

    bool ReadSkins(json_object* skins)
    {
        // Skins are optional, and defaultSkin then stays null.
        if (skins == nullptr) return true;
        // The array form is a list of { "name", "attachments" } objects, the object form below
        // maps each skin name straight to its slots. Both end in ReadSkin.
        if (json_object_get_type(skins) == json_type_array) {
            for (size_t i = 0; i < json_object_array_length(skins); ++i) {
                json_object* s = json_object_array_get_idx(skins, i);
                if (json_object_get_type(s) != json_type_object) return Fail("a skin is not an object");
                // May be null, which ReadSkin takes as a skin without attachments.
                json_object* attachments = json_object_object_get(s, "attachments");
                const std::string name = Text(s, "name", "");
                if (name.empty()) return Fail("a skin has no name");
                if (!ReadSkin(name, attachments)) return false;
            }
            return true;
        }
        if (json_object_get_type(skins) != json_type_object) return Fail("\"skins\" has the wrong kind of value");
        json_object_object_foreach(skins, name, slots)
        {
            if (!ReadSkin(name, slots)) return false;
        }
        return true;
    }

    // Reads the events' definitions. Their int, float and string values serve as defaults for the
    // event keys in EventTimeline.
    bool ReadEvents(json_object* events)
    {
        if (events == nullptr) return m_error->empty();
        json_object_object_foreach(events, name, e)
        {
            if (json_object_get_type(e) != json_type_object) return Fail(std::string("event \"") + name + "\" is damaged");
            EventData data;
            data.name = name;
            data.intValue = int32_t(Number(e, "int", 0));
            data.floatValue = Number(e, "float", 0);
            data.stringValue = Text(e, "string", "");
            m_data.events.push_back(std::move(data));
        }
        // The faults of the Number and Text calls in the loop are caught here in one go.
        return m_error->empty();
    }

    // The method hides the type of the same name inside this class, hence ::Curve for the struct.
    bool Curve(json_object* key, ::Curve& curve)
    {
        json_object* c = nullptr;
        // A key without a curve keeps the Linear kind it was created with.
        if (!json_object_object_get_ex(key, "curve", &c) || c == nullptr) return true;
        if (json_object_get_type(c) == json_type_string) {
            // A string other than "stepped" leaves the curve linear.
            if (std::strcmp(json_object_get_string(c), "stepped") == 0) curve.kind = ::Curve::Stepped;
            return true;
        }
        curve.kind = ::Curve::Bezier;
        // The array form holds both inner points as x1, y1, x2, y2; values past the fourth are
        // ignored.
        if (json_object_get_type(c) == json_type_array && json_object_array_length(c) >= 4) {
            float* points[4] = {&curve.cx1, &curve.cy1, &curve.cx2, &curve.cy2};
            for (size_t i = 0; i < 4; ++i) {
                json_object* n = json_object_array_get_idx(c, i);
                if (!IsNumber(n)) return Fail("a curve value is not a number");
                *points[i] = float(json_object_get_double(n));
            }
        } else if (IsNumber(c)) {
            // The other form spreads the points over the key: "curve" is x1, and "c2", "c3" and
            // "c4" are y1, x2 and y2. Leaving the last three out gives 0, 1 and 1.
            curve.cx1 = float(json_object_get_double(c));
            curve.cy1 = Number(key, "c2", 0);
            curve.cx2 = Number(key, "c3", 1);
            curve.cy2 = Number(key, "c4", 1);
        } else {
            return Fail("a curve is damaged");
        }
        // With both inner x values in 0..1 the curve's x never runs backwards, which the search in
        // Curve::Apply depends on. The y values are free, so a curve may overshoot its keys.
        if (curve.cx1 < 0 || curve.cx1 > 1 || curve.cx2 < 0 || curve.cx2 > 1) return Fail("a curve leaves its key span");
        return m_error->empty();
    }

    // The keys of one timeline, times in order; `value` reads each key's values.
    template <class ReadValue>
    bool Keys(json_object* keys, Timeline& timeline, SkeletonAnimationData& animation, ReadValue value)
    {
        // An empty list is refused because Timeline::ValuesAt reads the first key's values without
        // asking whether there is one.
        if (json_object_get_type(keys) != json_type_array || json_object_array_length(keys) == 0)
            return Fail("a timeline of \"" + animation.name + "\" has no keys");
        for (size_t i = 0; i < json_object_array_length(keys); ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            if (json_object_get_type(key) != json_type_object) return Fail("a key of \"" + animation.name + "\" is damaged");
            const float time = Number(key, "time", 0);
            // Times may repeat but not fall, since Timeline::KeyAt does a binary search over them.
            // A missing "time" counts as 0.
            if (time < 0 || (!timeline.times.empty() && time < timeline.times.back()))
                return Fail("the keys of \"" + animation.name + "\" are out of time order");
            timeline.times.push_back(time);
            // Time, curve and values are added for every key, even where the kind has no use for
            // them, so one index fits all three lists.
            timeline.curves.emplace_back();
            timeline.values.push_back({0, 0, 0, 0});
            // `value` runs after the new entries are in place: it fills values.back(), and the
            // event reader takes its time from times.back().
            if (!Curve(key, timeline.curves.back()) || !value(key, timeline)) return false;
            // The duration grows to the latest key of any timeline that passes through here. Keys
            // of 0 and 1.5 in one and 2 in another make it 2.
            if (time > animation.duration) animation.duration = time;
        }
        return m_error->empty();
    }

    // Turns each kind of movement under a bone's name into a Timeline of its own, aimed at the
    // bone's index.
    bool BoneTimelines(json_object* bones, SkeletonAnimationData& animation)
    {
        json_object_object_foreach(bones, boneName, timelines)
        {
            const BoneData* bone = m_data.FindBone(boneName);
            if (bone == nullptr) return Fail(std::string("Bone not found: ") + boneName);
            if (json_object_get_type(timelines) != json_type_object) return Fail("an animation's bone is damaged");
            json_object_object_foreach(timelines, kind, keys)
            {
                Timeline timeline;
                timeline.target = bone->index;
                float fallback = 0;
                if (std::strcmp(kind, "rotate") == 0) {
                    timeline.kind = TimelineKind::Rotate;
                } else if (std::strcmp(kind, "translate") == 0) {
                    timeline.kind = TimelineKind::Translate;
                } else if (std::strcmp(kind, "scale") == 0) {
                    timeline.kind = TimelineKind::Scale;
                    // A scale key that leaves out x or y means no scaling, so the default is 1;
                    // for translate and shear it is 0.
                    fallback = 1;
                } else if (std::strcmp(kind, "shear") == 0) {
                    timeline.kind = TimelineKind::Shear;
                } else {
                    // Other kinds are passed over without a look at their keys, so they don't
                    // count towards the duration either.
                    continue;
                }
                const bool rotate = timeline.kind == TimelineKind::Rotate;
                if (!Keys(keys, timeline, animation, [&](json_object* key, Timeline& t) {
                        auto& v = t.values.back();
                        if (rotate) {
                            // The angle stands under "angle" or, failing that, under "value". The
                            // inner call is made in either case, so a "value" that is no number is
                            // a fault even beside a good "angle".
                            v[0] = Number(key, "angle", Number(key, "value", 0));
                        } else {
                            v[0] = Number(key, "x", fallback);
                            v[1] = Number(key, "y", fallback);
                        }
                        // Number can't return a fault itself, so the key reports it here and Keys
                        // stops.
                        return m_error->empty();
                    }))
                    return false;
                animation.timelines.push_back(std::move(timeline));
            }
        }
        return true;
    }

    // Works as BoneTimelines does, with slots as targets and with colour and attachment as the
    // kinds it keeps.
    bool SlotTimelines(json_object* slots, SkeletonAnimationData& animation)
    {
        json_object_object_foreach(slots, slotName, timelines)
        {
            const SlotData* slot = m_data.FindSlot(slotName);
            if (slot == nullptr) return Fail(std::string("Slot not found: ") + slotName);
            if (json_object_get_type(timelines) != json_type_object) return Fail("an animation's slot is damaged");
            json_object_object_foreach(timelines, kind, keys)
            {
                Timeline timeline;
                timeline.target = slot->index;
                bool ok = true;
                if (std::strcmp(kind, "color") == 0 || std::strcmp(kind, "rgba") == 0) {
                    timeline.kind = TimelineKind::Colour;
                    ok = Keys(keys, timeline, animation, [&](json_object* key, Timeline& t) {
                        // Starts as opaque white, so six digits leave alpha at 1.
                        SkeletonColour c;
                        if (!Colour(key, kind, c)) return false;
                        t.values.back() = {c.r, c.g, c.b, c.a};
                        return true;
                    });
                } else if (std::strcmp(kind, "attachment") == 0) {
                    timeline.kind = TimelineKind::Attachment;
                    ok = Keys(keys, timeline, animation, [&](json_object* key, Timeline& t) {
                        json_object* name = nullptr;
                        // A name that is missing or null sets hasName to false. Both lists get an
                        // entry either way, which keeps them in step with the times.
                        const bool has = json_object_object_get_ex(key, "name", &name) && name != nullptr;
                        t.hasName.push_back(has);
                        t.names.push_back(has ? json_object_get_string(name) : "");
                        return true;
                    });
                } else {
                    continue;
                }
                if (!ok) return false;
                animation.timelines.push_back(std::move(timeline));
            }
        }
        return true;
    }

    // An animation has a single list of event keys for the whole skeleton, so `target` keeps its
    // default.
    bool EventTimeline(json_object* keys, SkeletonAnimationData& animation)
    {
        Timeline timeline;
        timeline.kind = TimelineKind::Event;
        if (!Keys(keys, timeline, animation, [&](json_object* key, Timeline& t) {
                const std::string name = Text(key, "name", "");
                const EventData* data = m_data.FindEvent(name);
                // Events are read before animations, so an unknown name here is a real fault and
                // not a matter of order.
                if (data == nullptr) return Fail("Event not found: " + name);
                // The key's own values win over those of the event's definition. `data` points
                // into m_data.events, which must not be changed once animations refer to it.
                SkeletonEvent e{data, t.times.back(), int32_t(Number(key, "int", float(data->intValue))),
                                Number(key, "float", data->floatValue), Text(key, "string", data->stringValue)};
                t.events.push_back(std::move(e));
                return m_error->empty();
            }))
            return false;
        animation.timelines.push_back(std::move(timeline));
        return true;
    }

    bool ReadAnimations(json_object* animations)
    {
        if (animations == nullptr) return m_error->empty();
        json_object_object_foreach(animations, name, a)
        {
            if (json_object_get_type(a) != json_type_object) return Fail(std::string("animation \"") + name + "\" is damaged");
            SkeletonAnimationData animation;
            animation.name = name;
            json_object* bones = Member(a, "bones", json_type_object);
            json_object* slots = Member(a, "slots", json_type_object);
            json_object* events = Member(a, "events", json_type_array);
            // Member gives null for a missing part and for one of the wrong type. Without this
            // check the second would be skipped as if the animation had no such part.
            if (!m_error->empty()) return false;
            if (bones != nullptr && !BoneTimelines(bones, animation)) return false;
            if (slots != nullptr && !SlotTimelines(slots, animation)) return false;
            if (events != nullptr && !EventTimeline(events, animation)) return false;
            // Stored once its timelines have been read without a fault. An animation with none of
            // the three parts is kept too, with a duration of 0.
            m_data.animations.push_back(std::move(animation));
        }
        return true;
    }

    // Read-only here, though attachments keep pointers to its pages after the reader is gone.
    const SkeletonAtlas& m_atlas;
    SkeletonData& m_data;
    std::string* m_error;
    // Belongs to the reader, unlike the tree passed to Read, and is released in the destructor.
    json_object* m_empty = json_object_new_object(); // a skin's missing attachments

public:
    ~JsonReader() { json_object_put(m_empty); }
    // A copy would share m_empty and release it a second time.
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;
};

} // namespace

// Parses the text, makes sure that nothing but filler follows, and has a JsonReader build the
// data. `error` must not be null: it is cleared first and stays empty on success.
std::unique_ptr<SkeletonData> SkeletonJson_Read(const char* text, size_t length, const SkeletonAtlas& atlas,
                                                std::string* error)
{
    error->clear();
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, text, int(length));
    // Status and end position belong to the tokener, so they are fetched before it is freed.
    const json_tokener_error status = json_tokener_get_error(tokener);
    const size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (root == nullptr || status != json_tokener_success) {
        // json-c objects are counted references; each way out of this function after the parse has
        // to give the root back once.
        if (root != nullptr) json_object_put(root);
        *error = std::string("the skeleton text is not JSON: ") +
                 (status == json_tokener_continue ? "it ends early" : json_tokener_error_desc(status));
        return nullptr;
    }
    // The parser stops after the first complete value, so the rest is looked at here. Blanks, line
    // ends and zero bytes may follow, so a length that counts the closing zero does no harm; a
    // second value is refused.
    for (size_t i = end; i < length; ++i) {
        if (text[i] != ' ' && text[i] != '\n' && text[i] != '\r' && text[i] != '\t' && text[i] != '\0') {
            json_object_put(root);
            *error = "the skeleton text goes on after its JSON value";
            return nullptr;
        }
    }
    auto data = std::make_unique<SkeletonData>();
    JsonReader reader(atlas, *data, error);
    const bool ok = reader.Read(root);
    // Released before the result is looked at, so both outcomes free it. The data holds copies and
    // pointers into the atlas, nothing from the tree.
    json_object_put(root);
    // The half-filled data is destroyed on return, and the reason is already in `error`.
    if (!ok) return nullptr;
    return data;
}
