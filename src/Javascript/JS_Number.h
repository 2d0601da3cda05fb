// Number and Boolean objects of the object runtime: the constructors, their
// prototypes, and the number texts of toString in a radix, toFixed,
// toExponential and toPrecision.
#pragma once

void JS_SetupBoolean();
void JS_SetupNumber();
