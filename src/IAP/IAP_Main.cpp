/*
 * Runs in-app purchases as a state machine between scripts and a store back end. IAP_SubmitRequest
 * executes, defers or deletes a request according to the state, and IAP_ExecuteRequest sets the
 * waiting state and calls the store. Answers come back through the IAP_Post functions into a
 * locked queue. IAP_ProcessEvents drains that queue, updates the product and purchase tables,
 * moves the state on and raises a script event for each answer. Each step to the ready state
 * starts at most one deferred request.
 */
#include "IAP/IAP_Main.h"

#include "Platform/Console.h"
#include "IAP/IAP_Class.h"
#include "Platform/Platform_Mutex.h"
#include "Run/Run_Dispatch.h"
#include "Run/Run_Step.h"
#include "Support/Support_DsPool.h"
#include "Code/Code_BuiltinServices.h"

#include <json-c/json.h>

#include <cmath>
#include <deque>
#include <strings.h>
#include <unordered_map>

namespace {

constexpr int32_t EVENT_IAP = 66;

// Answers an activation by queueing a status event, so the state does not change until
// IAP_ProcessEvents handles it.
void ActivateUnavailable()
{
    IAP_PostStatus(IAP_UNAVAILABLE);
}

// The back end's side: events and the JSON objects they name, guarded by
// the events lock ("comsiapevents").
struct IAPEventQueue {
    Mutex lock{"comsiapevents"};
    std::deque<CDS_Map*> events;
    std::unordered_map<int64_t, json_object*> json; // an event's "json" is a key here
    // IAP_Reset does not set this back, so a handle from before a reset is not given out again.
    int64_t nextJson = 0;
};

// Has no lock of its own, unlike the queue, so back-end code must go through the IAP_Post
// functions and not touch it.
struct IAPService {
    int32_t state = IAP_NOT_ACTIVATED;
    std::deque<CDS_Map*> deferred; // main thread only
    int32_t dataMap = -1;          // iap_data
    IAPStore store = IAPStore_Unavailable;
};

IAPEventQueue s_queue;
IAPService s_iap;

const RValue* Field(CDS_Map& map, const char* key)
{
    RValue name;
    ValueMakeString(name, key);
    const DsMapEntry* entry = map.Find(name);
    ValueFree(name);
    return entry ? &entry->value : nullptr;
}

// A missing field and one that is not a number both read as 0.
double RealField(CDS_Map& map, const char* key)
{
    const RValue* value = Field(map, key);
    return value && ValueIsNumber(*value) ? ValueToReal(const_cast<RValue&>(*value)) : 0;
}

// The text belongs to the map and must not be used after the map is deleted.
const char* TextField(CDS_Map& map, const char* key)
{
    const RValue* value = Field(map, key);
    return value && ValueKind(*value) == VALUE_STRING ? ValueStringText(*value) : nullptr;
}

void RemoveKey(CDS_Map& map, const char* key)
{
    RValue name;
    ValueMakeString(name, key);
    map.Delete(name);
    ValueFree(name);
}

void PostEvent(CDS_Map* event)
{
    MutexHold hold(s_queue.lock);
    s_queue.events.push_back(event);
}

// Takes the JSON object the event's "json" names out of its slot (null when
// it names none) and removes the key.
json_object* TakeJson(CDS_Map& event)
{
    const double handle = RealField(event, "json");
    // The handle means something only inside this module, so it is gone before a script sees the
    // map.
    RemoveKey(event, "json");
    MutexHold hold(s_queue.lock);
    const auto found = s_queue.json.find(static_cast<int64_t>(handle));
    if (found == s_queue.json.end()) return nullptr;
    json_object* object = found->second;
    // Once out of the table, the object's reference belongs to the caller; HandleEvent releases
    // it.
    s_queue.json.erase(found);
    return object;
}

void AddText(CDS_Map& map, const char* key, const IAPText& text)
{
    map.AddPair(key, 0, text ? text->c_str() : nullptr);
}

void ReadyStep()
{
    s_iap.state = IAP_READY;
    if (s_iap.deferred.empty()) return;
    CDS_Map* request = s_iap.deferred.front();
    // The request leaves the queue before it runs, because IAP_ExecuteRequest deletes it. Running
    // it normally sets a waiting state again, so the remaining requests stay queued until its
    // answer arrives.
    s_iap.deferred.pop_front();
    g_scriptConsole->Output("BILLING: Executing deferred request=%d\n",
                            static_cast<int>(RealToInt32(RealField(*request, "type"))));
    IAP_ExecuteRequest(request);
}

void ProductData(CDS_Map& event, json_object* json)
{
    IAPProduct received;
    IAPProduct_FromJson(received, json);
    int32_t index = -1;
    // Data without an id changes no table, and the event then reports index -1.
    if (received.id) {
        RValue id;
        ValueMakeString(id, received.id->c_str());
        index = IAP_FindProduct(id);
        ValueFree(id);
        if (index < 0) {
            g_iapTables.products.push_back(std::make_unique<IAPProduct>());
            index = static_cast<int32_t>(g_iapTables.products.size() - 1);
        }
        // Taken only after the append, so a product seen for the first time is filled in the same
        // way as a known one.
        IAPProduct& product = *g_iapTables.products[index];
        IAPProduct_Copy(product, received);
        product.verified = true;
    }
    AddText(event, "product", received.id);
    event.AddPair("index", index, nullptr);
}

// Chooses the slot for a received purchase: the index the store named if it holds the same
// product, then a matching order id, then a completed purchase of the product, then a new slot. If
// index 2 is named but holds another product, the search goes on instead of overwriting it. The
// caller must have checked that the product id is present.
int32_t PurchaseToUpdate(const IAPPurchase& received, int32_t named)
{
    const IAPPurchase* byIndex = IAP_Purchase(named);
    if (byIndex && byIndex->productId && strcasecmp(byIndex->productId->c_str(), received.productId->c_str()) == 0)
        return named;
    if (received.orderId) {
        RValue order;
        ValueMakeString(order, received.orderId->c_str());
        const int32_t found = IAP_FindPurchase(order);
        ValueFree(order);
        if (found >= 0) return found;
    }
    const int32_t purchased = IAP_FindPurchasedProduct(received.productId->c_str());
    return purchased >= 0 ? purchased : IAP_NewPurchase();
}

void Purchase(CDS_Map& event, json_object* json)
{
    IAPPurchase received;
    int32_t index = IAPPurchase_FromJson(received, json);
    // Without a product id no record is written, yet the index the JSON named still goes to the
    // script.
    if (received.productId) {
        index = PurchaseToUpdate(received, index);
        // The whole record is replaced, so texts the store left out are lost from the old one.
        IAPPurchase_Copy(*g_iapTables.purchases[index], received);
    }
    event.AddPair("index", index, nullptr);
    event.AddPair("response", received.response, nullptr);
}

void Consumption(CDS_Map& event, json_object* json)
{
    IAPText productId, token;
    bool consumed = false;
    if (json_object_is_type(json, json_type_object)) {
        json_object_object_foreach(json, key, value)
        {
            // json-c also gives a boolean as text, so JSON true and the string "true" both count
            // as consumed.
            const char* text = value ? json_object_get_string(value) : nullptr;
            if (text == nullptr) continue;
            if (strcasecmp(key, "productId") == 0) productId = text;
            else if (strcasecmp(key, "token") == 0) token = text;
            else if (strcasecmp(key, "consumed") == 0) consumed = strcasecmp(text, "true") == 0;
        }
    }
    if (productId && consumed) {
        g_scriptConsole->Output("BILLING(R): Product %s has been consumed\n", productId->c_str());
        IAP_InvalidatePurchases(productId->c_str(), token ? token->c_str() : nullptr);
    }
    AddText(event, "product", productId);
    event.AddPair("consumed", consumed ? 1 : 0, nullptr);
}

// The event's work by its kind, then the state's next step.
void HandleKind(CDS_Map& event, json_object* json)
{
    // The kinds stand for other things here than in IAP_ExecuteRequest: an ACQUIRE event brings
    // product data, a CONSUME event a purchase and a DETAILS event the result of a consumption.
    switch (static_cast<int32_t>(std::lround(RealField(event, "type")))) {
    case IAP_KIND_ACTIVATE:
        // A status of 0 means the store is ready; any other value marks it unavailable.
        if (RealField(event, "status") == 0)
            ReadyStep();
        else
            s_iap.state = IAP_UNAVAILABLE;
        break;
    case IAP_KIND_ACQUIRE:
        ProductData(event, json);
        // Product data can arrive while the store is still activating; only the activation status
        // may end that state.
        if (s_iap.state != IAP_ACTIVATING) ReadyStep();
        break;
    case IAP_KIND_CONSUME:
        Purchase(event, json);
        // Purchases delivered during a restore must not end it either; the RESTORE event does
        // that.
        if (s_iap.state != IAP_ACTIVATING && s_iap.state != IAP_RESTORING) ReadyStep();
        break;
    case IAP_KIND_DETAILS:
        Consumption(event, json);
        ReadyStep();
        break;
    case IAP_KIND_RESTORE: ReadyStep(); break;
    default: break;
    }
}

void HandleEvent(CDS_Map& event)
{
    json_object* json = TakeJson(event);
    HandleKind(event, json);
    // The tables hold copies of the texts by now. For events without an object this is null, which
    // json-c accepts.
    json_object_put(json);
}

void DropAll(std::deque<CDS_Map*>& maps)
{
    // The queues hold plain pointers and own their maps, so clearing alone would leak them.
    for (CDS_Map* map : maps) delete map;
    maps.clear();
}

int32_t IapData()
{
    return s_iap.dataMap;
}

} // namespace

const IAPStore IAPStore_Unavailable = {ActivateUnavailable, nullptr, nullptr, nullptr, nullptr};

void IAP_SetStore(const IAPStore& store)
{
    s_iap.store = store;
}

int32_t IAP_State()
{
    return s_iap.state;
}

void IAP_Reset()
{
    // The deferred maps must be deleted before the assignment below, which would lose the
    // pointers. That assignment also puts the default store back in place.
    DropAll(s_iap.deferred);
    s_iap = IAPService{};
    MutexHold hold(s_queue.lock);
    DropAll(s_queue.events);
    for (const auto& [handle, object] : s_queue.json) json_object_put(object);
    s_queue.json.clear();
    IAP_ClearTables();
}

void IAP_InstallHooks()
{
    g_stepServiceHooks.iapEvents = IAP_ProcessEvents;
    g_builtinServices.iapData = IapData;
}

CDS_Map* IAP_MakeMap(int32_t type, std::initializer_list<IAPPair> pairs)
{
    CDS_Map* map = new CDS_Map();
    map->AddPair("type", type, nullptr);
    for (const IAPPair& p : pairs) map->AddPair(p.key, p.real, p.text);
    return map;
}

// Takes ownership of the request on every path: it is executed, queued or deleted. The store must
// be activated before other requests pass, and a second activation is dropped once it is ready.
void IAP_SubmitRequest(bool activation, CDS_Map* request)
{
    switch (s_iap.state) {
    case IAP_NOT_ACTIVATED:
    case IAP_UNAVAILABLE:
        if (activation) return IAP_ExecuteRequest(request);
        g_scriptConsole->Output("BILLING: Request ignored; Store is not available\n");
        break;
    case IAP_ACTIVATING:
    case IAP_BUSY:
        g_scriptConsole->Output("BILLING: Request deferred, store isn't available right now\n");
        s_iap.deferred.push_back(request);
        return;
    case IAP_READY:
        if (!activation) return IAP_ExecuteRequest(request);
        g_scriptConsole->Output("BILLING: Activate request ignored; Store has already loaded\n");
        break;
    default: break;
    }
    delete request;
}

void IAP_ExecuteRequest(CDS_Map* request)
{
    const IAPStore& store = s_iap.store;
    // Points into the request map, which therefore has to outlive the store call.
    const char* product = TextField(*request, "product");
    switch (RealToInt32(RealField(*request, "type"))) {
    case IAP_KIND_ACTIVATE:
        s_iap.state = IAP_ACTIVATING;
        if (store.activate) store.activate();
        break;
    case IAP_KIND_ACQUIRE:
        s_iap.state = IAP_BUSY;
        if (store.acquire)
            store.acquire(product, TextField(*request, "payload"), RealToInt32(RealField(*request, "purchaseIndex")));
        break;
    case IAP_KIND_CONSUME:
        s_iap.state = IAP_BUSY;
        if (store.consume) store.consume(product);
        break;
    case IAP_KIND_DETAILS:
        s_iap.state = IAP_BUSY;
        if (store.productDetails) store.productDetails(product);
        break;
    case IAP_KIND_RESTORE:
        s_iap.state = IAP_RESTORING;
        if (store.restore) store.restore();
        break;
    // An unknown type calls no store function, so no answer would come; the state goes straight to
    // ready.
    default: s_iap.state = IAP_READY; break;
    }
    // A store that needs the product or payload text after its call returns must have copied it.
    delete request;
}

void IAP_PostStatus(int32_t status)
{
    PostEvent(IAP_MakeMap(IAP_KIND_ACTIVATE, {{"status", double(status), nullptr}}));
}

// Takes over the caller's reference to the object.
void IAP_PostJson(int32_t type, json_object* object)
{
    // Object and event are added under one hold, so the reader cannot meet an event whose object
    // is not in the table yet.
    MutexHold hold(s_queue.lock);
    const int64_t handle = s_queue.nextJson++;
    s_queue.json[handle] = object;
    s_queue.events.push_back(IAP_MakeMap(type, {{"json", double(handle), nullptr}}));
}

void IAP_PostRestored()
{
    PostEvent(IAP_MakeMap(IAP_KIND_RESTORE));
}

void IAP_ProcessEvents()
{
    std::deque<CDS_Map*> taken;
    {
        MutexHold hold(s_queue.lock);
        // Taking the whole queue at once keeps the lock short and leaves it free while scripts
        // run. Events posted meanwhile wait for the next call.
        taken.swap(s_queue.events);
    }
    while (!taken.empty()) {
        CDS_Map* event = taken.front();
        taken.pop_front();
        // From here the pool owns the map, and a script can reach it by its slot number.
        const int32_t slot = g_DsMapPool.Store(event);
        // Runs before the script event, so scripts find the tables updated and the result keys
        // already in the map.
        HandleEvent(*event);
        s_iap.dataMap = slot;
        Dispatch_Event(EVENT_OTHER, EVENT_IAP);
        // A script may have destroyed the map, and its slot may hold another now.
        if (g_DsMapPool.Get(slot) == event) g_DsMapPool.Destroy(slot);
    }
}
