// The layer built-ins: target room and forced depth, layers, instances on
// layers, elements of any kind, and the background, sprite and tile elements
// with a setter and a getter per field. Each presets its result (-1 unless
// said otherwise) and changes it only on success.
#include "Function/Function_Layers.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Function/Function_Graphics.h"
#include "Function/Function_LayerFields.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_StepQueues.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"

#include <cmath>
#include <strings.h>
#include <string>
#include <vector>

namespace {

using namespace LayerFields;

// A count test with the routine's own wording.
bool CountIs(int argc, int expected, const char* words)
{
    // The count is tested before the caller reads its arguments, since args holds only argc
    // values.
    if (argc == expected) return true;
    // The words start with the brackets, because the name of the running built-in goes in front:
    // layer_get_all with an argument reports "layer_get_all() - doesn't take any arguments".
    Report(RoutineName() + words);
    return false;
}

// Replaces the preset -1 with an array of the values in their order. An empty list is passed on as
// a count of 0, and data() may then be null.
void SetArray(RValue& result, const std::vector<double>& values)
{
    Graphics_MakeArrayResult(result, int32_t(values.size()), values.data());
}

// The null test matters when no room is running: both pointers would then be null and would
// compare as equal.
bool IsCurrent(const RoomObject* room)
{
    return room != nullptr && room == g_currentRoom.room;
}

// Finds an element by the id in argument 0 anywhere in the target room, with no layer needed. The
// cast is valid only because kind says which derived record the element is, so the kind test has
// to come first. An id of another kind gives null, and the field routines then leave -1.
template <class Record, uint32_t kind>
Record* ElementOfKind(RValue* args)
{
    LayerElement* e = Layer_FindElement(LayerBuiltin_Room(), GetArgInt32(args, 0));
    return e != nullptr && e->kind == kind ? static_cast<Record*>(e) : nullptr;
}

// A background's fields sit in a separate record behind the element, so this goes one step further
// than the sprite and tile finders. It gives null both for an element of the wrong kind and for a
// background without that record.
LayerBackground* BackgroundData(RValue* args)
{
    BackgroundElement* e = ElementOfKind<BackgroundElement, ELEMENT_BACKGROUND>(args);
    return e != nullptr ? e->data : nullptr;
}
// Named constants, so that the table can pass the finders as the find argument of SetField and
// GetField.
constexpr auto SpriteOf = ElementOfKind<SpriteElement, ELEMENT_SPRITE>;
constexpr auto TileOf = ElementOfKind<TileElement, ELEMENT_TILE>;

// The finder for routines whose argument 0 is a layer, given by name or by id. The room is tested
// before the argument is looked up in it.
Layer* LayerOf(RValue* args)
{
    RoomObject* room = LayerBuiltin_Room();
    return room != nullptr ? LayerBuiltin_LayerArg(room, args, 0) : nullptr;
}

// Comes from SetField, so the result is -1 whether or not the layer was found; a script learns of
// success only by reading the field back.
template <auto member, In in>
constexpr TRoutine SetLayerField = SetField<LayerOf, member, in>;

// A getter of the layer that answers `missing` for an unknown layer.
template <auto member, int missing>
BUILTIN_ROUTINE(GetLayerField)
{
    // A wrong count answers the same value as an unknown layer. The table picks 0 for offsets and
    // speeds and -1 for the scripts and the shader.
    ValueSetReal(result, missing);
    if (!LayerBuiltin_Count(argc, 1)) return;
    if (Layer* layer = LayerOf(args)) ValueSetReal(result, double(layer->*member));
}

// ---------------------------------------------------------------------------
// Target room and forced depth (no count tests except the forced depth's).

BUILTIN_ROUTINE(F_LayerSetTargetRoom) { g_layers.targetRoom = GetArgInt32(args, 0); }
// Answers the stored number itself, so -1 means no target is set. A number that matches no room is
// still answered here, although LayerBuiltin_Room then uses the current room.
BUILTIN_ROUTINE(F_LayerGetTargetRoom) { ValueSetReal(result, g_layers.targetRoom); }
// -1 is the value LayerBuiltin_Room tests for, so from here on the layer routines work on the
// current room again.
BUILTIN_ROUTINE(F_LayerResetTargetRoom) { g_layers.targetRoom = -1; }
BUILTIN_ROUTINE(F_LayerIsDrawDepthForced) { ValueSetReal(result, g_layers.forceDrawDepth ? 1 : 0); }
// Answers the last stored depth even while forcing is off; layer_is_draw_depth_forced tells
// whether it is in use.
BUILTIN_ROUTINE(F_LayerGetForcedDepth) { ValueSetReal(result, g_layers.forcedDepth); }

// Flag and depth are stored together, so a call that turns forcing off also replaces the depth. A
// wrong count changes neither.
BUILTIN_ROUTINE(F_LayerForceDrawDepth)
{
    if (!CountIs(argc, 2, "() - takes two parameters")) return;
    g_layers.forceDrawDepth = GetArgBool(args, 0);
    g_layers.forcedDepth = GetArgInt32(args, 1);
}

// ---------------------------------------------------------------------------
// Layers.

BUILTIN_ROUTINE(F_LayerGetId)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    const char* name = GetArgString(args, 0);
    // A null name skips the lookup and leaves -1, the same answer as for a name that isn't found.
    if (Layer* layer = name != nullptr ? Layer_FindByName(LayerBuiltin_Room(), name) : nullptr)
        ValueSetReal(result, layer->id);
}

BUILTIN_ROUTINE(F_LayerExists)
{
    ValueSetReal(result, 0);
    // The order of the two tests counts: with no argument given, the first one fails and LayerOf
    // never reads args[0].
    if (LayerBuiltin_Count(argc, 1) && LayerOf(args) != nullptr) ValueSetReal(result, 1);
}

BUILTIN_ROUTINE(F_LayerGetAll)
{
    ValueSetReal(result, -1);
    if (!CountIs(argc, 0, "() - doesn't take any arguments")) return;
    // A room without layer state keeps the -1, so a script can tell it from a room whose list is
    // merely empty.
    RoomLayers* s = Layer_RoomState(LayerBuiltin_Room());
    if (s == nullptr) return;
    std::vector<double> ids;
    // Walks the linked list from its head, so the ids come in list order. Managed layers are left
    // out, and a room with nothing but managed layers gives an empty array.
    for (Layer* layer = s->head; layer != nullptr; layer = layer->next)
        if (!layer->managed) ids.push_back(layer->id);
    SetArray(result, ids);
}

BUILTIN_ROUTINE(F_LayerGetName)
{
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "() - takes a layer name or ID")) return;
    RoomObject* room = LayerBuiltin_Room();
    // Having no room is passed over quietly; only a layer that can't be found in an existing room
    // is logged.
    if (room == nullptr) return;
    Layer* layer = LayerBuiltin_LayerArg(room, args, 0);
    if (layer == nullptr) return LayerBuiltin_Log("layer_get_name() - can't find specified layer\n");
    // A layer without a name answers an empty string, so -1 is left to mean failure.
    ValueMakeString(result, layer->name != nullptr ? layer->name : "");
}

// Registered with a count of -1 because its second argument is optional, so it tests the count
// itself.
BUILTIN_ROUTINE(F_LayerCreate)
{
    ValueSetReal(result, -1);
    if (argc == 0) return Report("layer_create() - must have at least 1 argument");
    if (argc > 2) return Report("layer_create() - wrong number of arguments");
    // With one argument the name stays null, and args[1] isn't touched because it doesn't exist.
    const char* name = argc == 2 ? GetArgString(args, 1) : nullptr;
    Layer* layer = Layer_Create(LayerBuiltin_Room(), GetArgInt32(args, 0), name);
    if (layer == nullptr) return Report("layer_create() - can't create layer");
    ValueSetReal(result, layer->id);
}

// The layer may be named or numbered, but it is destroyed by id. The result stays -1 even when the
// layer was found and destroyed.
BUILTIN_ROUTINE(F_LayerDestroy)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    Layer* layer = LayerOf(args);
    if (layer == nullptr) return LayerBuiltin_Log("layer_destroy() - layer not found in current room\n");
    Layer_Destroy(LayerBuiltin_Room(), layer->id);
}

// Moves a layer to a new depth and takes the instances on it along, since each instance carries a
// depth of its own that would otherwise keep the old value.
BUILTIN_ROUTINE(F_LayerDepth)
{
    ValueSetReal(result, -1);
    if (!CountIs(argc, 2, "() - wrong number of parameters")) return;
    RoomObject* room = LayerBuiltin_Room();
    if (room == nullptr) return;
    Layer* layer = LayerBuiltin_LayerArg(room, args, 0);
    if (layer == nullptr) return LayerBuiltin_Log("layer_depth() - can't find specified layer\n");
    const int32_t depth = GetArgInt32(args, 1);
    // Leaving early on an unchanged depth saves the reordering and keeps the instances out of the
    // depth-change queue.
    if (depth == layer->depth) return;
    Layer_SetDepth(room, layer, depth, false);
    for (LayerElement* e = layer->head; e != nullptr; e = e->next) {
        // Other kinds of element have no instance to update. The pointer of an instance element
        // can be null too, as F_LayerAddInstance gives an element in a room that isn't current
        // just the instance's id.
        CInstance* instance = e->kind == ELEMENT_INSTANCE ? static_cast<InstanceElement*>(e)->instance : nullptr;
        if (instance == nullptr) continue;
        instance->depth = float(depth);
        // Queues the instance so that its new depth is dealt with later. The unique add keeps an
        // instance whose depth changes twice before then from being listed twice.
        PointerList_AddUnique(g_DepthChangeQueue, instance);
    }
}

BUILTIN_ROUTINE(F_LayerGetDepth)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    Layer* layer = LayerOf(args);
    // The log line is what sets a missing layer apart, as -1 is also a depth that a layer can
    // have.
    if (layer == nullptr) return LayerBuiltin_Log("layer_get_depth() - layer not found in current room\n");
    ValueSetReal(result, layer->depth);
}

BUILTIN_ROUTINE(F_LayerSetVisible)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 2)) return;
    Layer* layer = LayerOf(args);
    if (layer == nullptr)
        return LayerBuiltin_Log("layer_set_visible() - could not find specified layer in current room\n");
    // Stored as exactly 1 or 0, whatever value the script passed as true.
    layer->visible = GetArgBool(args, 1) ? 1 : 0;
}

BUILTIN_ROUTINE(F_LayerGetVisible)
{
    // Presets 0 and not -1, so an unknown layer or a wrong count reads as not visible.
    ValueSetReal(result, 0);
    if (!LayerBuiltin_Count(argc, 1)) return;
    Layer* layer = LayerOf(args);
    if (layer == nullptr)
        return LayerBuiltin_Log("layer_get_visible() - could not find specified layer in current room\n");
    ValueSetReal(result, layer->visible ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Instances on layers.

// The layer and the live instance of arguments 0 and 1; null after the report.
bool LayerAndInstance(RValue* args, Layer*& layer, CInstance*& instance, bool logged)
{
    // Taken from the built-in now running, so the same messages fit each of the three routines
    // that call this.
    const std::string name = RoutineName();
    layer = LayerOf(args);
    if (layer == nullptr) {
        const std::string text = name + "() - could not find specified layer in current room";
        // The log needs its own line break and the error reporter gets the bare text. The flag
        // picks between them, and only layer_has_instance asks for the log.
        logged ? LayerBuiltin_Log((text + "\n").c_str()) : Report(text);
        return false;
    }
    // Looked up only once the layer is known, so when both are missing just the layer is named. On
    // that path instance is never assigned, and the callers must return without using it.
    instance = InstanceMap::Find(GetArgInt32(args, 1));
    if (instance == nullptr) {
        const std::string text = name + "() - could not find specified instance";
        logged ? LayerBuiltin_Log((text + "\n").c_str()) : Report(text);
        return false;
    }
    return true;
}

BUILTIN_ROUTINE(F_LayerAddInstance)
{
    ValueSetReal(result, -1);
    Layer* layer;
    CInstance* instance;
    if (!LayerBuiltin_Count(argc, 2) || !LayerAndInstance(args, layer, instance, false)) return;
    RoomObject* room = LayerBuiltin_Room();
    // In the current room the live instance itself changes layers: its old element goes first, so
    // that it never stands on two layers, and a new one is made on the target layer.
    if (IsCurrent(room)) {
        Layer_RemoveInstance(room, instance);
        Layer_CreateInstanceElement(room, layer, instance);
        return;
    }
    // In any other room the layer holds only the instance's id. An older element with that id is
    // removed first, or the instance would be listed twice.
    Layer_RemoveInstanceElementById(room, instance->id);
    InstanceElement* e = Layer_NewInstanceElement();
    e->instanceId = instance->id;
    // The last argument is false because this point is reached only when the room isn't current;
    // LayerBuiltin_Create passes the same test as its flag.
    Layer_AddNewElement(room, layer, e, false);
}

BUILTIN_ROUTINE(F_LayerRemoveInstance)
{
    ValueSetReal(result, -1);
    Layer* layer;
    CInstance* instance;
    if (!LayerBuiltin_Count(argc, 2) || !LayerAndInstance(args, layer, instance, false)) return;
    // The flag is tested before the layer number, so the number is compared only for an instance
    // that is on a layer.
    if (!instance->m_onLayer) return LayerBuiltin_Log("layer_remove_instance() - instance not on any layer\n");
    if (instance->layer != layer->id)
        return LayerBuiltin_Log("layer_remove_instance() - instance not on specified layer\n");
    // The element is removed from the layer, and the result stays -1 as it does after a failure.
    // The two log lines above are what tell the cases apart.
    Layer_RemoveInstanceElement(LayerBuiltin_Room(), layer, instance);
}

BUILTIN_ROUTINE(F_LayerHasInstance)
{
    ValueSetReal(result, -1);
    Layer* layer;
    CInstance* instance;
    if (!LayerBuiltin_Count(argc, 2) || !LayerAndInstance(args, layer, instance, true)) return;
    // A no is answered as -1, the same as a failed lookup, and not as 0 as in layer_exists.
    if (instance->m_onLayer && instance->layer == layer->id) ValueSetReal(result, 1);
}

// ---------------------------------------------------------------------------
// Elements of any kind.

BUILTIN_ROUTINE(F_LayerGetAllElements)
{
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "() - takes one argument")) return;
    RoomObject* room = LayerBuiltin_Room();
    if (room == nullptr) return;
    Layer* layer = LayerBuiltin_LayerArg(room, args, 0);
    if (layer == nullptr) return LayerBuiltin_Log("layer_get_all_elements() - can't find specified layer\n");
    std::vector<double> ids;
    // Takes elements of every kind in list order; layer_get_element_type then tells them apart. An
    // empty layer gives an empty array, not -1.
    for (LayerElement* e = layer->head; e != nullptr; e = e->next) ids.push_back(e->id);
    SetArray(result, ids);
}

// The element of argument 0 with the routine's log lines; null after them.
LayerElement* ElementArg(RValue* args, Layer** layer)
{
    RoomObject* room = LayerBuiltin_Room();
    const std::string name = RoutineName();
    if (room == nullptr) {
        LayerBuiltin_Log((name + "() - room is invalid\n").c_str());
        return nullptr;
    }
    // Searches all the room's layers for the id. The layer argument is an optional output, and
    // callers that don't need it pass null.
    LayerElement* e = Layer_FindElement(room, GetArgInt32(args, 0), layer);
    if (e == nullptr) LayerBuiltin_Log((name + "() - can't find specified element\n").c_str());
    return e;
}

BUILTIN_ROUTINE(F_LayerGetElementLayer)
{
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "() - takes a single parameter")) return;
    // Starts as null so that the test below can recognise an element that was found without a
    // layer being filled in.
    Layer* layer = nullptr;
    if (ElementArg(args, &layer) == nullptr) return;
    if (layer == nullptr) return LayerBuiltin_Log("layer_get_element_layer() - element is not on a valid layer\n");
    ValueSetReal(result, layer->id);
}

BUILTIN_ROUTINE(F_LayerGetElementType)
{
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "() - takes a single parameter")) return;
    // Answers the raw kind number, the same value that ElementOfKind compares. When nothing is
    // found, ElementArg has already logged it and -1 remains.
    if (LayerElement* e = ElementArg(args, nullptr)) ValueSetReal(result, e->kind);
}

BUILTIN_ROUTINE(F_LayerElementMove)
{
    ValueSetReal(result, -1);
    if (!CountIs(argc, 2, "() - takes two parameters")) return;
    LayerElement* e = ElementArg(args, nullptr);
    if (e == nullptr) return;
    // Can't be null here, because ElementArg has just found an element in this same room.
    RoomObject* room = LayerBuiltin_Room();
    // The target is looked up by id alone, so a layer name isn't accepted here as it is by the
    // routines that use LayerBuiltin_LayerArg.
    Layer* target = Layer_FindById(room, GetArgInt32(args, 1));
    if (target == nullptr) return LayerBuiltin_Log("layer_element_move() - can't find target layer\n");
    Layer_MoveElement(room, e, target);
}

// 1 when the first element of the layer (argument 0) with the id (argument 1)
// has the kind, else 0.
template <uint32_t kind>
BUILTIN_ROUTINE(F_LayerElementExists)
{
    ValueSetReal(result, 0);
    if (!LayerBuiltin_Count(argc, 2)) return;
    // The id is looked for on the given layer only, so an element that sits on another layer of
    // the room answers 0.
    LayerElement* e = Layer_FindElementOnLayer(LayerOf(args), GetArgInt32(args, 1));
    if (e != nullptr && e->kind == kind) ValueSetReal(result, 1);
}

// ---------------------------------------------------------------------------
// Background elements.

BUILTIN_ROUTINE(F_LayerBackgroundGetId)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    Layer* layer = LayerOf(args);
    // The search below compares names with the layer's own, so a layer without a name can have no
    // match.
    if (layer == nullptr || layer->name == nullptr) return;
    // The background that belongs to a layer is the one sharing its name, with case ignored: layer
    // "Sky" matches element "sky". The first match wins, and backgrounds under other names are
    // passed over.
    for (LayerElement* e = layer->head; e != nullptr; e = e->next)
        if (e->kind == ELEMENT_BACKGROUND && e->name != nullptr && strcasecmp(e->name, layer->name) == 0)
            return ValueSetReal(result, e->id);
}

BUILTIN_ROUTINE(F_LayerBackgroundCreate)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 2)) return;
    // The function given here captures nothing, so it converts to the plain pointer that
    // LayerBuiltin_Create takes. It runs only once the layer is found, so a bad layer allocates
    // nothing.
    LayerBuiltin_Create(result, args, "layer_background_create() - could not find specified layer in current room\n",
                        [](RValue* a) -> LayerElement* {
                            BackgroundElement* e = Layer_NewBackgroundElement();
                            // The background setters and getters reach their fields through this
                            // record, so it has to be in place before the element joins the layer.
                            e->data = new LayerBackground;
                            e->data->sprite = GetArgInt32(a, 1);
                            return e;
                        });
}

// ---------------------------------------------------------------------------
// Sprite elements.

BUILTIN_ROUTINE(F_LayerSpriteGetId)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 2)) return;
    // Only the one element this lookup returns is tested. If the name belongs to an element of
    // another kind, the answer is -1 and the search doesn't go on.
    LayerElement* e = Layer_FindElementByName(LayerOf(args), GetArgString(args, 1));
    if (e != nullptr && e->kind == ELEMENT_SPRITE) ValueSetReal(result, e->id);
}

BUILTIN_ROUTINE(F_LayerSpriteCreate)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 4)) return;
    LayerBuiltin_Create(result, args, "layer_sprite_create() - could not find specified layer in current room\n",
                        [](RValue* a) -> LayerElement* {
                            // Argument 0 is the layer, already used by LayerBuiltin_Create, so the
                            // element's own values start at argument 1. Fields not set here keep
                            // what Layer_NewSpriteElement gave them.
                            SpriteElement* e = Layer_NewSpriteElement();
                            e->x = GetArgFloat(a, 1);
                            e->y = GetArgFloat(a, 2);
                            e->sprite = GetArgInt32(a, 3);
                            return e;
                        });
}

// ---------------------------------------------------------------------------
// Tile elements.

BUILTIN_ROUTINE(F_LayerTileExists)
{
    ValueSetReal(result, 0);
    // Registered with a count of -1 because two forms are allowed, so the count is tested here,
    // with a text of its own.
    if (argc != 1 && argc != 2) return Report("layer_tile_exists() - takes one or two parameters");
    // With one argument, it is an element id searched for in the whole room. With two, the first
    // is the layer and the second the id to find on it.
    LayerElement* e = argc == 1 ? Layer_FindElement(LayerBuiltin_Room(), GetArgInt32(args, 0))
                                : Layer_FindElementOnLayer(LayerOf(args), GetArgInt32(args, 1));
    // The one-argument form accepts an element of any kind, while the two-argument form also asks
    // for a tile.
    if (e != nullptr && (argc == 1 || e->kind == ELEMENT_TILE)) ValueSetReal(result, 1);
}

BUILTIN_ROUTINE(F_LayerTileCreate)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 8)) return;
    LayerBuiltin_Create(result, args, "layer_tile_create() - could not find specified layer in current room\n",
                        [](RValue* a) -> LayerElement* {
                            TileElement* e = Layer_NewTileElement();
                            e->visible = 1;
                            e->x = GetArgFloat(a, 1);
                            e->y = GetArgFloat(a, 2);
                            e->background = GetArgInt32(a, 3);
                            // Arguments 4 to 7 are the part of the image to draw. Values 16, 0,
                            // 32, 32 take a 32 by 32 piece that starts 16 from the left edge, and
                            // layer_tile_get_region answers them in the same order.
                            e->left = GetArgInt32(a, 4);
                            e->top = GetArgInt32(a, 5);
                            e->width = GetArgInt32(a, 6);
                            e->height = GetArgInt32(a, 7);
                            return e;
                        });
}

BUILTIN_ROUTINE(F_LayerTileRegion)
{
    ValueSetReal(result, -1);
    // The quoted form puts the routine's name in double quotes, as the other tile field routines
    // do.
    if (!FieldCount<true>(argc, 5)) return;
    // The four values are stored as given, with no check against the image. An id that isn't a
    // tile changes nothing, and the result is -1 either way.
    if (TileElement* t = TileOf(args)) {
        t->left = GetArgInt32(args, 1);
        t->top = GetArgInt32(args, 2);
        t->width = GetArgInt32(args, 3);
        t->height = GetArgInt32(args, 4);
    }
}

BUILTIN_ROUTINE(F_LayerTileGetRegion)
{
    ValueSetReal(result, -1);
    if (!FieldCount<true>(argc, 1)) return;
    // The order matches arguments 1 to 4 of layer_tile_region, so a script can read a region and
    // hand its four entries straight back.
    if (TileElement* t = TileOf(args)) SetArray(result, {double(t->left), double(t->top), double(t->width), double(t->height)});
}

// The preprocessor splits macro arguments at commas outside round brackets, and angle brackets
// don't protect them. Template routines with several arguments therefore stand in extra brackets
// in the table.
#define LW_LAYER(name, routine, count) {name, routine, count, true}

using BG = LayerBackground;
using SE = SpriteElement;
using TE = TileElement;
using L = Layer;

// The last template arguments decide how a value is read and answered. A stored blend of
// 0xFFFFFFFF reads back as -1 from a background, which uses Signed, but as 4294967295 from a
// sprite or tile, which use Unsigned. A tile's blend keeps the low 32 bits of the truncated
// number, so 4294967551 becomes 255, and its visible flag is 1 for anything but zero, even 0.25.
const BuiltinTableEntry kLayerBuiltins[] = {
    LW_LAYER("layer_set_target_room", F_LayerSetTargetRoom, 1),
    LW_LAYER("layer_get_target_room", F_LayerGetTargetRoom, 0),
    LW_LAYER("layer_reset_target_room", F_LayerResetTargetRoom, 0),
    LW_LAYER("layer_force_draw_depth", F_LayerForceDrawDepth, 2),
    LW_LAYER("layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0),
    LW_LAYER("layer_get_forced_depth", F_LayerGetForcedDepth, 0),
    LW_LAYER("layer_get_id", F_LayerGetId, 1),
    LW_LAYER("layer_exists", F_LayerExists, 1),
    LW_LAYER("layer_get_all", F_LayerGetAll, 0),
    LW_LAYER("layer_get_name", F_LayerGetName, 1),
    LW_LAYER("layer_create", F_LayerCreate, -1),
    LW_LAYER("layer_destroy", F_LayerDestroy, 1),
    LW_LAYER("layer_depth", F_LayerDepth, 2),
    LW_LAYER("layer_get_depth", F_LayerGetDepth, 1),
    LW_LAYER("layer_x", (SetLayerField<&L::xOffset, In::Real>), 2),
    LW_LAYER("layer_y", (SetLayerField<&L::yOffset, In::Real>), 2),
    LW_LAYER("layer_get_x", (GetLayerField<&L::xOffset, 0>), 1),
    LW_LAYER("layer_get_y", (GetLayerField<&L::yOffset, 0>), 1),
    LW_LAYER("layer_hspeed", (SetLayerField<&L::hspeed, In::Real>), 2),
    LW_LAYER("layer_vspeed", (SetLayerField<&L::vspeed, In::Real>), 2),
    LW_LAYER("layer_get_hspeed", (GetLayerField<&L::hspeed, 0>), 1),
    LW_LAYER("layer_get_vspeed", (GetLayerField<&L::vspeed, 0>), 1),
    LW_LAYER("layer_set_visible", F_LayerSetVisible, 2),
    LW_LAYER("layer_get_visible", F_LayerGetVisible, 1),
    LW_LAYER("layer_script_begin", (SetLayerField<&L::beginScript, In::Int>), 2),
    LW_LAYER("layer_script_end", (SetLayerField<&L::endScript, In::Int>), 2),
    LW_LAYER("layer_shader", (SetLayerField<&L::shader, In::Int>), 2),
    LW_LAYER("layer_get_script_begin", (GetLayerField<&L::beginScript, -1>), 1),
    LW_LAYER("layer_get_script_end", (GetLayerField<&L::endScript, -1>), 1),
    LW_LAYER("layer_get_shader", (GetLayerField<&L::shader, -1>), 1),
    LW_LAYER("layer_add_instance", F_LayerAddInstance, 2),
    LW_LAYER("layer_remove_instance", F_LayerRemoveInstance, 2),
    LW_LAYER("layer_has_instance", F_LayerHasInstance, 2),
    LW_LAYER("layer_get_all_elements", F_LayerGetAllElements, 1),
    LW_LAYER("layer_get_element_layer", F_LayerGetElementLayer, 1),
    LW_LAYER("layer_get_element_type", F_LayerGetElementType, 1),
    LW_LAYER("layer_element_move", F_LayerElementMove, 2),

    LW_LAYER("layer_background_get_id", F_LayerBackgroundGetId, 1),
    LW_LAYER("layer_background_exists", F_LayerElementExists<ELEMENT_BACKGROUND>, 2),
    LW_LAYER("layer_background_create", F_LayerBackgroundCreate, 2),
    LW_LAYER("layer_background_destroy", F_LayerElementDestroy, 1),
    LW_LAYER("layer_background_visible", (SetField<BackgroundData, &BG::visible, In::Bool>), 2),
    LW_LAYER("layer_background_change", (SetField<BackgroundData, &BG::sprite, In::Int>), 2),
    LW_LAYER("layer_background_htiled", (SetField<BackgroundData, &BG::htiled, In::Bool>), 2),
    LW_LAYER("layer_background_vtiled", (SetField<BackgroundData, &BG::vtiled, In::Bool>), 2),
    LW_LAYER("layer_background_xscale", (SetField<BackgroundData, &BG::xscale, In::Real>), 2),
    LW_LAYER("layer_background_yscale", (SetField<BackgroundData, &BG::yscale, In::Real>), 2),
    LW_LAYER("layer_background_blend", (SetField<BackgroundData, &BG::blend, In::Whole>), 2),
    LW_LAYER("layer_background_alpha", (SetField<BackgroundData, &BG::alpha, In::Real>), 2),
    LW_LAYER("layer_background_index", (SetField<BackgroundData, &BG::imageIndex, In::Real>), 2),
    LW_LAYER("layer_background_speed", (SetField<BackgroundData, &BG::imageSpeed, In::Real>), 2),
    LW_LAYER("layer_background_get_visible", (GetField<BackgroundData, &BG::visible>), 1),
    LW_LAYER("layer_background_get_sprite", (GetField<BackgroundData, &BG::sprite>), 1),
    LW_LAYER("layer_background_get_htiled", (GetField<BackgroundData, &BG::htiled>), 1),
    LW_LAYER("layer_background_get_vtiled", (GetField<BackgroundData, &BG::vtiled>), 1),
    LW_LAYER("layer_background_get_xscale", (GetField<BackgroundData, &BG::xscale>), 1),
    LW_LAYER("layer_background_get_yscale", (GetField<BackgroundData, &BG::yscale>), 1),
    LW_LAYER("layer_background_get_blend", (GetField<BackgroundData, &BG::blend, Out::Signed>), 1),
    LW_LAYER("layer_background_get_alpha", (GetField<BackgroundData, &BG::alpha>), 1),
    LW_LAYER("layer_background_get_index", (GetField<BackgroundData, &BG::imageIndex>), 1),
    LW_LAYER("layer_background_get_speed", (GetField<BackgroundData, &BG::imageSpeed>), 1),

    LW_LAYER("layer_sprite_get_id", F_LayerSpriteGetId, 2),
    LW_LAYER("layer_sprite_exists", F_LayerElementExists<ELEMENT_SPRITE>, 2),
    LW_LAYER("layer_sprite_create", F_LayerSpriteCreate, 4),
    LW_LAYER("layer_sprite_destroy", F_LayerElementDestroy, 1),
    LW_LAYER("layer_sprite_change", (SetField<SpriteOf, &SE::sprite, In::Int>), 2),
    LW_LAYER("layer_sprite_index", (SetField<SpriteOf, &SE::imageIndex, In::Real>), 2),
    LW_LAYER("layer_sprite_speed", (SetField<SpriteOf, &SE::imageSpeed, In::Real>), 2),
    LW_LAYER("layer_sprite_xscale", (SetField<SpriteOf, &SE::xscale, In::Real>), 2),
    LW_LAYER("layer_sprite_yscale", (SetField<SpriteOf, &SE::yscale, In::Real>), 2),
    LW_LAYER("layer_sprite_angle", (SetField<SpriteOf, &SE::angle, In::Real>), 2),
    LW_LAYER("layer_sprite_blend", (SetField<SpriteOf, &SE::blend, In::Whole>), 2),
    LW_LAYER("layer_sprite_alpha", (SetField<SpriteOf, &SE::alpha, In::Real>), 2),
    LW_LAYER("layer_sprite_x", (SetField<SpriteOf, &SE::x, In::Real>), 2),
    LW_LAYER("layer_sprite_y", (SetField<SpriteOf, &SE::y, In::Real>), 2),
    LW_LAYER("layer_sprite_get_sprite", (GetField<SpriteOf, &SE::sprite>), 1),
    LW_LAYER("layer_sprite_get_index", (GetField<SpriteOf, &SE::imageIndex>), 1),
    LW_LAYER("layer_sprite_get_speed", (GetField<SpriteOf, &SE::imageSpeed>), 1),
    LW_LAYER("layer_sprite_get_xscale", (GetField<SpriteOf, &SE::xscale>), 1),
    LW_LAYER("layer_sprite_get_yscale", (GetField<SpriteOf, &SE::yscale>), 1),
    LW_LAYER("layer_sprite_get_angle", (GetField<SpriteOf, &SE::angle>), 1),
    LW_LAYER("layer_sprite_get_blend", (GetField<SpriteOf, &SE::blend, Out::Unsigned>), 1),
    LW_LAYER("layer_sprite_get_alpha", (GetField<SpriteOf, &SE::alpha>), 1),
    LW_LAYER("layer_sprite_get_x", (GetField<SpriteOf, &SE::x>), 1),
    LW_LAYER("layer_sprite_get_y", (GetField<SpriteOf, &SE::y>), 1),

    LW_LAYER("layer_tile_exists", F_LayerTileExists, -1),
    LW_LAYER("layer_tile_create", F_LayerTileCreate, 8),
    LW_LAYER("layer_tile_destroy", F_LayerElementDestroy, 1),
    LW_LAYER("layer_tile_change", (SetField<TileOf, &TE::background, In::Int, true>), 2),
    LW_LAYER("layer_tile_xscale", (SetField<TileOf, &TE::xscale, In::Real, true>), 2),
    LW_LAYER("layer_tile_yscale", (SetField<TileOf, &TE::yscale, In::Real, true>), 2),
    LW_LAYER("layer_tile_blend", (SetField<TileOf, &TE::blend, In::RealTruncatedLow32, true>), 2),
    LW_LAYER("layer_tile_alpha", (SetField<TileOf, &TE::alpha, In::Real, true>), 2),
    LW_LAYER("layer_tile_x", (SetField<TileOf, &TE::x, In::Real, true>), 2),
    LW_LAYER("layer_tile_y", (SetField<TileOf, &TE::y, In::Real, true>), 2),
    LW_LAYER("layer_tile_region", F_LayerTileRegion, 5),
    LW_LAYER("layer_tile_visible", (SetField<TileOf, &TE::visible, In::NonZero, true>), 2),
    LW_LAYER("layer_tile_get_sprite", (GetField<TileOf, &TE::background, Out::Plain, true>), 1),
    LW_LAYER("layer_tile_get_xscale", (GetField<TileOf, &TE::xscale, Out::Plain, true>), 1),
    LW_LAYER("layer_tile_get_yscale", (GetField<TileOf, &TE::yscale, Out::Plain, true>), 1),
    LW_LAYER("layer_tile_get_blend", (GetField<TileOf, &TE::blend, Out::Unsigned, true>), 1),
    LW_LAYER("layer_tile_get_alpha", (GetField<TileOf, &TE::alpha, Out::Plain, true>), 1),
    LW_LAYER("layer_tile_get_x", (GetField<TileOf, &TE::x, Out::Plain, true>), 1),
    LW_LAYER("layer_tile_get_y", (GetField<TileOf, &TE::y, Out::Plain, true>), 1),
    LW_LAYER("layer_tile_get_region", F_LayerTileGetRegion, 1),
    LW_LAYER("layer_tile_get_visible", (GetField<TileOf, &TE::visible, Out::Plain, true>), 1),
};

} // namespace

// Serves the destroy calls of backgrounds, sprites and tiles alike. It removes the element by id
// without looking at its kind, and the result stays -1 in each case.
BUILTIN_ROUTINE(F_LayerElementDestroy)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    Layer_RemoveElementById(LayerBuiltin_Room(), GetArgInt32(args, 0), true);
}

// The single place where the routines learn which room they work on, so a target room set by a
// script applies to all of them. It can give null when no room is current, and callers that go on
// to use the room have to test for that.
RoomObject* LayerBuiltin_Room()
{
    // A target number that matches no room falls through to the current room without a message.
    if (g_layers.targetRoom != -1)
        if (RoomObject* target = Room_Get(g_layers.targetRoom)) return target;
    return g_currentRoom.room;
}

// The count test for routines without a wording of their own; on false the caller returns with its
// preset result.
bool LayerBuiltin_Count(int argc, int expected)
{
    return CountIs(argc, expected, "() - wrong number of arguments");
}

Layer* LayerBuiltin_LayerArg(RoomObject* room, RValue* args, int i)
{
    // The type of the value decides, not its content: the string "5" looks for a layer named 5,
    // while the number 5 looks for the layer with that id.
    if (ValueKind(args[i]) == VALUE_STRING) return Layer_FindByName(room, GetArgString(args, i));
    return Layer_FindById(room, GetArgInt32(args, i));
}

// The common course of the create routines: find the room and layer, build the element, add it,
// and answer its new id. The caller has to preset the result and test the count, because the make
// function reads its arguments without checking.
void LayerBuiltin_Create(RValue& result, RValue* args, const char* missing, LayerElement* (*make)(RValue* args))
{
    RoomObject* room = LayerBuiltin_Room();
    Layer* layer = room != nullptr ? LayerBuiltin_LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) return LayerBuiltin_Log(missing);
    // The final flag tells whether the element goes into the room now running. If make gives null,
    // nothing is added and the preset result stands.
    if (LayerElement* e = make(args)) ValueSetReal(result, Layer_AddNewElement(room, layer, e, room == g_currentRoom.room));
}

// Prints the text as data, so a percent sign in it isn't read as a format. No line break is added,
// so callers end their text with one.
void LayerBuiltin_Log(const char* text)
{
    g_runnerConsole->Output("%s", text);
}

void Layer_RegisterBuiltins()
{
    Builtin_RegisterTable(kLayerBuiltins);
    int count = 0;
    // The count starts at 0, so the loop does nothing unless the call fills it in. This table
    // comes as a pointer and a length, which is why its rows are registered one at a time, after
    // the layer rows.
    const BuiltinTableEntry* tilemap = Tilemap_BuiltinTable(&count);
    for (int i = 0; i < count; ++i)
        Builtin_Register(tilemap[i].name, tilemap[i].routine, tilemap[i].argCount, tilemap[i].flag);
}
