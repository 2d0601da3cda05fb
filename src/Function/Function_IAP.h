// The in-app purchase built-ins (iap_*), registered by the platform
// services' group.
#pragma once

void IAP_RegisterBuiltins();
