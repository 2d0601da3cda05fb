/*
 * Lets scripts start purchases and look up products and purchases held in shared tables. Routines
 * that need the store pack their data into a map and submit it as a request, so they return before
 * any answer is known. Acquiring also creates a purchase entry first and returns its index, which
 * travels in the request. The detail routines copy table entries into a map the script supplies. A
 * table at the end binds script names to routines, and registration hands it over.
 */
#include "Function/Function_IAP.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_Arguments.h"
#include "IAP/IAP_Class.h"
#include "IAP/IAP_Main.h"
#include "Support/Support_DsPool.h"

#include <string>

namespace {

// Null stands for "not a string", and callers test for it. The text still belongs to the value, so
// it must not outlive it.
const char* TextOf(const RValue& value)
{
    return ValueKind(value) == VALUE_STRING ? ValueStringText(value) : nullptr;
}

// A product may have no id, which gives null. The pointer is borrowed from the product.
const char* IdOf(const IAPProduct& product)
{
    return product.id ? product.id->c_str() : nullptr;
}

// Text of a value of any kind, for messages. The buffer is copied into a string before it is
// freed, since the text lives in the buffer.
std::string ValueText(RValue value)
{
    ValueTextBuffer buffer;
    ValueTextBuffer_Init(buffer, 32);
    ValueToText(value, buffer);
    std::string text = buffer.text;
    ValueTextBuffer_Free(buffer);
    return text;
}

BUILTIN_ROUTINE(F_IapActivate)
{
    // This routine is registered without the argument check of `Reads`, so it tests the count
    // before touching args[0].
    if (argc < 1) return;
    // A real is the index of a list of products, a string is JSON. Any other kind loads nothing,
    // yet the activation below is still submitted.
    if (ValueKind(args[0]) == VALUE_REAL)
        IAP_LoadProductsFromList(GetArgInt32(args, 0));
    else if (const char* json = TextOf(args[0]))
        IAP_LoadProductsFromJson(json);
    IAP_SubmitRequest(true, IAP_MakeMap(IAP_KIND_ACTIVATE));
}

BUILTIN_ROUTINE(F_IapStatus)
{
    ValueMakeReal(result, IAP_State());
}

BUILTIN_ROUTINE(F_IapAcquire)
{
    // Stays in place when the product is unknown; otherwise the purchase index replaces it at the
    // end.
    ValueMakeReal(result, -1);
    const int32_t index = IAP_FindProduct(args[0]);
    IAPProduct* product = IAP_Product(index);
    if (product == nullptr) {
        g_scriptConsole->Output("BILLING(R): Error, product %s does not exist\n", ValueText(args[0]).c_str());
        return;
    }
    // The purchase must exist and carry its product's id before the request goes out, because the
    // map names it by index.
    const int32_t purchase = IAP_NewPurchase();
    IAP_Purchase(purchase)->productId = product->id;
    IAP_SubmitRequest(false, IAP_MakeMap(IAP_KIND_ACQUIRE, {{"product", 0, IdOf(*product)},
                                                            {"payload", 0, TextOf(args[1])},
                                                            {"purchaseIndex", double(purchase), nullptr}}));
    ValueMakeReal(result, purchase);
}

BUILTIN_ROUTINE(F_IapConsume)
{
    IAPProduct* product = IAP_Product(IAP_FindProduct(args[0]));
    if (product == nullptr) {
        g_scriptConsole->Output("BILLING(R): Error, product %d does not exist\n", -1);
        return;
    }
    IAP_SubmitRequest(false, IAP_MakeMap(IAP_KIND_CONSUME, {{"product", 0, IdOf(*product)}}));
}

BUILTIN_ROUTINE(F_IapIsPurchased)
{
    // Also registered unchecked: a missing or non-string argument becomes null, and the test below
    // then gives 0 without searching.
    const char* id = argc > 0 ? TextOf(args[0]) : nullptr;
    ValueMakeReal(result, id && IAP_FindPurchasedProduct(id) >= 0 ? 1 : 0);
}

BUILTIN_ROUTINE(F_IapEnumerateProducts)
{
    CDS_List* list = g_DsListPool.Get(GetArgInt32(args, 0));
    if (list == nullptr) {
        Error_ReportRuntime("Data structure with index does not exist.", false);
        return;
    }
    // Ids are added to what the list already holds; it is not emptied first. A product without an
    // id goes in as empty text, so each product adds one entry.
    for (const auto& product : g_iapTables.products) {
        RValue id;
        ValueMakeString(id, IdOf(*product) ? IdOf(*product) : "");
        list->Add(id);
        ValueFree(id);
    }
}

BUILTIN_ROUTINE(F_IapRestoreAll)
{
    IAP_SubmitRequest(false, IAP_MakeMap(IAP_KIND_RESTORE));
}

BUILTIN_ROUTINE(F_IapProductDetails)
{
    ValueMakeReal(result, 0);
    IAPProduct* product = IAP_Product(IAP_FindProduct(args[0]));
    if (product == nullptr) return;
    // An unverified product triggers a request for its details, but the map is filled at once with
    // what is known now. A result of 1 therefore means the product exists, not that its details
    // are verified.
    if (!product->verified)
        IAP_SubmitRequest(false, IAP_MakeMap(IAP_KIND_DETAILS, {{"product", 0, IdOf(*product)}}));
    IAPProduct_ToMap(*product, GetArgInt32(args, 1));
    ValueMakeReal(result, 1);
}

BUILTIN_ROUTINE(F_IapPurchaseDetails)
{
    ValueMakeReal(result, 0);
    // A failed search passes through IAP_Purchase as null, which leaves the result at 0 and the
    // script's map unchanged.
    const IAPPurchase* purchase = IAP_Purchase(IAP_FindPurchase(args[0]));
    if (purchase == nullptr) return;
    IAPPurchase_ToMap(*purchase, GetArgInt32(args, 1));
    ValueMakeReal(result, 1);
}

// Shared by the five withdrawn names at the end of the table, which stay registered so that
// calling one gives this message.
BUILTIN_ROUTINE(F_IapWithdrawn)
{
    Error_Report("IAP routine has been deprecated", true);
}

// `reads` must cover the highest argument the routine touches: one that uses args[1] needs 2.
template <TRoutine routine, int reads>
constexpr TRoutine Reads = Builtin_ReadsAtLeast<routine, reads>;

// Entries without `Reads` either touch no arguments or test argc themselves; keep to that when
// adding one.
const BuiltinTableEntry kIapBuiltins[] = {
    {"iap_activate", F_IapActivate, 1, false},
    {"iap_status", F_IapStatus, 0, false},
    {"iap_acquire", Reads<F_IapAcquire, 2>, 2, false},
    {"iap_consume", Reads<F_IapConsume, 1>, 1, false},
    {"iap_is_purchased", F_IapIsPurchased, 1, false},
    {"iap_enumerate_products", Reads<F_IapEnumerateProducts, 1>, 1, false},
    {"iap_restore_all", F_IapRestoreAll, 0, false},
    {"iap_product_details", Reads<F_IapProductDetails, 2>, 2, false},
    {"iap_purchase_details", Reads<F_IapPurchaseDetails, 2>, 2, false},
    {"iap_store_status", F_IapStatus, 0, false},
    {"iap_event_queue", F_IapWithdrawn, 0, false},
    {"iap_product_status", F_IapWithdrawn, 1, false},
    {"iap_is_downloaded", F_IapWithdrawn, 1, false},
    {"iap_product_files", F_IapWithdrawn, 2, false},
    {"iap_files_purchased", F_IapWithdrawn, 0, false},
};

} // namespace

void IAP_RegisterBuiltins()
{
    Builtin_RegisterTable(kIapBuiltins);
}
