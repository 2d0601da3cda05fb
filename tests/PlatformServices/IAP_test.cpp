// In-app purchases: the product and purchase records with their tables and
// conversions, the store's state machine with a back end that answers as a
// real store would, and the built-ins with the unavailable store of this
// platform.
#include "PlatformTestSupport.h"

#include "IAP/IAP_Class.h"
#include "IAP/IAP_Main.h"
#include "Support/Support_DsPool.h"

#include <json-c/json.h>

namespace IAPTests {

// Exercises the purchase code both through its own functions and through the script built-ins.
// Tests load products, make requests, let IAP_ProcessEvents deliver what the store has posted, and
// then read back statuses, maps and printed lines. The product and purchase tables, the installed
// store and the map and list pools are global, so set-up and tear-down clear or restore them
// around a test. The helpers turn products and map entries into text, so that one comparison also
// tells an unset field from an empty one.
class IAP : public PlatformServicesTest {
protected:
    void SetUp() override
    {
        PlatformServicesTest::SetUp();
        // The tests count products and purchases from index 0, so they depend on both tables being
        // empty here.
        IAP_Reset();
        s_calls.clear();
    }
    void TearDown() override
    {
        // One test installs AnsweringStore. Left in place, it would answer activation with status
        // 0 where another test expects the unavailable store's -1.
        IAP_SetStore(IAPStore_Unavailable);
        IAP_Reset();
        // The tests don't free the maps and lists they make. The pools outlive the fixture, and
        // leftovers would shift the indices that later tests count on.
        for (int32_t i = 0; i < g_DsMapPool.used; ++i) g_DsMapPool.Destroy(i);
        for (int32_t i = 0; i < g_DsListPool.used; ++i) g_DsListPool.Destroy(i);
        PlatformServicesTest::TearDown();
    }
    // A pair is a key, a number and a text. With a null text the number is stored, otherwise the
    // text is: {"price", 0.99, nullptr} gives a real, {"price", 0, "1,50 EUR"} a string.
    static int32_t NewMap(std::initializer_list<DsMapPair> pairs = {}) { return CreateDsMap(pairs); }
    static int32_t NewList(std::initializer_list<double> items)
    {
        CDS_List* list = new CDS_List();
        for (double d : items) {
            RValue v;
            ValueMakeReal(v, d);
            list->Add(v);
        }
        // The pool takes the pointer and hands back an index, which is how scripts name a list;
        // TearDown destroys it by that index.
        return g_DsListPool.Store(list);
    }
    // A map's key as text ("none" when absent).
    static std::string Key(int32_t map, const char* key)
    {
        RValue k;
        ValueMakeString(k, key);
        // The map must exist, as the result of DsMap_Get is used at once. The entry belongs to the
        // map, so it stays readable after the temporary key is freed.
        const DsMapEntry* entry = DsMap_Get(map)->Find(k);
        ValueFree(k);
        return entry ? Text(entry->value) : "none";
    }
    static std::string Product(int32_t index)
    {
        const IAPProduct* p = IAP_Product(index);
        if (p == nullptr) return "none";
        // An unset field shows as "-", which keeps it apart from a field that is set to an empty
        // text.
        auto field = [](const IAPText& t) { return t ? *t : "-"; };
        return field(p->id) + "/" + field(p->title) + "/" + field(p->description) + "/" + field(p->price) + "/" +
               field(p->type);
    }
    static RValue Real(double d)
    {
        RValue v;
        ValueMakeReal(v, d);
        return v;
    }
    static int32_t FindText(const char* text)
    {
        RValue v;
        ValueMakeString(v, text);
        const int32_t found = IAP_FindProduct(v);
        ValueFree(v);
        return found;
    }

    static inline std::vector<std::string> s_calls;
};

TEST_F(IAP, ProductsComeFromMapsInAListWithTheirPricesAsText)
{
    const int32_t a = NewMap({{"id", 0, "sku.a"}, {"title", 0, "A"}, {"price", 0.99, nullptr}, {"itemType", 0, "consumable"}});
    // With both keys present "type" wins, hence "durable"; the product before it has only
    // "itemType", which is then used.
    const int32_t b = NewMap({{"id", 0, "sku.b"}, {"price", 5, nullptr}, {"type", 0, "durable"}, {"itemType", 0, "other"}});
    const int32_t c = NewMap({{"id", 0, "sku.c"}, {"price", 0, "1,50 EUR"}, {"description", 0, "C"}});
    // The -1 names no map and is skipped without using up a slot, so the fourth item becomes
    // product 2. Numeric prices come out with two decimals (5 as "5.00"), while a text price is
    // kept as written.
    IAP_LoadProductsFromList(NewList({double(a), -1, double(b), double(c)}));
    EXPECT_EQ(Product(0), "sku.a/A/-/0.99/consumable");
    EXPECT_EQ(Product(1), "sku.b/-/-/5.00/durable");
    EXPECT_EQ(Product(2), "sku.c/-/C/1,50 EUR/-");
    EXPECT_EQ(Product(3), "none");

    struct Case {
        RValue value;
        int32_t found;
    };
    // With three products, 2 is the last valid index and 3 is one past it. 1e300 and NaN fit no
    // int32_t, and converting them is undefined in C++, so the range has to be checked on the
    // double.
    const Case cases[] = {{Real(2), 2}, {Real(3), -1}, {Real(-1), -1}, {Real(1e300), -1}, {Real(0.0 / 0.0), -1}};
    for (const Case& c : cases) EXPECT_EQ(IAP_FindProduct(c.value), c.found) << c.value.val;
    EXPECT_EQ(FindText("sku.b"), 1);
    EXPECT_EQ(FindText("SKU.B"), -1) << "letter case matters";
}

TEST_F(IAP, ProductsComeFromAJsonObjectOfNestedObjects)
{
    // The outer key serves as the product's id unless the nested object has an "id" of its own, as
    // "sku2" has.
    IAP_LoadProductsFromJson(R"({"sku1": {"title": "A", "price": 1}, "sku2": {"id": "renamed"}})");
    EXPECT_EQ(Product(0), "sku1/A/-/1.00/-");
    EXPECT_EQ(Product(1), "renamed/-/-/-/-");
    IAP_LoadProductsFromJson("not json");
    EXPECT_EQ(Product(2), "none");
}

// A plain number in the JSON text is no map index: it leaves the product
// empty even where a map of that index exists.
TEST_F(IAP, AJsonNumberIsNeverTakenAsAMap)
{
    // These maps take indices 0 to 3, so both numbers in the JSON match a live map. Reading them
    // as indices would give the products a title.
    for (int i = 0; i < 4; ++i) NewMap({{"title", 0, "someone else's"}});
    IAP_LoadProductsFromJson(R"({"sku1": 2, "sku2": 0})");
    EXPECT_EQ(Product(0), "sku1/-/-/-/-");
    EXPECT_EQ(Product(1), "sku2/-/-/-/-");
    EXPECT_EQ(Key(2, "title"), "\"someone else's\"") << "the script's map is left alone";
}

TEST_F(IAP, PurchasesReuseInvalidatedSlotsAndWriteTheirMaps)
{
    EXPECT_EQ(IAP_NewPurchase(), 0);
    EXPECT_EQ(IAP_NewPurchase(), 1);
    EXPECT_EQ(IAP_NewPurchase(), 2);
    // Purchases 0 and 1 share product and token; purchase 2 differs only in its token, so
    // invalidating "t1" must take the first two and spare the third.
    for (int32_t i : {0, 1}) {
        IAP_Purchase(i)->productId = "sku";
        IAP_Purchase(i)->token = "t1";
    }
    IAP_Purchase(2)->productId = "sku";
    IAP_Purchase(2)->token = "t2";
    EXPECT_EQ(IAP_FindPurchasedProduct("sku"), -1) << "opened purchases are not purchased";
    IAP_Purchase(2)->state = IAP_PURCHASE_PURCHASED;
    EXPECT_EQ(IAP_FindPurchasedProduct("sku"), 2);

    IAP_InvalidatePurchases("sku", "t1");
    EXPECT_EQ(m_output.Take(), "BILLING(R): Invalidating purchase 0\nBILLING(R): Invalidating purchase 1\n");
    EXPECT_EQ(IAP_Purchase(0), nullptr);
    // Slots 0 and 1 are both free now, and the lower one is handed out before the table grows to a
    // fourth.
    EXPECT_EQ(IAP_NewPurchase(), 0);

    const int32_t map = NewMap({{"stale", 1, nullptr}});
    // The map is emptied before it is filled, so "stale" disappears. Unset texts are written as
    // empty strings, and the product is empty too, which shows that the reused slot kept nothing
    // of its earlier "sku".
    IAPPurchase_ToMap(*IAP_Purchase(0), map);
    EXPECT_EQ(Key(map, "stale"), "none");
    for (const char* key : {"product", "order", "receipt", "payload", "token"}) EXPECT_EQ(Key(map, key), "\"\"") << key;
    EXPECT_EQ(Key(map, "status"), "-2");
    EXPECT_EQ(Key(map, "time"), "0");
    EXPECT_EQ(Key(map, "response"), "0");
}

TEST_F(IAP, APurchaseIsReadFromTheStoresJson)
{
    // "ORDERID" checks that keys match whatever their letter case, the fractional time that it is
    // cut to 1234567, and the null receipt that the field stays unset.
    json_object* json = json_tokener_parse(R"({"ORDERID": "o-1", "productId": "sku", "purchaseState": 0,
        "purchaseTime": 1234567.9, "purchaseToken": "tok", "response": 7, "developerPayload": "pay",
        "receipt": null, "purchaseIndex": 3})");
    IAPPurchase purchase;
    EXPECT_EQ(IAPPurchase_FromJson(purchase, json), 3);
    // The texts are compared after the JSON is released, so the purchase must hold its own copies.
    json_object_put(json);
    EXPECT_EQ(*purchase.orderId, "o-1");
    EXPECT_EQ(purchase.state, 0);
    EXPECT_EQ(purchase.time, 1234567);
    EXPECT_EQ(*purchase.token, "tok");
    EXPECT_EQ(purchase.response, 7);
    EXPECT_EQ(*purchase.payload, "pay");
    EXPECT_FALSE(purchase.receipt);
}

TEST_F(IAP, TheUnavailableStoreAnswersTheFirstActivationWithOneStatusEvent)
{
    EXPECT_EQ(Call("iap_status").answer, "-2");
    EXPECT_EQ(Call("iap_acquire", {"sku1", "payload"}).answer, "-1");
    EXPECT_EQ(m_output.Take(), "BILLING(R): Error, product sku1 does not exist\n");
    Call("iap_activate", {R"({"sku1": {"title": "One"}})"});
    EXPECT_EQ(Call("iap_status").answer, "0");
    // Activation only queues the store's answer; the status stays 0 until this call delivers it
    // and iap_store_status turns to -1.
    IAP_ProcessEvents();
    EXPECT_EQ(Call("iap_store_status").answer, "-1");

    // The purchase record is opened and its index returned even though the store ignores the
    // request. A second request for the same product therefore opens purchase 1.
    EXPECT_EQ(Call("iap_acquire", {"sku1", "payload"}).answer, "0");
    EXPECT_EQ(m_output.Take(), "BILLING: Request ignored; Store is not available\n");
    EXPECT_EQ(IAP_Purchase(0)->state, IAP_PURCHASE_OPENED);
    EXPECT_EQ(*IAP_Purchase(0)->productId, "sku1");
    EXPECT_EQ(Call("iap_is_purchased", {"sku1"}).answer, "0");
    EXPECT_EQ(Call("iap_acquire", {0, "payload"}).answer, "1") << "a product by its index";
    EXPECT_EQ(m_output.Take(), "BILLING: Request ignored; Store is not available\n");
    EXPECT_EQ(Call("iap_acquire", {7, "payload"}).answer, "-1");
    EXPECT_EQ(m_output.Take(), "BILLING(R): Error, product 7 does not exist\n");
    Call("iap_consume", {"missing"});
    EXPECT_EQ(m_output.Take(), "BILLING(R): Error, product -1 does not exist\n");
}

// Purchases named by index or order id from a script are checked against
// the table; products by index too.
TEST_F(IAP, DetailsOfPurchasesAndProductsCheckWhatTheScriptNames)
{
    IAP_LoadProductsFromJson(R"({"sku1": {"title": "One"}})");
    IAP_NewPurchase();
    IAP_Purchase(0)->orderId = "o-1";
    const int32_t map = NewMap();
    struct Case {
        PlatformArg purchase;
        const char* answer;
    };
    // 1e12 is beyond int32_t and must be refused before it is narrowed to an index.
    const Case cases[] = {{0, "1"}, {"o-1", "1"}, {1, "0"}, {-1, "0"}, {1e12, "0"}, {"o-2", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(Call("iap_purchase_details", {c.purchase, map}).answer, c.answer) << c.purchase.real;
    EXPECT_EQ(Call("iap_product_details", {5, map}).answer, "0");
    EXPECT_EQ(Call("iap_product_details", {"sku1", map}).answer, "1");
    EXPECT_EQ(Key(map, "title"), "\"One\"");
    EXPECT_EQ(Key(map, "verified"), "0");
    EXPECT_NE(Call("iap_enumerate_products", {99}).error.find("Data structure with index does not exist."),
              std::string::npos);
    const int32_t list = NewList({});
    Call("iap_enumerate_products", {list});
    EXPECT_EQ(Text(*g_DsListPool.Get(list)->GetItem(0)), "\"sku1\"");
}

// A store that answers: activation gives status 0, every request one event.
struct AnsweringStore {
    static void Activate() { IAP_PostStatus(0); }
    static void Acquire(const char* product, const char*, int32_t index)
    {
        const std::string json = "{\"productId\": \"" + std::string(product) +
                                 "\", \"orderId\": \"o-" + std::to_string(index) +
                                 "\", \"purchaseState\": 0, \"response\": 0, \"purchaseIndex\": " +
                                 std::to_string(index) + "}";
        // The kind names don't follow the request names: a purchase answer goes out as
        // IAP_KIND_CONSUME, a consumption as IAP_KIND_DETAILS and product details as
        // IAP_KIND_ACQUIRE. The checks below depend on this pairing. The echoed purchaseIndex ties
        // the answer to the record that iap_acquire opened.
        IAP_PostJson(IAP_KIND_CONSUME, json_tokener_parse(json.c_str()));
    }
    static void Consume(const char* product)
    {
        const std::string json = "{\"productId\": \"" + std::string(product) + "\", \"consumed\": \"TRUE\"}";
        IAP_PostJson(IAP_KIND_DETAILS, json_tokener_parse(json.c_str()));
    }
    static void Details(const char* product)
    {
        const std::string json = "{\"productId\": \"" + std::string(product) + "\", \"title\": \"Verified\"}";
        IAP_PostJson(IAP_KIND_ACQUIRE, json_tokener_parse(json.c_str()));
    }
    static void Restore() { IAP_PostRestored(); }
};

TEST_F(IAP, RequestsMadeDuringActivationRunOnePerHandledEvent)
{
    IAP_SetStore({AnsweringStore::Activate, AnsweringStore::Acquire, AnsweringStore::Consume, AnsweringStore::Details,
                  AnsweringStore::Restore});
    const char* const deferred = "BILLING: Request deferred, store isn't available right now\n";
    Call("iap_activate", {R"({"sku1": {}, "sku2": {}})"});
    EXPECT_EQ(Call("iap_acquire", {"sku1", ""}).answer, "0");
    EXPECT_EQ(m_output.Take(), deferred);
    EXPECT_EQ(Call("iap_acquire", {"sku2", ""}).answer, "1");
    EXPECT_EQ(m_output.Take(), deferred);
    // The status event runs the older request; its purchase event, handled
    // at the next phase, runs the other.
    for (const char* printed : {"BILLING: Executing deferred request=1\n", "BILLING: Executing deferred request=1\n", ""}) {
        IAP_ProcessEvents();
        // The third phase handles the purchase event of "sku2" and finds nothing left to run. Were
        // events posted during a phase handled within it, the first phase would print both lines.
        EXPECT_EQ(m_output.Take(), printed);
    }
    EXPECT_EQ(Call("iap_status").answer, "1");
    EXPECT_EQ(Call("iap_is_purchased", {"sku1"}).answer, "1");
    EXPECT_EQ(Call("iap_is_purchased", {"sku2"}).answer, "1");
    EXPECT_EQ(IAP_Purchase(1)->orderId.value_or(""), "o-1");

    Call("iap_activate", {R"({"sku3": {}})"});
    EXPECT_EQ(m_output.Take(), "BILLING: Activate request ignored; Store has already loaded\n");
    EXPECT_EQ(FindText("sku3"), 2) << "the products are added all the same";

    const int32_t map = NewMap();
    EXPECT_EQ(Call("iap_product_details", {"sku3", map}).answer, "1");
    // The built-in answers 1 at once from the stored product; the store's title and the verified
    // mark arrive only with this event.
    IAP_ProcessEvents();
    EXPECT_TRUE(IAP_Product(2)->verified);
    EXPECT_EQ(IAP_Product(2)->title.value_or(""), "Verified");

    Call("iap_consume", {"sku1"});
    IAP_ProcessEvents();
    EXPECT_EQ(m_output.Take(), "BILLING(R): Product sku1 has been consumed\n");
    EXPECT_EQ(Call("iap_is_purchased", {"sku2"}).answer, "1") << "purchases without the token stay";
    Call("iap_restore_all");
    // Status 3 lasts from the restore request until the store's restored event is handled, then
    // returns to 1.
    EXPECT_EQ(Call("iap_status").answer, "3");
    IAP_ProcessEvents();
    EXPECT_EQ(Call("iap_status").answer, "1");
}

} // namespace IAPTests
