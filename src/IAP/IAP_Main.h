// The store service of in-app purchases: a small state machine that runs,
// defers or drops the scripts' requests, the store back end that does the
// platform's work, and the queue of store events that any thread may fill
// and the main thread hands to the scripts (event "other" 66) once a step.
#pragma once

#include <cstdint>
#include <initializer_list>

class CDS_Map;
struct json_object;

// The store state iap_status answers.
enum IAPState : int32_t {
    IAP_NOT_ACTIVATED = -2,
    IAP_UNAVAILABLE = -1,
    IAP_ACTIVATING = 0,
    IAP_READY = 1,
    IAP_BUSY = 2,      // a purchase, consumption or product-details request
    IAP_RESTORING = 3,
};

// Request and event kinds (the maps' "type").
enum IAPKind : int32_t {
    IAP_KIND_ACTIVATE = 0, // event: store status
    IAP_KIND_ACQUIRE = 1,  // event: product data
    IAP_KIND_CONSUME = 2,  // event: purchase
    IAP_KIND_DETAILS = 3,  // event: consumption
    IAP_KIND_RESTORE = 4,  // event: restoration finished
};

// The five operations of a store back end; each may be null.
struct IAPStore {
    void (*activate)();
    void (*acquire)(const char* productId, const char* payload, int32_t purchaseIndex);
    void (*consume)(const char* productId);
    void (*productDetails)(const char* productId);
    void (*restore)();
};
// This platform's store: activation answers "not available", nothing else.
extern const IAPStore IAPStore_Unavailable;
// The back end in use (the one above unless a test replaces it).
void IAP_SetStore(const IAPStore& store);

int32_t IAP_State();
// Back to the start of the process: state -2, no queued request or event,
// no product or purchase, iap_data -1 (the runner's shutdown; a game
// restart keeps all of it).
void IAP_Reset();
// Fills the step's and the variables' hooks (module registration).
void IAP_InstallHooks();

// A request map outside the ds_map pool: "type" and the pairs given (the
// text when not null, else the real).
struct IAPPair {
    const char* key;
    double real;
    const char* text;
};
CDS_Map* IAP_MakeMap(int32_t type, std::initializer_list<IAPPair> pairs = {});
// Runs, defers or drops the request as the state allows; takes the map.
void IAP_SubmitRequest(bool activation, CDS_Map* request);
void IAP_ExecuteRequest(CDS_Map* request);

// Back-end side, safe on any thread: a store-status event, and the product,
// purchase or consumption event carrying the store's JSON object (taken).
void IAP_PostStatus(int32_t status);
void IAP_PostJson(int32_t type, json_object* object);
// The restoration-finished event.
void IAP_PostRestored();

// First work of the step's asynchronous phase: each queued event is handled
// and handed to every instance with an "other" 66 event, oldest first.
void IAP_ProcessEvents();
