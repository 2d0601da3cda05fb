// The in-app purchase records: products and purchases, the two tables that
// keep them for the whole run, their conversion from a store's JSON objects
// and from and to script ds_maps, and the lookups the built-ins use.
#pragma once

#include "Code/RValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct json_object;

using IAPText = std::optional<std::string>;

struct IAPProduct {
    IAPText id, title, description, price, type;
    bool verified = false; // the store has delivered the product's data
};

// A purchase the runner opened and the store has not confirmed yet.
constexpr int32_t IAP_PURCHASE_OPENED = -2;
constexpr int32_t IAP_PURCHASE_PURCHASED = 0;

struct IAPPurchase {
    IAPText orderId, productId, receipt, token, payload;
    int32_t response = 0;
    int32_t time = 0; // low 32 bits of the store's purchase time
    int32_t state = IAP_PURCHASE_OPENED;
};

// Products are only appended, so an index names one product for the run; a
// purchase slot is empty (null) once its purchase was invalidated.
struct IAPTables {
    std::vector<std::unique_ptr<IAPProduct>> products;
    std::vector<std::unique_ptr<IAPPurchase>> purchases;
};
extern IAPTables g_iapTables;

// Empties both tables (the end of the process, tests).
void IAP_ClearTables();

void IAPProduct_FromJson(IAPProduct& product, json_object* object);
void IAPProduct_FromMap(IAPProduct& product, int32_t map);
void IAPProduct_ToMap(const IAPProduct& product, int32_t map);
// The five texts; the verified flag stays.
void IAPProduct_Copy(IAPProduct& target, const IAPProduct& source);
// The purchase index the object names ("purchaseIndex"), or -1.
int32_t IAPPurchase_FromJson(IAPPurchase& purchase, json_object* object);
void IAPPurchase_ToMap(const IAPPurchase& purchase, int32_t map);
void IAPPurchase_Copy(IAPPurchase& target, const IAPPurchase& source);

// A real is a product index (answered when in the table); any other value is
// compared as text with the product ids. -1 when nothing matches.
int32_t IAP_FindProduct(const RValue& value);
// A real is taken as a purchase index unchecked (the caller checks it); a
// string is compared with the order ids. -1 otherwise.
int32_t IAP_FindPurchase(const RValue& value);
// The first purchase of that product in the purchased state, or -1.
int32_t IAP_FindPurchasedProduct(const char* productId);
// The product and purchase at an index, null outside the table or for an
// emptied slot.
IAPProduct* IAP_Product(int32_t index);
IAPPurchase* IAP_Purchase(int32_t index);
// A fresh purchase in the lowest empty slot, else at the end; its index.
int32_t IAP_NewPurchase();
// Destroys every purchase of that product with that token.
void IAP_InvalidatePurchases(const char* productId, const char* token);
// Appends a product for each map index of the list (negative ones passed over).
void IAP_LoadProductsFromList(int32_t list);
// Appends a product for each member of a JSON object text: its id is the
// member's name, and a member whose value is a nested object fills it.
void IAP_LoadProductsFromJson(const char* text);
