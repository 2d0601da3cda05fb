/*
 * Holds the product and purchase tables and converts their records between store JSON, script
 * ds_maps and the structs. Texts are optional, so a field the source did not give stays distinct
 * from an empty one inside a record. The Find functions turn a script value or a text into a table
 * index, and IAP_Product and IAP_Purchase turn an index into a record or null. Both loaders build
 * products from ds_maps and append them, while purchase slots are emptied and used again.
 */
#include "IAP/IAP_Class.h"

#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Support/Support_DsPool.h"
#include "Support/Support_Json.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

IAPTables g_iapTables;

namespace {

// Letter case is ignored, so "productid" and "productId" fill the same field.
bool SameKey(const char* key, const char* name)
{
    return strcasecmp(key, name) == 0;
}

// The value of a string key in the map, or null.
const RValue* MapValue(CDS_Map& map, const char* key)
{
    RValue name;
    ValueMakeString(name, key);
    const DsMapEntry* entry = map.Find(name);
    // The key value is needed for the search only and is freed before the result is used. The
    // pointer returned refers to the map's own entry, so it must be used before the map changes.
    ValueFree(name);
    return entry ? &entry->value : nullptr;
}

// A string value with text sets the field; other kinds leave it.
bool TakeText(IAPText& field, const RValue* value)
{
    if (value == nullptr || ValueKind(*value) != VALUE_STRING || ValueStringText(*value) == nullptr) return false;
    field = ValueStringText(*value);
    return true;
}

void AddText(CDS_Map& map, const char* key, const IAPText& text)
{
    // An absent text is written as an empty string, so the key is there for a script to read
    // either way.
    map.AddPair(key, 0, text ? text->c_str() : "");
}

void AddReal(CDS_Map& map, const char* key, double value)
{
    map.AddPair(key, value, nullptr);
}

IAPText JsonText(json_object* value)
{
    // json-c returns null for a JSON null, which becomes an absent text. Numbers come back as
    // their text, so an orderId of 12 is stored as "12".
    const char* text = json_object_get_string(value);
    return text ? IAPText(text) : IAPText();
}

bool Equal(const IAPText& text, const char* other)
{
    // An absent text equals nothing, not even another absent one. A null product id or token given
    // to the searches below therefore matches no record.
    return text && other && *text == other;
}

} // namespace

void IAP_ClearTables()
{
    // Pointers obtained from IAP_Product or IAP_Purchase are dangling after this.
    g_iapTables.products.clear();
    g_iapTables.purchases.clear();
}

void IAPProduct_FromJson(IAPProduct& product, json_object* object)
{
    if (!json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, key, value)
    {
        // Values that are not strings are passed over here, so a numeric price leaves the field as
        // it was; IAPProduct_FromMap does accept one.
        if (!json_object_is_type(value, json_type_string)) continue;
        IAPText* field = SameKey(key, "productId")     ? &product.id
                         : SameKey(key, "title")       ? &product.title
                         : SameKey(key, "price")       ? &product.price
                         : SameKey(key, "description") ? &product.description
                         : SameKey(key, "type")        ? &product.type
                                                       : nullptr;
        if (field) *field = JsonText(value);
    }
}

void IAPProduct_FromMap(IAPProduct& product, int32_t index)
{
    CDS_Map* map = DsMap_Get(index);
    if (map == nullptr) return;
    TakeText(product.id, MapValue(*map, "id"));
    TakeText(product.title, MapValue(*map, "title"));
    TakeText(product.description, MapValue(*map, "description"));
    const RValue* price = MapValue(*map, "price");
    // A numeric price becomes text with two decimals: 1.5 is stored as "1.50".
    if (price && ValueKind(*price) == VALUE_REAL) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", price->val);
        product.price = text;
    } else {
        TakeText(product.price, price);
    }
    // "itemType" is consulted only when "type" is missing or holds no text.
    if (!TakeText(product.type, MapValue(*map, "type"))) TakeText(product.type, MapValue(*map, "itemType"));
}

void IAPProduct_ToMap(const IAPProduct& product, int32_t index)
{
    CDS_Map* map = DsMap_Get(index);
    if (map == nullptr) return;
    map->Clear();
    AddText(*map, "id", product.id);
    // Unlike the id, these four keys are left out when the product has no such text, so a script
    // can test whether they exist.
    for (const auto& [key, text] : {std::pair{"title", &product.title}, std::pair{"description", &product.description},
                                    std::pair{"price", &product.price}, std::pair{"type", &product.type}})
        if (*text) AddText(*map, key, *text);
    AddReal(*map, "verified", product.verified ? 1 : 0);
}

void IAPProduct_Copy(IAPProduct& target, const IAPProduct& source)
{
    // The texts are assigned as they are, so one that is absent in the source also erases the
    // target's.
    target.id = source.id;
    target.title = source.title;
    target.description = source.description;
    target.price = source.price;
    target.type = source.type;
}

int32_t IAPPurchase_FromJson(IAPPurchase& purchase, json_object* object)
{
    // The index is returned beside the record and not stored in it, since it only suggests which
    // table slot the data belongs to.
    int32_t index = -1;
    if (!json_object_is_type(object, json_type_object)) return index;
    json_object_object_foreach(object, key, value)
    {
        if (value == nullptr) continue; // JSON null
        // The purchase time is read as a double and cut to its low 32 bits: 1500000000000 is kept
        // as 1056413696. Keys not listed here are ignored.
        if (SameKey(key, "orderId")) purchase.orderId = JsonText(value);
        else if (SameKey(key, "productId")) purchase.productId = JsonText(value);
        else if (SameKey(key, "purchaseState")) purchase.state = json_object_get_int(value);
        else if (SameKey(key, "purchaseTime")) purchase.time = static_cast<int32_t>(RealToInt64(json_object_get_double(value)));
        else if (SameKey(key, "purchaseToken")) purchase.token = JsonText(value);
        else if (SameKey(key, "response")) purchase.response = json_object_get_int(value);
        else if (SameKey(key, "developerPayload")) purchase.payload = JsonText(value);
        else if (SameKey(key, "receipt")) purchase.receipt = JsonText(value);
        else if (SameKey(key, "purchaseIndex")) index = json_object_get_int(value);
    }
    return index;
}

void IAPPurchase_ToMap(const IAPPurchase& purchase, int32_t index)
{
    CDS_Map* map = DsMap_Get(index);
    if (map == nullptr) return;
    // Clearing first removes whatever the script's map held, so it ends up with these eight keys
    // only.
    map->Clear();
    AddText(*map, "product", purchase.productId);
    AddText(*map, "order", purchase.orderId);
    AddText(*map, "receipt", purchase.receipt);
    AddText(*map, "payload", purchase.payload);
    AddText(*map, "token", purchase.token);
    AddReal(*map, "status", purchase.state);
    AddReal(*map, "time", purchase.time);
    AddReal(*map, "response", purchase.response);
}

void IAPPurchase_Copy(IAPPurchase& target, const IAPPurchase& source)
{
    target = source;
}

IAPProduct* IAP_Product(int32_t index)
{
    const auto& products = g_iapTables.products;
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number.
    return index >= 0 && static_cast<size_t>(index) < products.size() ? products[index].get() : nullptr;
}

IAPPurchase* IAP_Purchase(int32_t index)
{
    const auto& purchases = g_iapTables.purchases;
    return index >= 0 && static_cast<size_t>(index) < purchases.size() ? purchases[index].get() : nullptr;
}

int32_t IAP_FindProduct(const RValue& value)
{
    const auto& products = g_iapTables.products;
    if (ValueKind(value) == VALUE_REAL) {
        const int32_t index = RealToInt32(value.val);
        return IAP_Product(index) ? index : -1;
    }
    // Values that are neither real nor string leave the text null, and the loop does not run.
    // Where several products share an id, the lowest index wins, because the list and JSON loaders
    // append without looking for duplicates.
    const char* text = ValueKind(value) == VALUE_STRING ? ValueStringText(value) : nullptr;
    for (size_t i = 0; text && i < products.size(); ++i)
        if (Equal(products[i]->id, text)) return static_cast<int32_t>(i);
    return -1;
}

int32_t IAP_FindPurchase(const RValue& value)
{
    if (ValueKind(value) == VALUE_REAL) return RealToInt32(value.val);
    const char* text = ValueKind(value) == VALUE_STRING ? ValueStringText(value) : nullptr;
    const auto& purchases = g_iapTables.purchases;
    for (size_t i = 0; text && i < purchases.size(); ++i)
        if (purchases[i] && Equal(purchases[i]->orderId, text)) return static_cast<int32_t>(i);
    return -1;
}

// Purchases in another state, such as those still at IAP_PURCHASE_OPENED, are passed over even
// when the product matches.
int32_t IAP_FindPurchasedProduct(const char* productId)
{
    const auto& purchases = g_iapTables.purchases;
    for (size_t i = 0; i < purchases.size(); ++i)
        if (purchases[i] && Equal(purchases[i]->productId, productId) && purchases[i]->state == IAP_PURCHASE_PURCHASED)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t IAP_NewPurchase()
{
    auto& purchases = g_iapTables.purchases;
    for (size_t i = 0; i < purchases.size(); ++i)
        if (!purchases[i]) {
            // The new record starts as IAP_PURCHASE_OPENED with no texts. An index kept from
            // before an invalidation may now name this purchase instead.
            purchases[i] = std::make_unique<IAPPurchase>();
            return static_cast<int32_t>(i);
        }
    purchases.push_back(std::make_unique<IAPPurchase>());
    return static_cast<int32_t>(purchases.size() - 1);
}

void IAP_InvalidatePurchases(const char* productId, const char* token)
{
    auto& purchases = g_iapTables.purchases;
    for (size_t i = 0; i < purchases.size(); ++i) {
        if (!purchases[i] || !Equal(purchases[i]->productId, productId) || !Equal(purchases[i]->token, token)) continue;
        // The slot is emptied but not erased, so the indices of later purchases do not shift.
        purchases[i].reset();
        g_scriptConsole->Output("BILLING(R): Invalidating purchase %d\n", static_cast<int>(i));
    }
}

void IAP_LoadProductsFromList(int32_t index)
{
    CDS_List* list = g_DsListPool.Get(index);
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->Size(); ++i) {
        RValue* element = list->GetItem(i);
        // A missing element is given -1 and so is skipped in the same way as a negative index.
        const double map = element ? ValueToReal(*element) : -1;
        if (map < 0) continue;
        auto product = std::make_unique<IAPProduct>();
        // When the index names no map the product stays blank, but it is still appended.
        IAPProduct_FromMap(*product, RealToInt32(map));
        g_iapTables.products.push_back(std::move(product));
    }
}

void IAP_LoadProductsFromJson(const char* text)
{
    const int32_t index = Json_DecodeInto(text, -1);
    CDS_Map* map = DsMap_Get(index);
    // Text that does not yield a map adds no products.
    if (map == nullptr) return;
    map->ForEachEntry([](DsMapEntry& entry) {
        auto product = std::make_unique<IAPProduct>();
        // The member's name is set first, so an "id" text inside the nested object replaces it.
        if (ValueKind(entry.key) == VALUE_STRING && ValueStringText(entry.key)) product->id = ValueStringText(entry.key);
        // Only a nested object names a map; a plain number is no map index.
        if (entry.value.kind & VALUE_MARK_MAP) IAPProduct_FromMap(*product, RealToInt32(entry.value.val));
        g_iapTables.products.push_back(std::move(product));
    });
    // The products hold their own copies of the texts, so the decoded map can go.
    map->Clear();
    g_DsMapPool.Destroy(index);
}
